// The "Visual Inspiration" panel filled from the fake visualizer service, for
// looking at it under Xvfb. Settings and the thumbnail cache go to a
// temporary folder.
//   visualizer_demo [seconds]   (quits after the given time, default: stays)
#include "fake_ai_proxy.h"
#include "fake_visualizer_catalogue.h"
#include "prompt_visualizer_service.h"
#include "visualizer_widget.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + "/" + name));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoVisualizerDemo");
    tl::apply_dark_look(app);
    tl::api_proxy::base_service::register_metatypes();

    vireo_test::fake_ai_proxy proxy;
    vireo_test::fill_sample_visualizer_catalogue(proxy);

    tl::api_proxy::prompt_visualizer_service service;
    service.init(proxy.root() + "/vis");
    service.set_auth("demo-token", "demo-account");

    VisualizerWidget panel(&service);
    panel.setWindowTitle("Visual Inspiration");
    panel.resize(1100, 860);
    panel.updateActionButtonPrices(3, 3);
    panel.show();

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
