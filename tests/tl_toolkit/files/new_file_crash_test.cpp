#include "tl/files/new_file.h"

#include "atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace new_file_crash_test {

char const* const child_variable = "VIREO_WRITER_CHILD";

// A file that tells whether it is whole: "WHOLE:" + one repeated letter +
// ":END", 256 KiB in all.
QByteArray payload(int round)
{
    QByteArray bytes(256 * 1024, char('a' + round % 26));
    bytes.replace(0, 6, "WHOLE:");
    bytes.replace(bytes.size() - 4, 4, ":END");
    return bytes;
}

bool whole(QByteArray const& bytes)
{
    if (bytes.size() != 256 * 1024 || !bytes.startsWith("WHOLE:") || !bytes.endsWith(":END"))
        return false;
    char const letter = bytes.at(6);
    for (int i = 6; i < bytes.size() - 4; ++i)
        if (bytes.at(i) != letter)
            return false;
    return true;
}

// One family of writers, writing round after round into folder.
bool write_round(QString const& family, QString const& folder, int round)
{
    QDir const dir(folder);
    if (family == QLatin1String("prompt"))
        return tl::writeFileAtomically(dir.filePath("prompt.json"), payload(round));
    if (family == QLatin1String("picture"))
        return tl::write_through_temporary(dir.filePath("picture.png"), true,
                                           [&](tl::new_file& f) { return f.write(payload(round)); });
    return !tl::write_new_file_under_free_name(folder, "result", "png", [&](tl::new_file& f) {
                return f.write(payload(round));
            }).isEmpty();
}

// The writer the test below kills: runs only as its child.
TEST(NewFileCrashChild, writes_until_killed)
{
    QByteArray const job = qgetenv(child_variable);
    if (job.isEmpty())
        GTEST_SKIP() << "runs as the child of the crash test";
    QList<QByteArray> const parts = job.split('\n');
    ASSERT_EQ(parts.size(), 2);
    for (int round = 0;; ++round) {
        if (!write_round(QString::fromUtf8(parts[0]), QFile::decodeName(parts[1]), round))
            std::_Exit(3);
    }
}

// Each family of writers killed at a random step of its writes, a few dozen
// times: every file in the folder is whole, and the next open of the folder
// leaves no temporary file.
TEST(NewFileCrash, killed_writers_leave_whole_files_and_no_temporary_after_the_next_open)
{
    auto* random = QRandomGenerator::global();
    for (QString const family : {"prompt", "picture", "result"}) {
        QTemporaryDir dir;
        for (int kill = 0; kill < 10; ++kill) {
            SCOPED_TRACE((family + " kill " + QString::number(kill)).toStdString());
            // The steps a write takes show in the folder: create, write,
            // link or rename, delete. The child dies at a random one of them.
            int const watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                        IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE),
                      0);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(child_variable, family + "\n" + dir.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=NewFileCrashChild.writes_until_killed"});
            ASSERT_TRUE(child.waitForStarted(60000));
            int const steps = 1 + int(random->bounded(40));
            alignas(inotify_event) char buffer[4096];
            for (int seen = 0; seen < steps;) {
                pollfd fd{watch, POLLIN, 0};
                ASSERT_EQ(poll(&fd, 1, 60000), 1) << "the child wrote nothing";
                ssize_t const n = ::read(watch, buffer, sizeof buffer);
                ASSERT_GT(n, 0);
                for (ssize_t at = 0; at < n; ++seen)
                    at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event const*>(buffer + at)->len);
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            ::close(watch);

            QDir const folder(dir.path());
            QStringList const names =
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (QString const& name : names) {
                if (tl::is_temporary_file_name(name))
                    continue;
                QFile file(folder.filePath(name));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
                EXPECT_TRUE(whole(file.readAll())) << name.toStdString();
            }
            tl::remove_stale_temporary_files(dir.path());
            for (QString const& name :
                 folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                EXPECT_FALSE(tl::is_temporary_file_name(name)) << name.toStdString();
        }
    }
}

} // namespace new_file_crash_test
