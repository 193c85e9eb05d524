// The "My Prompt Library" panel of the right side bar: a category select and a
// prompt select whose pop-ups are rebuilt from the library's collections, the
// category and prompt rows, and the library operations the other prompt
// parts of the window share.
#include "main_window.h"

#include "dialog_edit_category.h"
#include "file_browser.h"
#include "header_painting.h"
#include "move_to_trash.h"
#include "panel.h"
#include "popup_rows.h"
#include "prompt_box.h"
#include "storage_paths.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/clear_layout.h"
#include "tl/widgets/label.h"
#include "tl/widgets/native_button_combobox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Finds the collection for a category in three steps: by its key, then by the folder the name maps
// to, and last by creating folder and collection. Each path returns a usable pointer, so callers
// need no null check. The out flag is optional and tells a caller whether the store gained an
// entry.
tl::SnippetCollection* collection_for_category(tl::SnippetMultiCollection& store, QString const& root,
                                               QString const& category, bool* created, QObject* owner)
{
    // Cleared up front, so both early returns report an existing collection without touching the
    // flag again.
    if (created)
        *created = false;
    // A key can be present with a null collection behind it. That case falls through, and the
    // insert below supplies a real one.
    if (store.contains(category) && store[category])
        return store[category];
    QString const path = root + QLatin1Char('/') + tl::folderNameForCategory(category);
    // A category whose folder another category holds saves into that one's collection.
    QString const holder = store.keyForFolder(path);
    // Two names can map to one folder. Without this step each would get its own collection over
    // the same files, and neither would notice what the other saved.
    if (!holder.isEmpty() && store[holder])
        return store[holder];
    QDir().mkpath(path);
    auto* collection = new tl::SnippetCollection(owner);
    // The path is set before the insert, so the store does not receive a collection that has no
    // folder yet.
    collection->setStoragePath(path);
    store.insert(category, collection);
    if (created)
        *created = true;
    return collection;
}

} // namespace

// Builds the panel from top to bottom: the header row, then the category select, then the prompt
// select. No pop-up row is added here; the rows come later through the collectionChanged
// connection.
void MainWindow::setup_layout_selects(QVBoxLayout* layout)
{
    auto* inner = new QVBoxLayout;
    // Less on the right, where the home button brings its own margin: the
    // header row fits the bar beside a scroll bar in both languages.
    inner->setContentsMargins(20, 20, 8, 20);
    inner->setSpacing(10);
    prompt_library_panel = new tl::panel(inner, false);
    layout->addWidget(prompt_library_panel);

    auto* header_row = new QHBoxLayout;
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->setSpacing(6);
    auto* folder_button = vireo::make_popup_icon_button<tl::button_dark>(
        QStringLiteral(":/images/icon_folder.png"), tr("Open prompt library folder"), QSize(14, 14));
    connect(folder_button, &QPushButton::clicked, this, [this] {
        // The folder is created first because nothing may have been saved yet, and the file
        // browser needs an existing place to show.
        QDir().mkpath(data_folder_library);
        platform::reveal_in_file_browser(QFileInfo(data_folder_library).absoluteFilePath());
    });
    header_row->addWidget(folder_button);
    header_row->addWidget(new tl::label(tr("My Prompt Library")));
    header_row->addStretch(1);
    auto* inspiration =
        new button_round_vireo(tr("Visual Inspiration"), QStringLiteral(":/images/icon_visual_inspiration.png"));
    inspiration->setFixedHeight(24);
    // Polishing gives the button its final style and font before the caption is measured; measured
    // earlier, the minimum width could be too small for the text.
    inspiration->ensurePolished();
    inspiration->setMinimumWidth(inspiration->caption_width_needed());
    connect(inspiration, &QPushButton::clicked, this, [this] { open_visualizer(); });
    header_row->addWidget(inspiration);
    auto* home_holder = new QWidget;
    auto* home_layout = new QHBoxLayout(home_holder);
    home_layout->setContentsMargins(6, 0, 6, 0);
    home_layout->setSpacing(0);
    auto* home = vireo::make_popup_icon_button<tl::button_dark>(QStringLiteral(":/images/icon_home.png"),
                                                                tr("Open quick start prompts"), QSize(14, 14));
    // The modifier keys are read at the moment of the click, since show_quick_start picks the
    // grid's editor or viewing mode from them.
    connect(home, &QPushButton::clicked, this, [this] { show_quick_start(QApplication::keyboardModifiers()); });
    home_layout->addWidget(home);
    header_row->addWidget(home_holder, 0, Qt::AlignVCenter);
    inner->addLayout(header_row);

    // Both selects get the same look and behaviour here. With the wheel switched off, scrolling
    // the side bar across a select does not change it by accident.
    auto make_select = [this](QString const& text) {
        auto* select = new tl::native_button_combobox(text, this);
        select->wheel_enabled = false;
        select->popup_style = dark_dropdown_popup_style;
        select->setFixedHeight(30);
        // populatePromptsForCategory reads this property back from the prompt select to pick the
        // sort order. A missing property would read as false and ask for the other order.
        select->setProperty("sortAlphabetical", true);
        select->custom_paint = [select](QPainter& p) { draw_button_combobox(p, select); };
        return select;
    };
    library_category_select = make_select(tr("Select Category"));
    inner->addWidget(library_category_select);
    // The refresh checks both select pointers before it uses them, so it copes with a signal that
    // arrives while one of them is not there.
    connect(&library_collection, &tl::SnippetMultiCollection::collectionChanged, this,
            &MainWindow::refreshPromptLibraryUiFromCollections);
    library_prompt_select = make_select(tr("Select Prompt"));
    inner->addWidget(library_prompt_select);
}

