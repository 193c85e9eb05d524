// Project folder, left side bar and new-file detection.
#include "main_window.h"

#include "ref_image_bar.h"

#include <QVBoxLayout>

QWidget* MainWindow::setup_sidebar_left()
{
    sidebar_left = new QWidget;
    sidebar_left->setObjectName(QStringLiteral("sidebar_left"));
    sidebar_left->setFixedWidth(220);
    sidebar_left->setStyleSheet(QStringLiteral("#sidebar_left{background-color:rgb(40,40,40);}"));
    auto* column = new QVBoxLayout(sidebar_left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(setup_reference_bar());
    return sidebar_left;
}

void MainWindow::update_menu_project_folder() {}

void MainWindow::set_newcomer_detector_path(QString const& path)
{
    if (!folder_watcher.directories().isEmpty())
        folder_watcher.removePaths(folder_watcher.directories());
    if (!path.isEmpty())
        folder_watcher.addPath(path);
    newcomer_detector(true);
}

void MainWindow::newcomer_detector(bool) {}

bool MainWindow::validate_dir_save() { return !dir_save.isEmpty(); }

void MainWindow::warn_folder_change_during_ai_processing() {}
