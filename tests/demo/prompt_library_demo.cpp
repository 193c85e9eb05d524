// The main window with a prompt library of a few categories, for looking at
// the "My Prompt Library" panel under Xvfb: after the first show the library
// is listed, a category is chosen and the category pop-up is opened.
//   prompt_library_demo [seconds]   (quits after the given time, default: stays)
// Run it with --fresh from the screenshot tool: it writes its prompts into the
// application data folder.
#include "main_window.h"

#include "prompt_library.h"
#include "settings_keys.h"
#include "snippet_collection.h"

#include "tl/widgets/look.h"
#include "tl/widgets/native_button_combobox.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {

void add_prompt(QString const& root, QString const& category, QString const& name, QString const& text)
{
    tl::SnippetCollection collection;
    collection.setStoragePath(root + "/" + category);
    tl::PromptSaveRequest request;
    request.category = category;
    request.name = name;
    request.fallbackText = text;
    tl::savePromptRequest(&collection, std::move(request));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoLibraryDemo");
    QSettings().setValue(vireo::settings::start_tour.name, false);

    QString const library = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/library";
    add_prompt(library, "Landscapes", "Misty valley", "a misty valley at sunrise, soft light");
    add_prompt(library, "Landscapes", "Desert dunes", "rolling desert dunes under a violet sky");
    add_prompt(library, "Landscapes", "alpine lake", "a still alpine lake mirroring the peaks");
    add_prompt(library, "Portraits", "Old fisherman", "portrait of an old fisherman, weathered face");
    add_prompt(library, "Portraits", "Studio light", "studio portrait with a single soft box");
    add_prompt(library, "architecture", "Brutalist tower", "a brutalist concrete tower in fog");
    add_prompt(library, "Food", "Breakfast table", "a breakfast table seen from above");

    MainWindow window;
    window.show();
    window.setGeometry(0, 0, 1600, 1000);
    QTimer::singleShot(1500, &window, [&window] {
        window.onLibraryCategorySelectedFromUi("Landscapes");
        window.library_category_select->showPopup();
    });

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QCoreApplication::quit);
    return app.exec();
}
