// Thumbnail bar and its tiles.
#include "main_window.h"
#include "first_paint.h"

#include "project_files.h"
#include "scrollarea_with_events.h"
#include "settings_keys.h"
#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include "tl/files/file_sorting.h"
#include "tl/files/image_header_check.h"
#include "tl/widgets/button_dark.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace keys = vireo::settings;

namespace {

constexpr int bar_height = 120;
constexpr int bar_collapsed_height = 12;
// Tiles made in one event-loop turn: about a tenth of a second of work.
constexpr int tiles_per_slice = 400;

} // namespace

QWidget* MainWindow::setup_layout_thumbnail_bar()
{
    auto* content = new thumbnail_strip;
    content->setObjectName(QStringLiteral("scrollarea_widget"));
    content->setStyleSheet(QStringLiteral(
        "#scrollarea_widget{background-color:rgb(40,40,40);}*{background:transparent;}QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    content->make_tile = [this](QString const& path, QWidget* parent) {
        auto* tile = new widget_thumbnail(path, parent);
        tile->on_click = [this](QString const& clicked) {
            thumbnail_clicked(clicked, QApplication::keyboardModifiers());
        };
        return tile;
    };
    thumbnail_tile_strip = content;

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
    // Previews are made for what the bar shows, as it comes into view.
    connect(&thumbnail_loader, &tl::background_image_loader_freeimage::signal_image_load_failed, this,
            [this](QString const& path) {
                thumbnail_previews_pending.remove(path);
                // No preview will come (a picture past what a preview may
                // decode keeps its icon): the menu tells the size its header
                // declares instead.
                widget_thumbnail* const tile = thumbnail_tile_strip ? thumbnail_tile_strip->tile(path) : nullptr;
                if (tile && !tile->original_size.isValid())
                    if (std::optional<tl::declared_picture> const declared = tl::image_declared_picture(path))
                        tile->original_size = declared->size;
            });
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { request_visible_thumbnail_previews(); });
    area->on_resize = [this](QResizeEvent*) { request_visible_thumbnail_previews(); };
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
    return thumbnail_tile_strip ? thumbnail_tile_strip->tiles() : std::vector<widget_thumbnail*>();
}

void MainWindow::update_thumbnail_bar()
{
    if (dir_save.isEmpty() || !thumbnail_tile_strip)
        return;
    update_thumbnail_bar(vireo::image_listing(dir_save));
}

void MainWindow::update_thumbnail_bar_listed()
{
    if (dir_save.isEmpty())
        return;
    if (knows_listing_of(dir_save))
        update_thumbnail_bar(newcomer_listing, newcomer_listing_paths);
    else
        update_thumbnail_bar(vireo::image_listing(dir_save));
}

