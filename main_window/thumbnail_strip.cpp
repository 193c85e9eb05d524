/*
 * Keeps a row of evenly spaced tiles in step with a list of paths, with only those near the view
 * as its children. set_paths first tries to shift the existing entries and otherwise rebuilds
 * them; both ways end in show_near_view, which moves tiles between the strip and a hidden shelf.
 * paths_, index and tiles_ describe one order and must change together, as index gives a path's
 * place in the other two. A null entry in tiles_ is normal: it stands for a tile not made yet.
 */
#include "thumbnail_strip.h"

#include "widget_thumbnail.h"

#include <QEvent>

#include <algorithm>
#include <utility>

namespace {

QSize strip_size(int count)
{
    // There is one gap fewer than there are tiles: three tiles take three widths and two gaps. An
    // empty strip is just its margins.
    int const tiles = count > 0 ? count * thumbnail_strip::pitch() - thumbnail_strip::spacing : 0;
    return {2 * thumbnail_strip::margin + tiles, 2 * thumbnail_strip::margin + widget_thumbnail::tile_size.height()};
}

} // namespace

int thumbnail_strip::pitch()
{
    return widget_thumbnail::tile_size.width() + spacing;
}

thumbnail_strip::thumbnail_strip(QWidget* parent) : QWidget(parent), shelf(new QWidget(this))
{
    shelf->hide();
    setFixedSize(strip_size(0));
}

// The first walk only collects changes, and members and paths are touched once it has succeeded.
// The caller can therefore still use paths after a false return.
bool thumbnail_strip::shift_in_place(QStringList& paths, QStringList& left)
{
    // Walked side by side: a path the strip does not hold arrived; else the
    // strip's path at the walk left. A path that left cannot come later in
    // the new order (it would be either in step or unknown), so a walk that
    // ends with every new path in step or unknown is the whole change.
    int const before = count();
    int const after = int(paths.size());
    std::vector<int> arrived;
    std::vector<int> gone;
    int i = 0;
    int j = 0;
    while (i < before || j < after) {
        if (i < before && j < after && paths_.at(i) == paths.at(j)) {
            ++i;
            ++j;
        } else if (j < after && !index.contains(paths.at(j))) {
            // With A B C held and A C D given, C is known but out of step, so B is taken as gone;
            // then C matches and D arrives. With A B held and B A given, A is left over although
            // known, which means a reorder.
            arrived.push_back(j++);
        } else if (i < before) {
            gone.push_back(i++);
        } else {
            return false; // reordered
        }
        if (arrived.size() + gone.size() > max_shifted_changes)
            return false;
    }
    // Maps old places to new ones, with -1 for tiles that left. For A B C becoming A C D this
    // gives 0, -1, 1, and place 2 in next_tiles stays null until D's tile is made.
    std::vector<int> moved_to(std::size_t(before), -1);
    std::vector<QPointer<widget_thumbnail>> next_tiles(static_cast<std::size_t>(after));
    std::size_t a = 0;
    std::size_t g = 0;
    int old_i = 0;
    for (int k = 0; k < after; ++k) {
        if (a < arrived.size() && arrived[a] == k) {
            ++a;
            continue;
        }
        while (g < gone.size() && gone[g] == old_i) {
            ++g;
            ++old_i;
        }
        moved_to[std::size_t(old_i)] = k;
        next_tiles[std::size_t(k)] = tiles_[std::size_t(old_i)];
        ++old_i;
    }
    // Departed paths must leave the index before it is renumbered, or they would stay in it with
    // place -1.
    for (int const old : gone) {
        QString const& path = paths_.at(old);
        index.remove(path);
        left.append(path);
        if (QPointer<widget_thumbnail> const& tile = tiles_[std::size_t(old)]) {
            --made_count;
            // deleteLater waits for the event loop, so the tile is hidden at once.
            tile->hide();
            tile->deleteLater();
        }
    }
    for (auto it = index.begin(); it != index.end(); ++it)
        it.value() = moved_to[std::size_t(it.value())];
    for (int const k : arrived)
        index.insert(paths.at(k), k);
    // Tiles before the first arrival (a new place) and the first departure (an old place) keep
    // their index, so they need no move.
    int const first_changed = std::min(arrived.empty() ? after : arrived.front(), gone.empty() ? after : gone.front());
    paths_ = std::move(paths);
    tiles_ = std::move(next_tiles);
    for (int k = first_changed; k < after; ++k)
        if (widget_thumbnail* tile = tiles_[std::size_t(k)])
            tile->move(tile_x(k), margin);
    return true;
}

