// The Quick Start page of the view stack: the card grid on its model, the
// once-only load of the Quick Start store, showing the page and the grid's
// open and reveal requests.
#include "main_window.h"

#include "prompt_box.h"
#include "prompt_library.h"
#include "quick_start_grid_widget.h"
#include "quick_start_prompt_model.h"
#include "reveal_local_path.h"

#include "tl/app/message_box.h"

#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(log_quick_start, "vireo.main_window.quick_start")
} // namespace

// Joins the store, the model and the grid before any prompt is read; the content arrives later
// through ensureQuickStartLoaded. The grid has no parent here, so the caller has to place the
// returned widget in the window.
QWidget* MainWindow::setup_quick_start_grid()
{
    quick_start_model = new QuickStartPromptModel(this);
    quick_start_model->setCollection(&quick_start_collection);
    quick_start_grid = new QuickStartGridWidget;
    quick_start_grid->setMode(QuickStartGridWidget::ViewingMode);
    quick_start_grid->setModel(quick_start_model);
    quick_start_grid->setCountX(2);
    quick_start_grid->setCountY(2);
    quick_start_grid->setVisibleCountX(2);
    quick_start_grid->setVisibleCountY(2);

    // The grid reports only a seed, and the handler looks the prompt up in the store again, so a
    // card that is out of date leads to a failed lookup and not to stale data.
    connect(quick_start_grid, &QuickStartGridWidget::openSnippetRequested, this,
            [this](QString const& seed) { open_quick_start_prompt(seed); });
    connect(quick_start_grid, &QuickStartGridWidget::editSnippetRequested, this,
            &MainWindow::editQuickStartPromptFromGui);
    connect(quick_start_grid, &QuickStartGridWidget::importNewQuickStartPromptRequested, this,
            &MainWindow::importQuickStartPromptFromGui);
    connect(quick_start_grid, &QuickStartGridWidget::revealQuickStartFileRequested, this,
            &MainWindow::revealQuickStartFileInSystemBrowser);
    connect(quick_start_grid, &QuickStartGridWidget::saveQuickStartCardTextRequested, this,
            &MainWindow::saveQuickStartCardTextFromGui);
    connect(quick_start_grid, &QuickStartGridWidget::updateQuickStartThumbnailRequested, this,
            &MainWindow::updateQuickStartThumbnailFromGui);
    return quick_start_grid;
}

void MainWindow::ensureQuickStartLoaded()
{
    if (quick_start_loaded)
        return;
    // Set before the load, so a call that arrives while the load is running returns at once and
    // does not start a second one.
    quick_start_loaded = true;
    quick_start_collection.loadFromDirectoryLayout(data_folder_quick_start, 1, tl::SnippetLoadDepth::Full);
}

// The shipped prompts are copied before any load, so that the load finds them in the user's
// folder. If another page is showing, the load waits until show_quick_start needs it.
void MainWindow::quick_start_first_show()
{
    if (!extractBundledQuickStartPrompts())
        qCWarning(log_quick_start, "Quick Start extract failed; continuing with existing runtime data.");
    if (view_stack && view_stack->currentIndex() == 1)
        ensureQuickStartLoaded();
}

// The store is filled before the page becomes visible. Page 1 of the stack is the grid, the same
// index quick_start_first_show tests.
void MainWindow::show_quick_start(Qt::KeyboardModifiers modifiers)
{
    if (!view_stack)
        return;
    ensureQuickStartLoaded();
    if (quick_start_grid)
        quick_start_grid->setMode(modifiers & (Qt::ControlModifier | Qt::MetaModifier)
                                      ? QuickStartGridWidget::EditorMode
                                      : QuickStartGridWidget::ViewingMode);
    view_stack->setCurrentIndex(1);
}

void MainWindow::open_quick_start_prompt(QString const& seed)
{
    tl::SnippetCollection* collection = nullptr;
    tl::Snippet prompt;
    if (!quick_start_collection.tryGetBySeed(seed, &collection, &prompt))
        return;
    // The pop-up closes only after the prompt has really opened; if opening fails, it stays for
    // another choice.
    if (openSnippetInMainUi(prompt, collection) && prompt_box && prompt_box->combo())
        prompt_box->combo()->hidePopup();
}

void MainWindow::revealQuickStartFileInSystemBrowser(QString filePath)
{
    // Only a path that belongs to a loaded Quick Start prompt is revealed. The null arguments say
    // that the match itself is enough and the found entry is not needed.
    if (tl::findSnippetByJsonPath(quick_start_collection, filePath, nullptr, nullptr)) {
        tl::revealLocalPathInSystemFileBrowser(this, filePath);
        return;
    }
    tl::message_box::warning(this, tr("Quick Start"), tr("Could not find this prompt in Quick Start."),
                             QMessageBox::Ok);
}
