// The main window at a first start, for looking at it under Xvfb: the guided
// tour's first tip, or the settings dialog over the window, or the
// information box (the window takes its first argument as an image to open).
//   [SETTINGS_TOUR_DEMO=settings|info] settings_tour_demo
#include "main_window.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoSettingsDemo");
    QString const what = qEnvironmentVariable("SETTINGS_TOUR_DEMO");

    MainWindow window;
    window.resize(1280, 800);
    window.show();
    if (what == QLatin1String("settings"))
        QTimer::singleShot(500, &window, [&window] { window.show_settings_dialog(); });
    else if (what == QLatin1String("info"))
        QTimer::singleShot(500, &window, [&window] { window.show_program_info(); });
    return app.exec();
}
