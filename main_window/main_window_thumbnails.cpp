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
#include <functional>
#include <utility>

namespace keys = vireo::settings;

namespace {

constexpr int bar_height = 120;
constexpr int bar_collapsed_height = 12;
// Tiles made in one event-loop turn: about a tenth of a second of work.
constexpr int tiles_per_slice = 400;

// A tile shown on its own lays the whole bar out again: while a batch of
// tiles is made and shown, the bar's layout waits, and then lays them all
// out once.
class layout_held
{
public:
    explicit layout_held(QLayout* layout) : layout(layout && layout->isEnabled() ? layout : nullptr)
    {
        if (this->layout)
            this->layout->setEnabled(false);
    }
    ~layout_held()
    {
        if (layout) {
            layout->setEnabled(true);
            layout->activate();
        }
    }
    layout_held(layout_held const&) = delete;
    layout_held& operator=(layout_held const&) = delete;

private:
    QLayout* const layout;
};

// The spot of a tile still to be made. Not empty, so that the bar spaces it
// as the tile it stands for.
class thumbnail_place : public QSpacerItem
{
public:
    explicit thumbnail_place(QString path)
        : QSpacerItem(widget_thumbnail::tile_size.width(), widget_thumbnail::tile_size.height(), QSizePolicy::Fixed,
                      QSizePolicy::Fixed),
          path(std::move(path))
    {
    }
    bool isEmpty() const override { return false; }
    QString const path;
};

// Runs a function once, at the first paint of the object it filters.
class on_first_paint : public QObject
{
public:
    on_first_paint(QObject* parent, std::function<void()> run) : QObject(parent), run(std::move(run)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint && run) {
            // After this paint has reached the screen.
            QTimer::singleShot(0, parent(), std::exchange(run, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> run;
};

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
    // Previews are made for what the bar shows, as it comes into view.
    connect(&thumbnail_loader, &tl::background_image_loader_freeimage::signal_image_load_failed, this,
            [this](QString const& path) { thumbnail_previews_pending.remove(path); });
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
    update_thumbnail_bar(vireo::image_listing(dir_save));
}

void MainWindow::update_thumbnail_bar(QFileInfoList listing)
{
    if (dir_save.isEmpty() || !thumbnail_layout)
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
                    update_thumbnail_bar(project_listing(dir_save));
                };
                if (!isVisible()) {
                    start();
                    return;
                }
                installEventFilter(new on_first_paint(this, start));
                // A window shown but not exposed (minimised) does not wait for ever.
                QTimer::singleShot(2000, this, start);
            });
        }
        return;
    }
    thumbnail_bar_started = true;
    vireo::sort_thumbnail_listing(
        listing, settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString());
    // Compared by path: QFileInfo's own equality resolves both files on disk
    // whenever the names differ.
    QStringList paths;
    paths.reserve(listing.size());
    for (QFileInfo const& info : listing)
        paths.append(info.absoluteFilePath());

    if (paths != thumbnail_paths_last) {
        layout_held const held(thumbnail_layout);
        QSet<QString> const listed(paths.cbegin(), paths.cend());
        // Every item leaves the layout; tiles that stay come back below as
        // their layout items, in listing order. Adding the widgets again
        // would make the layout search itself for each one.
        QHash<QString, QLayoutItem*> kept;
        kept.reserve(thumbnail_tiles.size());
        while (thumbnail_layout->count() > 0) {
            QLayoutItem* item = thumbnail_layout->takeAt(thumbnail_layout->count() - 1);
            if (auto* place = dynamic_cast<thumbnail_place*>(item)) {
                if (listed.contains(place->path) && !kept.contains(place->path)) {
                    kept.insert(place->path, item);
                    continue;
                }
                thumbnail_places.remove(place->path);
                delete item;
                continue;
            }
            auto* tile = qobject_cast<widget_thumbnail*>(item->widget());
            if (tile && listed.contains(tile->path) && !kept.contains(tile->path)) {
                kept.insert(tile->path, item);
                continue;
            }
            delete item;
            // Tiles of files that left the folder go.
            if (tile) {
                thumbnail_tiles.remove(tile->path);
                thumbnail_previews_asked.remove(tile->path);
                thumbnail_previews_pending.remove(tile->path);
                tile->hide();
                tile->deleteLater();
            }
        }
        // The tiles around the picture on screen are made now, the others
        // in slices once the bar is shown.
        int const centre = std::max(0, int(paths.indexOf(image_current_path)));
        int const now_from = paths.size() <= tiles_per_slice ? 0 : centre - tiles_per_slice / 2;
        int const now_to = paths.size() <= tiles_per_slice ? int(paths.size()) : centre + tiles_per_slice / 2;
        for (int i = 0; i < paths.size(); ++i) {
            QString const& path = paths.at(i);
            if (QLayoutItem* item = kept.value(path)) {
                thumbnail_layout->addItem(item);
                continue;
            }
            if (i < now_from || i > now_to) {
                auto* place = new thumbnail_place(path);
                thumbnail_layout->addItem(place);
                thumbnail_places.insert(path, place);
                continue;
            }
            auto* tile = new widget_thumbnail(path, thumbnail_layout->parentWidget());
            tile->on_click = [this](QString const& clicked) {
                thumbnail_clicked(clicked, QApplication::keyboardModifiers());
            };
            thumbnail_layout->addWidget(tile);
            tile->show();
            thumbnail_tiles.insert(path, tile);
        }
        thumbnail_layout->addStretch(1);
        thumbnail_paths_last = paths;
        thumbnail_index.clear();
        thumbnail_index.reserve(paths.size());
        for (int i = 0; i < paths.size(); ++i)
            thumbnail_index.insert(paths.at(i), i);
        // The bar is about to reveal the tile on screen: its row comes first.
        thumbnail_tile_made(image_current_path);
        request_visible_thumbnail_previews(thumbnail_index.value(image_current_path, -1));
        if (!thumbnail_places.isEmpty() && !thumbnail_slice_queued) {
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
    if (widget_thumbnail* tile = thumbnail_tiles.value(path))
        return tile;
    QLayoutItem* place = thumbnail_places.take(path);
    if (!place || !thumbnail_layout)
        return nullptr;
    int index = thumbnail_index.value(path, -1);
    if (thumbnail_layout->itemAt(index) != place)
        index = thumbnail_layout->indexOf(place);
    layout_held const held(thumbnail_layout);
    delete thumbnail_layout->takeAt(index);
    auto* tile = new widget_thumbnail(path, thumbnail_layout->parentWidget());
    tile->on_click = [this](QString const& clicked) { thumbnail_clicked(clicked, QApplication::keyboardModifiers()); };
    thumbnail_layout->insertWidget(index, tile);
    tile->show();
    thumbnail_tiles.insert(path, tile);
    return tile;
}

void MainWindow::make_thumbnail_tiles_slice()
{
    thumbnail_slice_queued = false;
    auto* area = qobject_cast<QScrollArea*>(thumbnail_bar);
    int const count = thumbnail_paths_last.size();
    if (thumbnail_places.isEmpty() || !area || count == 0)
        return;
    // Outwards from the middle of the bar's view.
    int const pitch = widget_thumbnail::tile_size.width() + thumbnail_layout->spacing();
    int const margin = thumbnail_layout->contentsMargins().left();
    int const centre = std::clamp(
        (area->horizontalScrollBar()->value() + area->viewport()->width() / 2 - margin) / pitch, 0, count - 1);
    int made = 0;
    layout_held const held(thumbnail_layout);
    for (int step = 0; made < tiles_per_slice && (centre - step >= 0 || centre + step < count); ++step) {
        for (int i : {centre + step, centre - step}) {
            if (i < 0 || i >= count || (step == 0 && i != centre))
                continue;
            QString const& path = thumbnail_paths_last.at(i);
            if (thumbnail_places.contains(path) && thumbnail_tile_made(path))
                ++made;
        }
    }
    if (!thumbnail_places.isEmpty()) {
        thumbnail_slice_queued = true;
        QTimer::singleShot(0, this, [this] { make_thumbnail_tiles_slice(); });
    }
    request_visible_thumbnail_previews();
}

void MainWindow::remake_thumbnail_previews(QStringList const& paths)
{
    // Only previews already made or on their way; the others come in view first.
    for (QString const& path : paths) {
        if (thumbnail_tiles.value(path) && thumbnail_previews_asked.contains(path)) {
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
    if (!area || thumbnail_paths_last.isEmpty())
        return;
    // Tiles are fixed in size and spacing: their places follow from their indexes.
    int const pitch = widget_thumbnail::tile_size.width() + thumbnail_layout->spacing();
    int const margin = thumbnail_layout->contentsMargins().left();
    int const width = std::max(area->viewport()->width(), pitch);
    int const count = thumbnail_paths_last.size();
    int const shown = width / pitch + 1;
    int first = centre >= 0 ? centre - shown / 2 : (area->horizontalScrollBar()->value() - margin) / pitch;
    first = std::clamp(first, 0, std::max(0, count - shown));
    int const last = std::min(count - 1, first + shown);

    // The loader takes requests in order: after a long scroll, what is still
    // waiting for tiles out of sight would hold up the row now in view.
    if (thumbnail_previews_pending.size() > 4 * shown) {
        thumbnail_loader.cancel_pending();
        forget_pending_thumbnail_previews();
    }
    auto ask = [this](int index) {
        QString const& path = thumbnail_paths_last.at(index);
        // A tile still to be made asks when it is.
        if (thumbnail_previews_asked.contains(path) || !thumbnail_tiles.value(path))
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
    thumbnail_previews_pending.remove(path);
    // A preview whose tile has gone is dropped.
    widget_thumbnail* tile = thumbnail_tiles.value(path);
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