// Reads the library at index depth, unlike the Quick Start store, which ensureQuickStartLoaded
// reads in full. It does not touch the selects itself; that is left to the refresh connected to
// the collection.
void MainWindow::load_prompt_library()
{
    library_collection.loadFromDirectoryLayout(data_folder_library, tl::SnippetCollectionOptionListZip,
                                               tl::SnippetLoadDepth::IndexMetadata);
}

// Brings both selects in line with the collections and keeps the chosen category if it still
// exists. With "Portraits" shown and still in the library, its prompts are listed anew; if
// "Portraits" is gone, both selects fall back to their placeholders.
void MainWindow::refreshPromptLibraryUiFromCollections()
{
    // A refresh asked for by a signal of a running one runs after it, never inside it.
    if (refreshing_prompt_library) {
        // A zero timer fires on a later pass of the event loop, when the running refresh has
        // finished. Run directly, it would clear layouts the outer call is still filling. With the
        // window as context, the call is dropped if the window goes first.
        QTimer::singleShot(0, this, [this] { refreshPromptLibraryUiFromCollections(); });
        return;
    }
    refreshing_prompt_library = true;
    // The select's text is the only record of the chosen category used here, so it is copied
    // before the rebuild.
    QString current = library_category_select ? library_category_select->text : QString();
    rebuildCategoryComboBox();
    // The shown text is the placeholder while no category is chosen.
    if (current.isEmpty() || !library_collection.contains(current))
        current.clear();
    if (!current.isEmpty()) {
        library_category_select->text = current;
        library_category_select->update();
        populatePromptsForCategory(current);
    } else {
        if (library_category_select) {
            library_category_select->text = tr("Select Category");
            library_category_select->update();
        }
        // The prompt pop-up must be emptied as well, or it would go on offering prompts of a
        // category that no longer exists.
        if (library_prompt_select) {
            tl::clear_layout(library_prompt_select->container_layout);
            library_prompt_select->text = tr("Select Prompt");
            library_prompt_select->update();
        }
    }
    // No path between setting and clearing the flag may return early. A flag left set would make
    // each later refresh queue itself again without ever doing the work.
    refreshing_prompt_library = false;
}

