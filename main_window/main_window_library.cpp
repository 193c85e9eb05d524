// Prompt library, history, Quick Start and visualizer side of the window.
#include "main_window.h"

bool MainWindow::extractBundledQuickStartPrompts() { return true; }

void MainWindow::populatePromptHistory() {}

void MainWindow::onPromptHistorySettingsChanged() {}

void MainWindow::editQuickStartPromptFromGui(QString) {}

void MainWindow::importQuickStartPromptFromGui() {}

void MainWindow::saveQuickStartCardTextFromGui(QString, QString, QString) {}

void MainWindow::updateQuickStartThumbnailFromGui(QString, QImage) {}

void MainWindow::open_visualizer() {}