void MainWindow::update_thumbnail_bar(QFileInfoList listing, QStringList const& name_order_paths)
{
    if (dir_save.isEmpty() || !thumbnail_tile_strip)
        return;
    // While the window is being made, the window and its picture come first:
    // the tiles follow its first paint (or the next event-loop turn when it
    // is not shown). The constructor asks last: a load while it runs lets
    // events through before the window can show.
    if (!first_show_done && !thumbnail_bar_started) {
        if (!thumbnail_bar_deferred && !constructing) {
            thumbnail_bar_deferred = true;
            QTimer::singleShot(0, this, [this] {
                auto start = [this] {
                    if (thumbnail_bar_started)
                        return;
                    thumbnail_bar_started = true;
                    update_thumbnail_bar_listed();
                };
                if (!isVisible()) {
                    start();
                    return;
                }
                installEventFilter(new run_at_first_paint(this, start));
                // A window shown but not exposed (minimised) does not wait for ever.
                QTimer::singleShot(2000, this, start);
            });
        }
        return;
    }
    thumbnail_bar_started = true;
    thumbnail_bar_sorting = settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString();
    // Compared by path: QFileInfo's own equality resolves both files on disk
    // whenever the names differ.
    QStringList paths;
    bool const name_order = tl::file_sorting_from_string(thumbnail_bar_sorting.toStdString()) == tl::file_sorting::name;
    if (name_order && name_order_paths.size() == listing.size()) {
        paths = name_order_paths;
    } else {
        vireo::sort_thumbnail_listing(listing, thumbnail_bar_sorting);
        paths = vireo::absolute_paths(listing);
    }

    thumbnail_strip& strip = *thumbnail_tile_strip;
    if (paths != strip.paths()) {
        // Tiles of files that left the folder go.
        for (QString const& path : strip.set_paths(paths)) {
            thumbnail_previews_asked.remove(path);
            thumbnail_previews_pending.remove(path);
        }
        // The tiles around the picture on screen are made now, the others
        // in slices once the bar is shown.
        int const count = strip.count();
        int const centre = std::max(0, strip.index_of(image_current_path));
        int const now_from = count <= tiles_per_slice ? 0 : std::max(0, centre - tiles_per_slice / 2);
        int const now_to = count <= tiles_per_slice ? count - 1 : std::min(count - 1, centre + tiles_per_slice / 2);
        for (int i = now_from; i <= now_to; ++i)
            strip.made(i);
        // The bar is about to reveal the tile on screen: its row comes first.
        thumbnail_tile_made(image_current_path);
        request_visible_thumbnail_previews(strip.index_of(image_current_path));
        if (!strip.all_made() && !thumbnail_slice_queued) {
            thumbnail_slice_queued = true;
            QTimer::singleShot(0, this, [this] { make_thumbnail_tiles_slice(); });
        }
    }

    QTimer::singleShot(1, this, [this] {
        if (widget_thumbnail* tile = thumbnail_tile_made(image_current_path)) {
            widget_thumbnail::widget_thumbnail_selected = tile;
            if (auto* area = qobject_cast<QScrollArea*>(thumbnail_bar))
                area->ensureWidgetVisible(tile, 10000, 10000);
        }
        if (auto* area = qobject_cast<QScrollArea*>(thumbnail_bar); area && area->widget())
            area->widget()->update();
        request_visible_thumbnail_previews();
    });
}

widget_thumbnail* MainWindow::thumbnail_tile_made(QString const& path)
{
    return thumbnail_tile_strip ? thumbnail_tile_strip->made(thumbnail_tile_strip->index_of(path)) : nullptr;
}

void MainWindow::make_thumbnail_tiles_slice()
{
    thumbnail_slice_queued = false;
    auto* area = qobject_cast<QScrollArea*>(thumbnail_bar);
    if (!area || !thumbnail_tile_strip || thumbnail_tile_strip->all_made())
        return;
    thumbnail_strip& strip = *thumbnail_tile_strip;
    int const count = strip.count();
    // Outwards from the middle of the bar's view.
    int const centre = std::clamp((area->horizontalScrollBar()->value() + area->viewport()->width() / 2 -
                                   thumbnail_strip::margin) / thumbnail_strip::pitch(),
                                  0, count - 1);
    int made = 0;
    for (int step = 0; made < tiles_per_slice && (centre - step >= 0 || centre + step < count); ++step) {
        for (int i : {centre + step, centre - step}) {
            if (i < 0 || i >= count || (step == 0 && i != centre) || strip.tile_at(i))
                continue;
            if (strip.made(i))
                ++made;
        }
    }
    if (!strip.all_made()) {
        thumbnail_slice_queued = true;
        QTimer::singleShot(0, this, [this] { make_thumbnail_tiles_slice(); });
    }
    request_visible_thumbnail_previews();
}

void MainWindow::remake_thumbnail_previews(QStringList const& paths)
{
    // Only previews already made or on their way; the others come in view first.
    for (QString const& path : paths) {
        if (thumbnail_tile_strip->tile(path) && thumbnail_previews_asked.contains(path)) {
            thumbnail_previews_pending.insert(path);
            thumbnail_loader.queue_image_load(path, 150, 100);
        }
    }
}

void MainWindow::forget_pending_thumbnail_previews()
{
    for (QString const& path : std::as_const(thumbnail_previews_pending))
        thumbnail_previews_asked.remove(path);
    thumbnail_previews_pending.clear();
}

