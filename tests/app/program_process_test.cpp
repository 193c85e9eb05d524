// The built program as the system sees it: one process, under its own name,
// with the environment it was started with (which its children inherit).
#include "wait_until.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace program_process_test {

// The data folder's lock file, once the running program has taken it: by
// then start-up is well past main's first lines.
QString lock_file_under(QString const& home)
{
    // QDir::Hidden also lets the search go down into dot folders such as .local and .config.
    // Without it only the visible folders under home would be searched.
    QDirIterator it(home, {QStringLiteral("vireo.lock")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray proc_file(qint64 pid, char const* name)
{
    // Files in /proc report size 0, so the content is read to its end and not by size. A process
    // that has gone gives an empty array, which fails the comparison.
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// NAME=value entries, one a line, in order.
std::string sorted(QStringList list)
{
    // Neither the process block nor QProcessEnvironment promises an order, so both sides are
    // sorted before they are compared.
    std::sort(list.begin(), list.end());
    return list.join(QLatin1Char('\n')).toStdString();
}

TEST(ProgramProcess, is_named_vireo_and_keeps_the_environment_it_was_given)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // The inherited environment may already point these at the user's own folders, so HOME alone
    // would not keep the program out of them.
    for (auto const& [name, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"},
                                       {"XDG_CACHE_HOME", ".cache"}, {"XDG_STATE_HOME", ".local/state"},
                                       {"XDG_RUNTIME_DIR", "runtime"}}) {
        ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(folder)));
        env.insert(QLatin1String(name), home.filePath(QLatin1String(folder)));
    }
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner |
                                                                         QFile::ExeOwner);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Declared after home, so an early return destroys the process first: QProcess kills a child
    // that still runs before its folder is removed.
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VIREO_BINARY_DIR "/app/vireo"), QStringList());
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    qint64 const pid = program.processId();
    QString lock;
    // An early exit ends the wait too, so a failed start shows its stderr at once and not after 60
    // seconds.
    EXPECT_EVENTUALLY(program.state() != QProcess::Running || !(lock = lock_file_under(home.path())).isEmpty(),
                      60000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_FALSE(lock.isEmpty());

    EXPECT_EQ(proc_file(pid, "comm"), QByteArray("vireo\n"));
    QStringList given;
    // Each entry ends in a NUL, so the split leaves an empty last piece to skip.
    for (QByteArray const& entry : proc_file(pid, "environ").split('\0'))
        if (!entry.isEmpty())
            given << QString::fromLocal8Bit(entry);
    EXPECT_EQ(sorted(given), sorted(env.toStringList()));

    // SIGTERM first; kill is the fallback, so that no process outlives the test.
    program.terminate();
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(30000);
    }
}

} // namespace program_process_test
