// Thumbnail bar and its tiles.
#include "main_window.h"

#include <QWidget>

QWidget* MainWindow::setup_layout_thumbnail_bar()
{
    thumbnail_bar = new QWidget;
    thumbnail_bar->setObjectName(QStringLiteral("thumbnail_bar"));
    thumbnail_bar->setFixedHeight(120);
    thumbnail_bar->setStyleSheet(QStringLiteral("#thumbnail_bar{background-color:rgb(40,40,40);}"));
    return thumbnail_bar;
}

void MainWindow::update_thumbnail_bar() {}

void MainWindow::handle_loaded_thumbnail(tl::image_unified<tl::image_freeimage> const&, QString const&, QSize) {}

std::vector<widget_thumbnail*> MainWindow::get_selected_thumbnails() const { return {nullptr}; }

void MainWindow::deselect_thumbnails() {}
