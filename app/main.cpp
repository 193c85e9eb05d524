#include "build_config.h"
#include "local_file_url_mime.h"
#include "loomhub_api.h"
#include "main_window.h"

#include "tl/application.h"
#include "tl/application_log.h"
#include "tl/global_storage.h"
#include "tl/languages.h"
#include "tl/proxy_style.h"
#include "tl/qt_message_handler.h"

#include <QIcon>
#include <QLibraryInfo>

int main(int argc, char** argv)
{
    namespace config = vireo::build_config;

    qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
    tl::install_qt_message_handler(true, false);

    QCoreApplication::setOrganizationName(config::organization_name);
    QCoreApplication::setOrganizationDomain(config::organization_domain);
    QCoreApplication::setApplicationName(config::application_name);
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    QCoreApplication::setApplicationVersion(config::application_version);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    tl::application<MainWindow> app(argc, argv);

    installMacLocalFileDragMimeConverter();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":images/icon_sp.png")));

    auto* style = new tl::proxy_style();
    style->set_tooltip_delay(2000);
    QApplication::setStyle(style);

    const QString language = tl::get_language_suffix(QString::fromLatin1(tl::language_setting_key));
    tl::install_translator(&app, QStringLiteral("qt_") + language,
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    tl::install_translator(&app, QStringLiteral(":/translations/") + language);
    tl::install_translator(&app, QStringLiteral(":/translations/toolkit_") + language);

    tl::application_log::init(&app);

    tl::install_translator(&app, QStringLiteral(":/translations/loomhub_%1").arg(language));
    if (auto client = loomhub_api::init(QString::fromLatin1(config::account_service_root), nullptr))
        client->set_default_timeout(5000);

    auto* window = new MainWindow(nullptr);
    app.set_main_window(window);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();

    return app.exec();
}