QStringList thumbnail_strip::set_paths(QStringList paths)
{
    QStringList left;
    if (shift_in_place(paths, left)) {
        setFixedSize(strip_size(count()));
        show_near_view();
        return left;
    }
    // The full rebuild, for a reorder or too many changes: tiles are carried over by path,
    // whatever their old place.
    QHash<QString, int> next;
    next.reserve(int(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        next.insert(paths.at(i), i);
    std::vector<QPointer<widget_thumbnail>> next_tiles(std::size_t(paths.size()));
    for (int i = 0; i < paths_.size(); ++i) {
        QPointer<widget_thumbnail>& tile = tiles_[std::size_t(i)];
        int const j = next.value(paths_.at(i), -1);
        if (j >= 0) {
            next_tiles[std::size_t(j)] = tile;
            continue;
        }
        left.append(paths_.at(i));
        if (tile) {
            tile->hide();
            tile->deleteLater();
        }
    }
    paths_ = std::move(paths);
    index = std::move(next);
    tiles_ = std::move(next_tiles);
    made_count = 0;
    for (int i = 0; i < count(); ++i) {
        if (widget_thumbnail* tile = tiles_[std::size_t(i)]) {
            ++made_count;
            QPoint const spot(tile_x(i), margin);
            if (tile->pos() != spot)
                tile->move(spot);
        }
    }
    setFixedSize(strip_size(count()));
    show_near_view();
    return left;
}

widget_thumbnail* thumbnail_strip::tile_at(int i) const
{
    return i >= 0 && i < count() ? tiles_[std::size_t(i)].data() : nullptr;
}

widget_thumbnail* thumbnail_strip::made(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    if (widget_thumbnail* tile = tiles_[std::size_t(i)])
        return tile;
    // Uses the range from the last show_near_view, so a tile made for a far spot starts on the
    // shelf and is shown only when scrolling brings it near.
    bool const near = shown_from <= i && i <= shown_to;
    QWidget* const parent = near ? this : shelf;
    widget_thumbnail* tile = make_tile ? make_tile(paths_.at(i), parent) : nullptr;
    if (!tile)
        return nullptr;
    if (tile->parentWidget() != parent)
        tile->setParent(parent);
    tiles_[std::size_t(i)] = tile;
    ++made_count;
    place(i, tile);
    return tile;
}

void thumbnail_strip::place(int i, widget_thumbnail* tile)
{
    tile->move(tile_x(i), margin);
    if (tile->parentWidget() == this) {
        tile->show();
        shown.emplace_back(tile);
    }
}

// Releases nothing by itself; the range counts at the next preview_taken.
void thumbnail_strip::set_wanted_previews(int first, int last)
{
    wanted_from = first;
    wanted_to = last;
}

qint64 thumbnail_strip::preview_bytes() const
{
    qint64 bytes = 0;
    for (QString const& held : with_preview)
        if (widget_thumbnail const* t = tile(held))
            bytes += t->preview_bytes();
    return bytes;
}

QStringList thumbnail_strip::preview_taken(QString const& path)
{
    QStringList released;
    if (!tile(path))
        return released;
    // Added before the count, so the new preview is part of the sum and can itself be let go if it
    // lies far away.
    with_preview.insert(path);
    // Tiles that have gone or lost their preview otherwise are forgotten.
    struct held
    {
        int distance;
        widget_thumbnail* tile;
    };
    std::vector<held> far;
    qint64 bytes = 0;
    for (auto it = with_preview.begin(); it != with_preview.end();) {
        int const i = index_of(*it);
        widget_thumbnail* t = tile_at(i);
        if (!t || t->preview.isNull()) {
            it = with_preview.erase(it);
            continue;
        }
        bytes += t->preview_bytes();
        // With 10 to 20 wanted, tile 4 is 6 away and tile 27 is 7 away, so 27 goes first. Tiles
        // inside the range are not candidates, so wanted previews may together exceed the bound.
        if (i < wanted_from || i > wanted_to)
            far.push_back({i < wanted_from ? wanted_from - i : i - wanted_to, t});
        ++it;
    }
    if (bytes <= preview_bytes_bound)
        return released;
    std::sort(far.begin(), far.end(), [](held const& a, held const& b) { return a.distance > b.distance; });
    for (held const& h : far) {
        if (bytes <= preview_bytes_bound)
            break;
        bytes -= h.tile->preview_bytes();
        h.tile->release_preview();
        with_preview.remove(h.tile->path);
        released.append(h.tile->path);
    }
    return released;
}

std::vector<widget_thumbnail*> thumbnail_strip::tiles() const
{
    std::vector<widget_thumbnail*> made;
    made.reserve(std::size_t(made_count));
    for (QPointer<widget_thumbnail> const& tile : tiles_)
        if (tile)
            made.push_back(tile);
    return made;
}

void thumbnail_strip::show_near_view()
{
    // A scroll area moves its content: the part in view starts at -x.
    QWidget const* view = parentWidget();
    int const left = view ? -x() : 0;
    int const width = std::max(view ? view->width() : this->width(), pitch());
    // Reaches one view width to either side, plus a tile. If the pitch were 110, a view 1000 wide
    // scrolled by 5000 would keep tiles 35 to 64. An empty strip gets a last index of -1, hence no
    // tiles.
    shown_from = std::max(0, (left - width - margin) / pitch() - 1);
    shown_to = std::min(count() - 1, (left + 2 * width) / pitch() + 1);

    for (QPointer<widget_thumbnail> const& tile : shown) {
        if (!tile)
            continue;
        int const i = index_of(tile->path);
        // A path that left has index -1, which is below shown_from, so the test stops before
        // tiles_ is read. This also shelves removed tiles still waiting for deletion.
        if (i < shown_from || i > shown_to || tiles_[std::size_t(i)] != tile)
            tile->setParent(shelf);
    }
    shown.clear();
    for (int i = shown_from; i <= shown_to; ++i) {
        if (widget_thumbnail* tile = tiles_[std::size_t(i)]) {
            if (tile->parentWidget() != this) {
                // Qt hides a widget when its parent changes, so show must follow.
                tile->setParent(this);
                tile->show();
            }
            shown.emplace_back(tile);
        }
    }
}

// Scrolling moves the strip within its parent, so this is where a scroll updates the visible
// range.
void thumbnail_strip::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    show_near_view();
}

bool thumbnail_strip::event(QEvent* event)
{
    // The strip has a fixed size and gets no event of its own when the view is resized, so it
    // filters its parent's events. A new parent means moving the filter over and working out the
    // range again.
    if (event->type() == QEvent::ParentChange) {
        if (watched_parent)
            watched_parent->removeEventFilter(this);
        watched_parent = parentWidget();
        if (watched_parent)
            watched_parent->installEventFilter(this);
        show_near_view();
    }
    return QWidget::event(event);
}

bool thumbnail_strip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_parent && event->type() == QEvent::Resize)
        show_near_view();
    return QWidget::eventFilter(watched, event);
}
