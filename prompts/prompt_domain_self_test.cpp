/*
 * Runs the prompt checks group by group, in a fixed order, and adds up what passed and failed. One
 * context, built over a temporary folder, owns two snippet collections and the fixture tabs and
 * picture, and is handed to each group; its check() writes into the result the caller gets back.
 * Two groups come in as function pointers, so their setters have to be called before the run.
 * While the groups run, a message handler that lives in file-scope state filters the log, and the
 * former handler is put back at the end.
 */
#include "prompt_domain_self_test.h"

#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace tl {

namespace {

// Null until a setter is called; a run with either still null records a failed check in that
// group's place.
PromptDomainSelfTestGroup s_quickStartModelGroup = nullptr;
PromptDomainSelfTestGroup s_visualizerGroup = nullptr;

// Set for the length of a run. There is one slot for the whole process, so runs must not overlap.
QtMessageHandler s_previousHandler = nullptr;

// What the library logs about the bad inputs the checks feed it stays out of
// the caller's log; critical and fatal messages are never the checks' own.
void dropMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    // With no earlier handler to pass it to, a critical or fatal message still reaches stderr.
    if (s_previousHandler)
        s_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A group the widget layer never handed in is a failure, not a shorter run.
void runGroup(PromptDomainSelfTestContext& ctx, PromptDomainSelfTestGroup group, const char* missingText)
{
    if (group)
        group(ctx);
    else
        ctx.check(false, missingText);
}

// Replaces whatever the file held. With needBytes the write must also report at least one byte;
// without it, opening the file is enough for true.
bool writeJsonObject(const QString& path, const QJsonObject& object, bool needBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 written = file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.close();
    return !needBytes || written > 0;
}

// Builds an enabled tab that holds a state for one picture, the one under the key "main". The
// strings are read as Latin-1, so fixture texts should stay plain ASCII.
PromptVariant standardVariant(const char* label, const char* text, const char* modelId, const char* modelName, int w,
                              int h, bool visible, const QRectF& crop)
{
    PromptVariant v;
    v.label = QLatin1String(label);
    v.text = QLatin1String(text);
    v.enabled = true;
    v.aiModelId = QLatin1String(modelId);
    v.aiModelName = QLatin1String(modelName);
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    SnippetPictureVariant state;
    state.active = visible;
    state.rectCrop = crop;
    v.pictureStates.insert(QStringLiteral("main"), state);
    return v;
}

} // namespace

void setQuickStartModelSelfTestGroup(PromptDomainSelfTestGroup group) { s_quickStartModelGroup = group; }
void setVisualizerSelfTestGroup(PromptDomainSelfTestGroup group) { s_visualizerGroup = group; }

// Keeps a reference to result, which must outlive the context. The two tabs differ in label, text,
// model, aspect ratio, picture visibility and crop, so a value that lands on the wrong tab can be
// told apart.
PromptDomainSelfTestContext::PromptDomainSelfTestContext(PromptDomainSelfTestResult& result, const QString& tempPath)
    : m_result(result), m_tempPath(tempPath)
{
    library = new SnippetCollection();
    library->setStoragePath(path("/library"));
    quickStart = new SnippetCollection();
    quickStart->setStoragePath(path("/quickstart"));
    variantA = standardVariant("A", "cat with hat", "model-a", "Model A", 16, 9, true, QRectF(0, 0, 0.8, 0.8));
    variantB = standardVariant("B", "dog with scarf", "model-b", "Model B", 1, 1, false, QRectF(0.1, 0.2, 0.7, 0.6));
    SnippetPicture picture;
    picture.base64image = QStringLiteral("ZmFrZV9pbWFnZQ==");
    picture.slotNumber = -1;
    picture.active = true;
    // The key has to equal the one in standardVariant: picture states are matched to pictures by
    // key, and another name would leave this picture with default states.
    pictures.insert(QStringLiteral("main"), picture);
}

// The context owns both collections; groups may use the pointers but must not delete them.
PromptDomainSelfTestContext::~PromptDomainSelfTestContext()
{
    delete library;
    delete quickStart;
}

