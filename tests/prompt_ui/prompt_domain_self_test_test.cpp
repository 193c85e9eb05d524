#include "prompt_domain_self_test.h"
#include "prompt_domain_self_test_groups.h"
#include "prompt_domain_self_test_ui.h"
#include "visualizer_settings_keys.h"
#include "visualizer_thumbnail_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace prompt_domain_self_test_test {

QStringList s_logged;

void recordMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    s_logged << QString::number(int(type)) + QLatin1Char(' ') + text;
}

void logOneOfEach(tl::PromptDomainSelfTestContext&)
{
    qWarning("a warning of a bad input");
    qCritical("a critical message");
}

// The whole acceptance suite of the prompt domain, widget-layer groups
// included: each failing check is reported by its name.
TEST(PromptDomainSelfTest, RunsWithoutFailures)
{
    registerPromptUiSelfTestGroups();
    const tl::PromptDomainSelfTestResult result = tl::runPromptDomainSelfTests();
    for (const QString& failure : result.failures)
        ADD_FAILURE() << "self-test check failed: " << qPrintable(failure);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.failures.size(), result.failed);
    EXPECT_GT(result.passed, 0);
    EXPECT_EQ(result.passed + result.failed, result.checks.size());
}

// Every check the run makes has a name of its own, checks of a table
// included, so that a failure points at one place.
TEST(PromptDomainSelfTest, EveryCheckHasANameOfItsOwn)
{
    registerPromptUiSelfTestGroups();
    const tl::PromptDomainSelfTestResult result = tl::runPromptDomainSelfTests();
    QSet<QString> seen;
    QStringList repeated;
    for (const QString& name : result.checks)
        if (seen.contains(name))
            repeated << name;
        else
            seen.insert(name);
    EXPECT_TRUE(repeated.isEmpty()) << "named more than once:\n" << qPrintable(repeated.join('\n'));
}

TEST(PromptDomainSelfTest, NoTemporaryFolderGivesOneFailureAndNothingElse)
{
    const QTemporaryDir unusable(QStringLiteral("/nonexistent/vireo-self-test/run-XXXXXX"));
    ASSERT_FALSE(unusable.isValid());
    const tl::PromptDomainSelfTestResult result = tl::runPromptDomainSelfTests(unusable);
    EXPECT_EQ(result.passed, 0);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.failures, QStringList{QStringLiteral("Could not create temporary test directory.")});
    EXPECT_EQ(result.checks, result.failures);
}

TEST(PromptDomainSelfTest, FixtureHelpers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString nullUuid = dir.filePath("null.json");
    const QString emptyUuid = dir.filePath("empty.json");
    ASSERT_TRUE(tl::PromptDomainSelfTestContext::writeSnippetJsonFixture(nullUuid, "n", "t", QString(), "2.8"));
    ASSERT_TRUE(tl::PromptDomainSelfTestContext::writeSnippetJsonFixture(emptyUuid, "n", "t", QLatin1String(""), "2.8"));
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    EXPECT_FALSE(read(nullUuid).contains("uuid"));
    ASSERT_TRUE(read(emptyUuid).contains("uuid"));
    EXPECT_EQ(read(emptyUuid).value("uuid").toString(QStringLiteral("not a string")), QString());

    EXPECT_EQ(tl::PromptDomainSelfTestContext::decodeDataUrlPayload("data:image/png;base64,Zm9v", "data:image/png;base64,"),
              QByteArray("foo"));
    EXPECT_TRUE(tl::PromptDomainSelfTestContext::decodeDataUrlPayload("data:image/jpeg;base64,Zm9v", "data:image/png;base64,")
                    .isEmpty());
}

TEST(PromptDomainSelfTest, EachFailureIsRecordedWithItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tl::PromptDomainSelfTestResult result;
    tl::PromptDomainSelfTestContext ctx(result, dir.path());
    EXPECT_TRUE(ctx.check(true, "never"));
    EXPECT_FALSE(ctx.check(false, "same text"));
    EXPECT_FALSE(ctx.check(false, "same text"));
    EXPECT_EQ(result.passed, 1);
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.failures, (QStringList{"same text", "same text"}));
    EXPECT_EQ(result.checks, (QStringList{"never", "same text", "same text"}));
}

// The visualizer group runs its panel on the self-test's own settings and
// cache folder: the user's last image id and expired thumbnails stay put.
TEST(PromptDomainSelfTest, LeavesTheUsersVisualizerSettingAndCacheAlone)
{
    const char* key = visualizer_settings_keys::kLastCurrentId;
    QSettings().setValue(key, QStringLiteral("users-image"));
    QSettings().sync();
    const QString cacheFolder = visualizer_thumbnail_cache::folder();
    ASSERT_FALSE(cacheFolder.isEmpty());
    ASSERT_TRUE(QDir().mkpath(cacheFolder));
    const QString expired = cacheFolder + QStringLiteral("/expired_m.png");
    {
        QFile f(expired);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
        ASSERT_TRUE(f.flush()); // a later flush would date the file now
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }

    registerPromptUiSelfTestGroups();
    const tl::PromptDomainSelfTestResult result = tl::runPromptDomainSelfTests();
    EXPECT_EQ(result.failed, 0) << qPrintable(result.failures.join('\n'));

    EXPECT_EQ(QSettings().value(key).toString(), QStringLiteral("users-image"));
    EXPECT_TRUE(QFile::exists(expired));
    EXPECT_EQ(visualizer_thumbnail_cache::folder(), cacheFolder);
    QSettings().remove(key);
    QFile::remove(expired);
}

// A run without the widget layer's groups is not complete: each missing group
// is a failure.
TEST(PromptDomainSelfTest, AGroupNeverHandedInIsAFailure)
{
    tl::setQuickStartModelSelfTestGroup(nullptr);
    tl::setVisualizerSelfTestGroup(nullptr);
    const tl::PromptDomainSelfTestResult result = tl::runPromptDomainSelfTests();
    registerPromptUiSelfTestGroups();
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.failures, (QStringList{"Quick Start model self-test group is not registered",
                                            "Visualizer self-test group is not registered"}));
}

// The run keeps the library's warnings about its bad inputs out of the log,
// but not critical messages.
TEST(PromptDomainSelfTest, CriticalMessagesReachTheCallersHandler)
{
    registerPromptUiSelfTestGroups();
    tl::setVisualizerSelfTestGroup(&logOneOfEach);
    s_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&recordMessage);
    tl::runPromptDomainSelfTests();
    qInstallMessageHandler(previous);
    registerPromptUiSelfTestGroups();
    EXPECT_EQ(s_logged, QStringList{QString::number(int(QtCriticalMsg)) + " a critical message"});
}

// The index group's folder lies inside the run's folder, whatever the system
// temporary folder is.
TEST(PromptDomainSelfTest, TheIndexGroupStaysInsideTheRunsFolder)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    // A system temporary folder that is a file: no folder can be made in it.
    const QString notAFolder = run.filePath("not-a-folder");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    tl::PromptDomainSelfTestResult result;
    {
        tl::PromptDomainSelfTestContext ctx(result, run.path());
        tl::self_test::indexLoading(ctx);
    }
    if (savedTmpDir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmpDir);
    EXPECT_EQ(result.failed, 0) << qPrintable(result.failures.join('\n'));
    EXPECT_GT(result.passed, 0);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/idx_col")));
}

} // namespace prompt_domain_self_test_test
