/*
 * Answers questions about installed Photoshop applications with fixed "none" results; only running
 * a script can be given other behaviour, through a runner kept in a static slot under
 * runner_mutex.
 */
#include "photoshop_host.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

QMutex runner_mutex;
photoshop_script_runner& runner_slot()
{
    static photoshop_script_runner runner;
    return runner;
}

} // namespace

bool photoshop_supported()
{
    return false;
}

QString photoshop_default_url()
{
    return {};
}

std::optional<QStringList> photoshop_installed_urls()
{
    // An empty list, not nullopt: the question was answered, with nothing installed.
    return QStringList();
}

std::optional<QString> application_bundle_path(QString const&)
{
    return std::nullopt;
}

QString photoshop_run_script(QString const& app_url, QString const& script)
{
    // The runner is copied under the lock and called after its release, so a slow script does not
    // block the setter and a runner may itself call it.
    photoshop_script_runner runner;
    {
        QMutexLocker lock(&runner_mutex);
        runner = runner_slot();
    }
    if (runner)
        return runner(app_url, script);
    // No scripting bridge on this system: nothing answers.
    return {};
}

photoshop_script_runner set_photoshop_script_runner(photoshop_script_runner runner)
{
    QMutexLocker lock(&runner_mutex);
    // After the swap the parameter holds the previous runner.
    std::swap(runner_slot(), runner);
    return runner;
}

} // namespace platform
