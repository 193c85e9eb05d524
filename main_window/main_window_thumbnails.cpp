// Thumbnail bar and its tiles.
#include "main_window.h"

#include "project_files.h"
#include "scrollarea_with_events.h"
#include "settings_keys.h"
#include "widget_thumbnail.h"

#include "tl/widgets/button_dark.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace keys = vireo::settings;

namespace {

constexpr int bar_height = 120;
constexpr int bar_collapsed_height = 12;

} // namespace

QWidget* MainWindow::setup_layout_thumbnail_bar()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrollarea_widget"));
    content->setStyleSheet(QStringLiteral(
        "#scrollarea_widget{background-color:rgb(40,40,40);}*{background:transparent;}QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    thumbnail_layout = new QHBoxLayout(content);
    thumbnail_layout->setContentsMargins(10, 10, 10, 10);
    thumbnail_layout->setSpacing(10);
    // The content keeps the size of its tiles and scrolls sideways.
    thumbnail_layout->setSizeConstraint(QLayout::SetFixedSize);
    thumbnail_layout->addStretch(1);

    auto* area = new tl::scrollarea_with_events;
    area->setFixedHeight(bar_height);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setEnabled(false);
    area->setObjectName(QStringLiteral("scrollarea_widget"));
    area->setStyleSheet(QStringLiteral("#scrollarea_widget{background-color:rgb(40,40,40);border:none;}"));
    area->setWidget(content);
    thumbnail_bar = area;

    button_collapse_thumbnails = new tl::button_dark_flat(QString(), this);
    button_collapse_thumbnails->move(10, 0);
    button_collapse_thumbnails->setFixedSize(18, 9);
    button_collapse_thumbnails->setCheckable(true);
    button_collapse_thumbnails->set_type(QStringLiteral("blank"));
    button_collapse_thumbnails->custom_paint = [this](QPainter& p) {
        p.drawImage(button_collapse_thumbnails->rect(),
                    button_collapse_thumbnails->isChecked() ? image_arrow_up : image_arrow_down);
    };
    area->on_move = [this, area](QMoveEvent*) {
        button_collapse_thumbnails->move(area->x() + area->width() / 2 - button_collapse_thumbnails->width() / 2,
                                         area->y());
    };
    connect(button_collapse_thumbnails, &QPushButton::clicked, this, [this, area, content](bool checked) {
        // The tour points into the bar: it stays open while a tip is shown.
        if (tour.current_step >= 0 && checked) {
            button_collapse_thumbnails->setChecked(false);
            checked = false;
        }
        area->setFixedHeight(checked ? bar_collapsed_height : bar_height);
        content->setVisible(!checked);
        area->setHorizontalScrollBarPolicy(checked ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        QTimer::singleShot(1, this, [this] { update_image(QRect()); });
    });
    return area;
}

std::vector<widget_thumbnail*> MainWindow::thumbnails() const
{
    std::vector<widget_thumbnail*> tiles;
    if (!thumbnail_layout)
        return tiles;
    for (int i = 0; i < thumbnail_layout->count(); ++i)
        if (auto* tile = qobject_cast<widget_thumbnail*>(thumbnail_layout->itemAt(i)->widget()))
            tiles.push_back(tile);
    return tiles;
}

void MainWindow::update_thumbnail_bar()
{
    if (dir_save.isEmpty() || !thumbnail_layout)
        return;
    QString const sorting = settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString();
    QFileInfoList const listing = vireo::thumbnail_listing(dir_save, sorting);

    // A file written again since the tiles were made (a copy that was still
    // arriving, a file rewritten in place) gets its preview made again.
    QHash<QString, QFileInfo> before;
    for (QFileInfo const& info : thumbnail_listing_last)
        before.insert(info.absoluteFilePath(), info);
    for (QFileInfo const& info : listing) {
        // Read now, so the listing kept below holds this moment's values.
        qint64 const size = info.size();
        QDateTime const modified = info.lastModified();
        auto const old = before.constFind(info.absoluteFilePath());
        if (old != before.cend() && (old->size() != size || old->lastModified() != modified))
            thumbnail_loader.queue_image_load(info.absoluteFilePath(), 150, 100);
    }

    if (listing != thumbnail_listing_last) {
        // Tiles of files that left the folder go; the trailing stretch ends the walk.
        for (int i = 0; i < thumbnail_layout->count();) {
            QLayoutItem* item = thumbnail_layout->itemAt(i);
            auto* tile = qobject_cast<widget_thumbnail*>(item->widget());
            if (!item->widget() && !item->layout() && item->spacerItem())
                break;
            if (tile && !listing.contains(QFileInfo(tile->path))) {
                delete thumbnail_layout->takeAt(i);
                tile->hide();
                tile->deleteLater();
                continue;
            }
            ++i;
        }

        QStringList paths;
        for (int j = 0; j < listing.size(); ++j) {
            QFileInfo const& info = listing.at(j);
            paths.append(info.absoluteFilePath());
            if (thumbnail_listing_last.contains(info))
                continue;
            auto* tile = new widget_thumbnail(info.absoluteFilePath(), this);
            tile->on_click = [this](QString const& path) {
                thumbnail_clicked(path, QApplication::keyboardModifiers());
            };
            thumbnail_layout->insertWidget(j, tile);
            thumbnail_loader.queue_image_load(info.absoluteFilePath(), 150, 100);
        }

        std::vector<std::pair<int, widget_thumbnail*>> order;
        while (QLayoutItem* item = thumbnail_layout->takeAt(0)) {
            if (auto* tile = qobject_cast<widget_thumbnail*>(item->widget()))
                order.emplace_back(paths.indexOf(tile->path), tile);
            delete item;
        }
        std::stable_sort(order.begin(), order.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
        for (auto const& [index, tile] : order)
            thumbnail_layout->addWidget(tile);
        thumbnail_layout->addStretch(1);
    }
    thumbnail_listing_last = listing;

    QTimer::singleShot(1, this, [this] {
        for (widget_thumbnail* tile : thumbnails()) {
            if (tile->path != image_current_path)
                continue;
            widget_thumbnail::widget_thumbnail_selected = tile;
            if (auto* area = qobject_cast<QScrollArea*>(thumbnail_bar))
                area->ensureWidgetVisible(tile, 10000, 10000);
            break;
        }
        if (thumbnail_bar)
            thumbnail_bar->update();
        for (widget_thumbnail* tile : thumbnails())
            tile->update();
    });
}

void MainWindow::thumbnail_clicked(QString const& path, Qt::KeyboardModifiers mods)
{
    std::vector<widget_thumbnail*> const tiles = thumbnails();
    auto const found = std::find_if(tiles.begin(), tiles.end(), [&](widget_thumbnail* t) { return t->path == path; });
    widget_thumbnail* clicked = found == tiles.end() ? nullptr : *found;
    auto& anchor = widget_thumbnail::widget_thumbnail_newest_selected;

    if (mods & Qt::ShiftModifier) {
        if (!anchor)
            anchor = widget_thumbnail::widget_thumbnail_selected;
        if (!anchor || !clicked || anchor == clicked)
            return;
        auto const a = std::find(tiles.begin(), tiles.end(), anchor.data()) - tiles.begin();
        auto const c = found - tiles.begin();
        auto const first = std::min(a, c), second = std::max(a, c);
        bool const add = mods & Qt::ControlModifier;
        for (std::ptrdiff_t p = 0; p < std::ptrdiff_t(tiles.size()); ++p) {
            tiles[p]->marked = (first <= p && p <= second) || (add && tiles[p]->marked);
            tiles[p]->update();
        }
        update_token_prices(false);
        update_gen_edit_warning_icon();
        return;
    }
    if (mods & Qt::ControlModifier) {
        if (!clicked)
            return;
        clicked->marked = !clicked->marked;
        anchor = clicked;
        clicked->update();
        update_token_prices(false);
        update_gen_edit_warning_icon();
        return;
    }
    if (refuse_load_while_ai_busy())
        return;
    anchor = clicked;
    for (widget_thumbnail* tile : tiles) {
        tile->marked = false;
        tile->update();
    }
    do_load_image(path, false);
}

void MainWindow::handle_loaded_thumbnail(tl::image_unified<tl::image_freeimage> const& image, QString const& path,
                                         QSize original_size, QImage const& picture)
{
    for (widget_thumbnail* tile : thumbnails()) {
        if (tile->path != path)
            continue;
        tile->preview = image.to_crossbreed();
        tile->preview.tags = image.tags;
        tile->preview.is_jpeg = image.is_jpeg;
        tile->preview.is_tiff = image.is_tiff;
        tile->preview.is_raw = image.is_raw;
        tile->original_size = original_size;
        tile->picture = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
        tile->update();
        if (thumbnail_bar)
            thumbnail_bar->update();
        return;
    }
}

std::vector<widget_thumbnail*> MainWindow::get_selected_thumbnails() const
{
    std::vector<widget_thumbnail*> selected{widget_thumbnail::widget_thumbnail_selected.data()};
    for (widget_thumbnail* tile : thumbnails())
        if (tile->marked && tile != selected.front())
            selected.push_back(tile);
    return selected;
}

void MainWindow::deselect_thumbnails()
{
    for (widget_thumbnail* tile : thumbnails()) {
        tile->marked = false;
        tile->update();
    }
}
