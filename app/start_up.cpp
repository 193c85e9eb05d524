#include "start_up.h"

#include "build_config.h"
#include "local_file_url_mime.h"
#include "account_environment.h"
#include "main_window.h"

#include "tl/app/application_log.h"
#include "tl/core/global_storage.h"
#include "tl/app/languages.h"
#include "tl/app/proxy_style.h"
#include "tl/app/qt_message_handler.h"
#include "tl/widgets/look.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>

namespace vireo {

namespace config = build_config;

void start_up_before_application()
{
    qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
    tl::install_qt_message_handler(true, false);

    QCoreApplication::setOrganizationName(config::organization_name);
    QCoreApplication::setOrganizationDomain(config::organization_domain);
    QCoreApplication::setApplicationName(config::application_name);
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    QCoreApplication::setApplicationVersion(config::application_version);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

MainWindow* start_up_with_application(QApplication& app, std::function<void(MainWindow*)> const& keep_window)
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

    tl::install_translator(&app, QStringLiteral(":/translations/loomhub_%1").arg(tl::get_language_suffix(language_key)));
    loomhub::set_up_account_layer(loomhub::default_production_environment(), QStringLiteral(":/images/Logo_loomhub.png"));

    auto* window = new MainWindow(nullptr);
    if (keep_window)
        keep_window(window);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->verify_sign_in_at_start();
    return window;
}

} // namespace vireo