void MainWindow::request_visible_thumbnail_previews(int centre)
{
    auto* area = qobject_cast<QScrollArea*>(thumbnail_bar);
    if (!area || !thumbnail_tile_strip || thumbnail_tile_strip->count() == 0)
        return;
    thumbnail_strip& strip = *thumbnail_tile_strip;
    // Tiles are fixed in size and spacing: their places follow from their indexes.
    int const pitch = thumbnail_strip::pitch();
    int const margin = thumbnail_strip::margin;
    int const width = std::max(area->viewport()->width(), pitch);
    int const count = strip.count();
    int const shown = width / pitch + 1;
    int first = centre >= 0 ? centre - shown / 2 : (area->horizontalScrollBar()->value() - margin) / pitch;
    first = std::clamp(first, 0, std::max(0, count - shown));
    int const last = std::min(count - 1, first + shown);
    strip.set_wanted_previews(std::max(0, first - shown), std::min(count - 1, last + shown));

    // The loader takes requests in order: after a long scroll, what is still
    // waiting for tiles out of sight would hold up the row now in view.
    if (thumbnail_previews_pending.size() > 4 * shown) {
        thumbnail_loader.cancel_pending();
        forget_pending_thumbnail_previews();
    }
    auto ask = [this, &strip](int index) {
        QString const& path = strip.paths().at(index);
        // A tile still to be made asks when it is.
        if (thumbnail_previews_asked.contains(path) || !strip.tile_at(index))
            return;
        thumbnail_previews_asked.insert(path);
        thumbnail_previews_pending.insert(path);
        thumbnail_loader.queue_image_load(path, 150, 100);
    };
    // The row in view from left to right, then its neighbours on both sides,
    // nearest first, one view's width each way.
    for (int i = first; i <= last; ++i)
        ask(i);
    for (int step = 1; step <= shown; ++step) {
        if (last + step < count)
            ask(last + step);
        if (first - step >= 0)
            ask(first - step);
    }
}

void MainWindow::thumbnail_clicked(QString const& path, Qt::KeyboardModifiers mods)
{
    if (!thumbnail_tile_strip)
        return;
    thumbnail_strip& strip = *thumbnail_tile_strip;
    int const clicked_index = strip.index_of(path);
    widget_thumbnail* clicked = strip.tile_at(clicked_index);
    auto& anchor = widget_thumbnail::widget_thumbnail_newest_selected;

    if (mods & Qt::ShiftModifier) {
        if (!anchor)
            anchor = widget_thumbnail::widget_thumbnail_selected;
        if (!anchor || !clicked || anchor == clicked)
            return;
        int const anchor_index = strip.index_of(anchor->path);
        if (anchor_index < 0 || strip.tile_at(anchor_index) != anchor)
            return;
        int const first = std::min(anchor_index, clicked_index), second = std::max(anchor_index, clicked_index);
        bool const add = mods & Qt::ControlModifier;
        for (int p = 0; p < strip.count(); ++p) {
            bool const in_range = first <= p && p <= second;
            // A tile of the range still to be made is made to carry its mark.
            widget_thumbnail* tile = in_range ? strip.made(p) : strip.tile_at(p);
            if (!tile)
                continue;
            tile->marked = in_range || (add && tile->marked);
            tile->update();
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
    deselect_thumbnails();
    do_load_image(path);
}

void MainWindow::handle_loaded_thumbnail(tl::image_unified<tl::image_freeimage> const& image, QString const& path,
                                         QSize original_size, QImage const& picture)
{
    thumbnail_previews_pending.remove(path);
    // A preview whose tile has gone is dropped.
    widget_thumbnail* tile = thumbnail_tile_strip ? thumbnail_tile_strip->tile(path) : nullptr;
    if (!tile)
        return;
    tile->preview = image.to_crossbreed();
    tile->preview.tags = image.tags;
    tile->preview.is_jpeg = image.is_jpeg;
    tile->preview.is_tiff = image.is_tiff;
    tile->preview.is_raw = image.is_raw;
    tile->original_size = original_size;
    tile->picture = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    tile->update();
    // Those let go for it are asked for again when they come near.
    for (QString const& released : thumbnail_tile_strip->preview_taken(path))
        thumbnail_previews_asked.remove(released);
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
