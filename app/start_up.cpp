#include "start_up.h"

#include "build_config.h"
#include "local_file_url_mime.h"
#include "account_environment.h"
#include "main_window.h"
#include "storage_paths.h"

#include "tl/app/application_log.h"
#include "tl/core/global_storage.h"
#include "tl/app/languages.h"
#include "tl/app/proxy_style.h"
#include "tl/app/message_box.h"
#include "tl/app/qt_message_handler.h"
#include "tl/app/settings_format.h"
#include "tl/widgets/look.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

#include <memory>

namespace vireo {

namespace config = build_config;

namespace {

// Keeps the data folder locked while its parent lives.
class data_folder_lock_holder : public QObject
{
public:
    data_folder_lock_holder(std::unique_ptr<QLockFile> lock, QObject* parent)
        : QObject(parent)
        , lock_(std::move(lock))
    {
    }

private:
    std::unique_ptr<QLockFile> lock_;
};

// Whether the lock file names a copy of the program that still runs here.
// Qt asks the same when it judges a lock stale, but clears a stale lock only
// where it can write a lock of its own: on a full disk a killed copy's lock
// would stop every later start.
bool held_by_a_running_copy(QLockFile const& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return false; // no lock file, or none that names a holder
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true; // another machine's process cannot be asked
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    // An id taken over by another program, as Qt judges it.
    QString const running = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
    return running.isEmpty() || application.isEmpty() || running == application;
}

} // namespace

QString data_folder_lock_path()
{
    return QDir(tl::storage_paths::appDataRoot()).filePath(QStringLiteral("vireo.lock"));
}

bool lock_data_folder(QString const& lock_path, QObject* owner, bool* locked_out)
{
    if (locked_out)
        *locked_out = false;
    QDir().mkpath(QFileInfo(lock_path).absolutePath());
    auto lock = std::make_unique<QLockFile>(lock_path);
    // Held for the whole run: only a lock whose process is gone is stale, never an old one.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() == QLockFile::LockFailedError && !held_by_a_running_copy(*lock)) {
        lock->removeStaleLockFile();
        locked = lock->tryLock(0);
        if (!locked && !held_by_a_running_copy(*lock)) {
            qWarning() << "Cannot create the lock file of the data folder" << lock_path;
            return true;
        }
    }
    if (locked) {
        new data_folder_lock_holder(std::move(lock), owner);
        if (locked_out)
            *locked_out = true;
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // Nothing can be saved in a folder that takes no lock file either: the
        // program starts and reports each failed save.
        qWarning() << "Cannot create the lock file of the data folder" << lock_path;
        return true;
    }
    // Two copies would each keep their own list of the same files and
    // silently overwrite each other's saves.
    qint64 pid = 0;
    QString host;
    QString application;
    lock->getLockInfo(&pid, &host, &application);
    tl::message_box::critical(
        nullptr, QString::fromLatin1(config::application_name),
        QCoreApplication::translate("vireo::start_up",
                                    "%1 is already running with the same prompts and history (process %2).\n\n"
                                    "Switch to that window, or quit it before starting %1 again.")
            .arg(QString::fromLatin1(config::application_name))
            .arg(pid));
    return false;
}

void start_up_before_application()
{
    qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
    tl::install_qt_message_handler(true, false);

    QCoreApplication::setOrganizationName(config::organization_name);
    QCoreApplication::setOrganizationDomain(config::organization_domain);
    QCoreApplication::setApplicationName(config::application_name);
    tl::use_settings_format();
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    QCoreApplication::setApplicationVersion(config::application_version);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

MainWindow* start_up_with_application(QApplication& app, std::function<void(MainWindow*)> const& keep_window,
                                      QString const& lock_path)
{
    installMacLocalFileDragMimeConverter();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":images/icon_sp.png")));

    auto* style = new tl::proxy_style();
    style->set_tooltip_delay(2000);
    QApplication::setStyle(style);
    tl::apply_dark_look(app);

    QString const language_key = QString::fromLatin1(tl::language_setting_key);
    QString const language = tl::get_language_suffix(language_key);
    tl::install_translator(&app, QStringLiteral("qt_") + language,
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    tl::install_translator(&app, QStringLiteral(":/translations/") + language);
    tl::install_translator(&app, QStringLiteral(":/translations/toolkit_") + language);

    tl::application_log::init(&app);

    bool locked = false;
    if (!lock_data_folder(lock_path, &app, &locked))
        return nullptr;

    tl::install_translator(&app, QStringLiteral(":/translations/loomhub_%1").arg(tl::get_language_suffix(language_key)));
    loomhub::set_up_account_layer(loomhub::default_production_environment(), QStringLiteral(":/images/Logo_loomhub.png"));

    auto* window = new MainWindow(nullptr);
    if (keep_window)
        keep_window(window);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Started all the same (each failed save is reported), but a second copy
    // started now would not be stopped.
    if (!locked)
        tl::message_box::warning(
            window, QString::fromLatin1(config::application_name),
            QCoreApplication::translate("vireo::start_up",
                                        "%1 could not lock its data folder:\n\n%2\n\nThe disk may be full. A "
                                        "second copy of %1 started now would not be stopped, and the two would "
                                        "overwrite each other's saves.")
                .arg(QString::fromLatin1(config::application_name),
                     QDir::toNativeSeparators(QFileInfo(lock_path).absolutePath())));
    window->verify_sign_in_at_start();
    return window;
}

} // namespace vireo