// Replaces all category rows but leaves the select's text alone; restoring or resetting that text
// is the job of the calling refresh.
void MainWindow::rebuildCategoryComboBox()
{
    if (!library_category_select)
        return;
    tl::clear_layout(library_category_select->container_layout);
    QStringList categories = library_collection.keys();
    // Ignoring case puts "apple" before "Banana". A plain comparison would list "Banana" first,
    // because capitals have lower character codes.
    std::sort(categories.begin(), categories.end(),
              [](QString const& a, QString const& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    for (QString const& category : qAsConst(categories))
        library_category_select->add_layout(createCategoryItemUI(category));
}

// Fills the prompt pop-up with one category's prompts. An unknown category leaves the present rows
// as they are, while a category with a null collection ends with an empty pop-up, because the
// clearing comes before that check.
void MainWindow::populatePromptsForCategory(QString const& category)
{
    if (!library_prompt_select || !library_collection.contains(category))
        return;
    tl::clear_layout(library_prompt_select->container_layout);
    tl::SnippetCollection* collection = library_collection[category];
    if (!collection)
        return;
    bool const by_name = library_prompt_select->property("sortAlphabetical").toBool();
    for (tl::Snippet const& prompt : collection->getSortedItems(by_name))
        library_prompt_select->add_layout(createPromptItemUI(prompt, category));
}

// Builds one pop-up row. The handlers capture the category name by value, because they run long
// after the caller's string is gone.
QHBoxLayout* MainWindow::createCategoryItemUI(QString const& category)
{
    QHBoxLayout* row = vireo::make_popup_row();
    tl::button_dark_flat* name = vireo::make_popup_name_button(category);
    // A direct connection is enough here: the handler rebuilds the prompt pop-up, not the category
    // pop-up this button sits in.
    connect(name, &QPushButton::clicked, this, [this, category] { onLibraryCategorySelectedFromUi(category); });
    row->addWidget(name);
    auto* edit = vireo::make_popup_icon_button<tl::button_dark_flat>(QStringLiteral(":/images/icon_pencil.png"),
                                                                     tr("Edit Category"), {17, 16});
    // Queued: the dialog's own event loop may rebuild the pop-up and delete this button.
    connect(
        edit, &QPushButton::clicked, this, [this, category] { renameLibraryCategoryFromGui(category); },
        Qt::QueuedConnection);
    row->addWidget(edit);
    return row;
}

// Builds one prompt row whose handlers hold their own copy of the snippet, so a click does not
// depend on the collection's entry staying where it was when the row was built.
QHBoxLayout* MainWindow::createPromptItemUI(tl::Snippet const& snippet, QString const& category)
{
    QHBoxLayout* row = vireo::make_popup_row();
    tl::button_dark_flat* name = vireo::make_popup_name_button(snippet.name);
    // This tag is how removeSavedPromptFromGui finds the row again. It must stay on a widget
    // directly inside the row, since the search goes no deeper.
    name->setProperty("seed", snippet.seed);
    connect(name, &QPushButton::clicked, this, [this, snippet, category] {
        // The category is looked up again at click time, as it may have been renamed or removed
        // since the row was built. The pop-up closes either way.
        if (library_collection.contains(category) && library_collection[category])
            openSnippetInMainUi(snippet, library_collection[category]);
        if (library_prompt_select)
            library_prompt_select->hidePopup();
    });
    row->addWidget(name);
    auto* edit = vireo::make_popup_icon_button<tl::button_dark_flat>(QStringLiteral(":/images/icon_pencil.png"),
                                                                     tr("Edit Prompt"), {17, 16});
    connect(
        edit, &QPushButton::clicked, this, [this, snippet, category] { editSavedPromptFromGui(snippet, category, false); },
        Qt::QueuedConnection);
    row->addWidget(edit);
    auto* remove = vireo::make_popup_icon_button<tl::button_dark_flat>(QStringLiteral(":/images/icon_trash.png"),
                                                                       QString(), {17, 16});
    // The row argument is null because the library branch finds its row by seed; only history
    // entries pass their row.
    connect(remove, &QPushButton::clicked, this,
            [this, snippet, category] { removeSavedPromptFromGui(snippet, category, false, nullptr); });
    row->addWidget(remove);
    return row;
}

// Setting the text here also records the choice, since the next refresh reads it back as the
// current category. A click for a category that has vanished changes nothing.
void MainWindow::onLibraryCategorySelectedFromUi(QString const& category)
{
    if (!library_category_select || !library_collection.contains(category))
        return;
    library_category_select->text = category;
    library_category_select->update();
    library_category_select->hidePopup();
    populatePromptsForCategory(category);
}

void MainWindow::renameLibraryCategoryFromGui(QString const& category)
{
    DialogEditCategory dialog(library_collection.keys(), category, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString const renamed = dialog.categoryName().trimmed();
    // The library is asked again after the dialog, because it can change while the dialog's event
    // loop runs. An empty or unchanged name counts as nothing to do and gives no message.
    if (renamed.isEmpty() || renamed == category || !library_collection.contains(category))
        return;
    // An empty result means the rename failed. The refresh after the message brings the selects
    // back in line with what the library then holds.
    if (library_collection.renameCategory(category, renamed, data_folder_library).isEmpty()) {
        tl::message_box::critical(this, tr("My Prompt Library"),
                                  tr("Could not rename the category \"%1\" to \"%2\".").arg(category, renamed));
        refreshPromptLibraryUiFromCollections();
        return;
    }
    // The shown text must change before the refresh below. The refresh would look up the old name,
    // miss it, and reset both selects although the category is still there under its new name.
    if (library_category_select && library_category_select->text == category) {
        library_category_select->text = renamed;
        library_category_select->update();
        last_manually_selected_category = renamed;
    }
    refreshPromptLibraryUiFromCollections();
}

// Deletes a prompt from one of three stores: an empty category means the history, otherwise
// quickStart picks between the Quick Start store and the library. In each case the stored entry
// goes first and the row after it, so a failed deletion leaves the row visible.
void MainWindow::removeSavedPromptFromGui(tl::Snippet const& snippet, QString const& category, bool quickStart,
                                          QHBoxLayout* row)
{
    if (category.isEmpty()) {
        // A file that stays would bring the entry back at the next start: the row stays too.
        tl::Snippet const* held = history_collection ? history_collection->findSnippetWithSeed(snippet.seed) : nullptr;
        // The path is copied before the removal, because the held entry may no longer be readable
        // when the message needs it.
        QString const path = held ? held->filePath : QString();
        if (held && !history_collection->removeSnippetWithSeed(snippet.seed)) {
            tl::message_box::critical(this, tr("Prompt History"),
                                      tr("Could not delete the history entry's file:\n%1")
                                          .arg(QDir::toNativeSeparators(path)));
            return;
        }
        // Also reached when the history holds no such entry, so a row without an entry behind it
        // can still be dismissed.
        if (row && prompt_box && prompt_box->combo()) {
            tl::clear_layout(row);
            prompt_box->combo()->remove_and_delete_item(row);
        }
        return;
    }
    tl::SnippetMultiCollection& store = quickStart ? quick_start_collection : library_collection;
    if (tl::SnippetCollection* collection = store.contains(category) ? store[category] : nullptr) {
        tl::Snippet const* held = collection->findSnippetWithSeed(snippet.seed);
        if (!held)
            return;
        // A saved prompt goes to the trash, where the user can get it back.
        if (QFileInfo::exists(held->filePath) && !tl::move_to_trash(held->filePath, nullptr)) {
            tl::message_box::critical(this, quickStart ? tr("Quick Start") : tr("My Prompt Library"),
                                      tr("Could not move the prompt \"%1\" to the trash:\n%2")
                                          .arg(held->name, QDir::toNativeSeparators(held->filePath)));
            return;
        }
        // The held pointer must not be used after this call, which removes the entry it refers to.
        collection->removeSnippetWithSeed(snippet.seed);
    }
    if (!library_prompt_select || !library_prompt_select->container_layout)
        return;
    QLayout* popup = library_prompt_select->container_layout;
    for (int i = 0; i < popup->count(); ++i) {
        // Items that are not layouts yield null here and are skipped; the cast accepts a null
        // pointer.
        auto* prompt_row = qobject_cast<QHBoxLayout*>(popup->itemAt(i)->layout());
        if (!prompt_row)
            continue;
        for (int j = 0; j < prompt_row->count(); ++j) {
            QWidget* widget = prompt_row->itemAt(j)->widget();
            // An unset property gives an invalid value, so the pencil and trash buttons are passed
            // over and the tagged name button decides.
            QVariant const seed = widget ? widget->property("seed") : QVariant();
            if (seed.isValid() && seed.toString() == snippet.seed) {
                tl::clear_layout(prompt_row);
                library_prompt_select->remove_and_delete_item(prompt_row);
                // Leaving at once matters, because the row both loops were walking has just been
                // deleted.
                return;
            }
        }
    }
}

// Ties the shared lookup to the library's store and folder, with the window as owner of a newly
// made collection.
tl::SnippetCollection* MainWindow::collectionForLibraryCategory(QString const& category, bool* created)
{
    return collection_for_category(library_collection, data_folder_library, category, created, this);
}

// The same lookup for the Quick Start store. Keeping store and folder paired in these two wrappers
// prevents a category from being created under the wrong root.
tl::SnippetCollection* MainWindow::quickStartCollectionForCategory(QString const& category, bool* created)
{
    return collection_for_category(quick_start_collection, data_folder_quick_start, category, created, this);
}

// Places the dialog 10 pixels below the prompt box, or above it when there is no room. On a 1080
// pixel high screen with the box at y 800 and 100 high, a 300 high dialog would end at 1210, past
// 1079, so it moves up to 800 - 300 - 10 = 490.
void MainWindow::positionDialogUnderPromptBox(QDialog* dialog)
{
    if (!dialog || !prompt_box)
        return;
    dialog->adjustSize();
    // The height is settled before any position is computed, since both the test for room below
    // and the place above depend on it.
    dialog->resize(dialog->width(), std::max(dialog->height(), dialog->minimumHeight()));
    QPoint const anchor = prompt_box->mapToGlobal(QPoint(0, 0));
    int const box_height = prompt_box->height();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect const area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    int y = anchor.y() + box_height + 10;
    if (y + dialog->height() > area.bottom()) {
        y = anchor.y() - dialog->height() - 10;
        // Neither side fits, so the dialog starts near the top edge. With the box at y 200, a 900
        // high dialog would land at -710 and is set to 10 instead.
        if (y < area.top())
            y = area.top() + 10;
    }
    int x = anchor.x();
    // On a 1920 pixel wide screen the right edge is 1919, so a 480 wide dialog anchored at 1700
    // moves left to 1919 - 480 - 10 = 1429.
    if (anchor.x() + dialog->width() > area.right())
        x = area.right() - dialog->width() - 10;
    if (x < area.left())
        x = area.left() + 10;
    dialog->move(x, y);
}
