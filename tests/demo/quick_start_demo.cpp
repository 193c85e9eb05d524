// The main window at first start with the shipped Quick Start prompts in its
// Quick Start folder, for looking at the card grid under Xvfb:
//   quick_start_demo   (no arguments: the main window takes the first as an image to open)
// With QUICK_START_DEMO_EDITOR=1 set the page opens in editor mode, as with Ctrl held.
// Run it with a fresh HOME (screenshot --fresh): the prompts are merged into
// that HOME's data folder as the first start of an installed program would.
#include "main_window.h"

#include "bundle_resources.h"
#include "quick_start_import.h"
#include "storage_paths.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("Vireo");

    // The demo lies in tests/ of the build tree; the shipped prompts are copied beside the program in app/.
    QString const source = platform::bundled_quickstart_dir(QCoreApplication::applicationDirPath() + "/../app");
    QString const root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
    QString const target = tl::storage_paths::pathUnder(root, tl::storage_paths::kQuickstart);
    QDir().mkpath(target);
    if (!tl::extractQuickStartPromptsFromDirectory(source, target, nullptr))
        std::fprintf(stderr, "could not copy the shipped prompts from %s\n", qPrintable(source));

    MainWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.setGeometry(0, 0, 1400, 900);
    if (qEnvironmentVariableIntValue("QUICK_START_DEMO_EDITOR") == 1)
        QTimer::singleShot(500, &window, [&window] { window.show_quick_start(Qt::ControlModifier); });
    return app.exec();
}
