// Prompt library, history, Quick Start and visualizer side of the window.
#include "main_window.h"

bool MainWindow::extractBundledQuickStartPrompts() { return true; }

void MainWindow::populatePromptHistory() {}

void MainWindow::onPromptHistorySettingsChanged() {}

void MainWindow::loadPromptFromExifToGui() {}

void MainWindow::refreshPromptLibraryUiFromCollections() {}

void MainWindow::setup_layout_selects(QVBoxLayout*) {}

void MainWindow::editSavedPromptFromGui() {}

void MainWindow::editQuickStartPromptFromGui(QString) {}

void MainWindow::importQuickStartPromptFromGui() {}

void MainWindow::saveQuickStartCardTextFromGui(QString, QString, QString) {}

void MainWindow::updateQuickStartThumbnailFromGui(QString, QImage) {}

bool MainWindow::openVisualizerPromptInMainUi(QString const&, QString const&, QString* error)
{
    if (error)
        *error = tr("Downloaded prompt data could not be applied to the current prompt editor.");
    return false;
}

void MainWindow::open_visualizer() {}