// The text is listed whether the check passes or not, so each call adds one entry to checks and
// one to either passed or failed.
bool PromptDomainSelfTestContext::check(bool condition, const char* failureText)
{
    m_result.checks.append(QString::fromUtf8(failureText));
    if (condition) {
        ++m_result.passed;
    } else {
        ++m_result.failed;
        m_result.failures.append(QString::fromUtf8(failureText));
    }
    return condition;
}

// Returns the full path, or a null string when the file can't be opened. Folders in relativeName
// must exist already, since QFile doesn't create them.
QString PromptDomainSelfTestContext::writeTextFile(const QString& relativeName, const QByteArray& bytes) const
{
    const QString filePath = m_tempPath + QLatin1Char('/') + relativeName;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    file.close();
    return filePath;
}

// The prefix must match exactly, or the result is empty. With the prefix "data:image/png;base64,",
// the URL "data:image/png;base64,QUJD" gives the bytes "ABC".
QByteArray PromptDomainSelfTestContext::decodeDataUrlPayload(const QString& dataUrl, const QString& prefix)
{
    if (!dataUrl.startsWith(prefix))
        return QByteArray();
    return QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1());
}

bool PromptDomainSelfTestContext::writeSnippetJsonFixture(const QString& path, const QString& name,
                                                          const QString& text, const QString& uuid,
                                                          const QString& formatVersion)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("text"), text);
    object.insert(QStringLiteral("formatVersion"), formatVersion);
    // A null uuid leaves the key out of the file, while an empty but non-null one is written as
    // "". That lets a fixture stand for either case.
    if (!uuid.isNull())
        object.insert(QStringLiteral("uuid"), uuid);
    return writeJsonObject(path, object, true);
}

bool PromptDomainSelfTestContext::writeQuickStartJsonFixture(const QString& path, const QString& name,
                                                             const QString& category)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("text"), QStringLiteral("text"));
    object.insert(QStringLiteral("category"), category);
    object.insert(QStringLiteral("formatVersion"), QStringLiteral("2.8"));
    // Files written here share this uuid, whatever their name or category.
    object.insert(QStringLiteral("uuid"), QStringLiteral("dddddddd-dddd-dddd-dddd-dddddddddddd"));
    return writeJsonObject(path, object, false);
}

PromptDomainSelfTestResult runPromptDomainSelfTests()
{
    // Lives until the run has returned, then removes the folder with all the checks wrote in it.
    const QTemporaryDir temp;
    return runPromptDomainSelfTests(temp);
}

PromptDomainSelfTestResult runPromptDomainSelfTests(const QTemporaryDir& temp)
{
    PromptDomainSelfTestResult result;
    // Leaves before the message handler is swapped, so there is nothing to restore. The failure is
    // put in both lists to keep checks in step with the failed count.
    if (!temp.isValid()) {
        result.failed = 1;
        result.failures.append(QStringLiteral("Could not create temporary test directory."));
        result.checks = result.failures;
        return result;
    }
    s_previousHandler = qInstallMessageHandler(&dropMessage);
    {
        // The inner scope destroys the collections while the folder still exists and the log
        // filter is still in place.
        PromptDomainSelfTestContext ctx(result, temp.path());
        // The groups share ctx, so whatever one leaves in the collections or fixtures is what the
        // next one starts from; keep that in mind when reordering them.
        self_test::savingAndLookups(ctx);
        self_test::legacyConflictsAndRenames(ctx);
        self_test::validationMatrix(ctx);
        self_test::loadingPromptFiles(ctx);
        runGroup(ctx, s_quickStartModelGroup, "Quick Start model self-test group is not registered");
        self_test::quickStartThumbnails(ctx);
        self_test::uuidAndPatches(ctx);
        self_test::pathUtilities(ctx);
        self_test::saveRequestEdges(ctx);
        self_test::multiCollectionEdges(ctx);
        self_test::quickStartOverwrite(ctx);
        self_test::storedPromptUpdates(ctx);
        self_test::directoryLayout(ctx);
        self_test::imageNaming(ctx);
        runGroup(ctx, s_visualizerGroup, "Visualizer self-test group is not registered");
        self_test::indexLoading(ctx);
    }
    // Restored before the pointer is cleared, because dropMessage reads the pointer for as long as
    // it is installed.
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    return result;
}

} // namespace tl
