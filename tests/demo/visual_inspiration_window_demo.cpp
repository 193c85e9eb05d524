// The main window with its "Visual Inspiration" window open over it, the
// panel filled from the fake visualizer service, for looking at both under
// Xvfb. Settings and caches go to a temporary folder.
//   visual_inspiration_window_demo [seconds]   (quits after the given time, default: stays)
#include "main_window.h"

#include "fake_ai_proxy.h"
#include "fake_visualizer_catalogue.h"
#include "service_roots.h"
#include "settings_keys.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(home.path() + "/" + name));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoVisualInspirationDemo");
    tl::apply_dark_look(app);
    tl::api_proxy::base_service::register_metatypes();
    QSettings().setValue(vireo::settings::start_tour.name, false);

    vireo_test::fake_ai_proxy proxy;
    vireo_test::fill_sample_visualizer_catalogue(proxy);

    // The window's services talk to the fake.
    qputenv(vireo::proxy_root_variable, proxy.root().toUtf8());
    MainWindow window;
    window.visualizer_service.set_auth("demo-token", "demo-account");
    window.show();
    window.setGeometry(0, 0, 1400, 900);
    QTimer::singleShot(400, &window, [&window] { window.open_visualizer(); });

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
