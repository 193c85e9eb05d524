#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class widget_thumbnail;

// The content of the thumbnail bar: one tile per file, side by side in the
// order given. Tiles are fixed in size and spacing, so each is placed at the
// x its index gives, without a layout; the strip is as wide as its count asks.
// Only the tiles within about a view's width of what the bar shows are its
// children; the others wait on a hidden shelf, so that paints and mouse
// events, which walk a widget's children, touch those few even in a folder
// of thousands of files. A tile can be made later than its path arrives (a
// large folder gets its tiles in slices); until then its spot stays empty.
class thumbnail_strip : public QWidget
{
public:
    static constexpr int margin = 10;
    static constexpr int spacing = 10;
    static int pitch();
    // The x of the tile at index.
    static int tile_x(int index) { return margin + index * pitch(); }

    explicit thumbnail_strip(QWidget* parent = nullptr);

    // Makes a tile for a path with the given parent (set by the bar).
    std::function<widget_thumbnail*(QString const& path, QWidget* parent)> make_tile;

    // The files in bar order. Tiles of paths that stay are kept and moved to
    // their new spots; those of paths that left are deleted. Returns the
    // paths that left.
    QStringList set_paths(QStringList paths);
    QStringList const& paths() const { return paths_; }
    int count() const { return int(paths_.size()); }
    // -1 for a path not in the strip.
    int index_of(QString const& path) const { return index.value(path, -1); }

    // The tile at index or of path; null while it is still to be made.
    widget_thumbnail* tile_at(int i) const;
    widget_thumbnail* tile(QString const& path) const { return tile_at(index_of(path)); }
    // The tile at index, made now if it was still to come; null out of range.
    widget_thumbnail* made(int i);
    bool all_made() const { return made_count == count(); }
    // The tiles made, in bar order.
    std::vector<widget_thumbnail*> tiles() const;

    // Previews held by the tiles, bounded by their bytes: past the bound,
    // those farthest from the tiles whose previews are wanted (set by the
    // bar as it asks for them) go, to be made again when they come near.
    static constexpr qint64 default_preview_bytes = qint64(32) << 20;
    qint64 preview_bytes_bound = default_preview_bytes;
    void set_wanted_previews(int first, int last);
    // The tile of path has taken a preview. Returns the paths whose previews
    // were let go for it.
    QStringList preview_taken(QString const& path);
    // The bytes the tiles' previews hold.
    qint64 preview_bytes() const;

    // Indexes of the first and last tile kept visible.
    int shown_first() const { return shown_from; }
    int shown_last() const { return shown_to; }

protected:
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the tiles near the bar's view and hides those that left it.
    void show_near_view();
    void place(int i, widget_thumbnail* tile);
    // Takes paths when they differ from the strip's by a few arrivals and
    // departures, the others in the same order: the index is shifted rather
    // than made again, which at 50,000 files takes a good part of a second.
    // False, and nothing changed, otherwise.
    bool shift_in_place(QStringList& paths, QStringList& left);
    static constexpr std::size_t max_shifted_changes = 256;

    QStringList paths_;
    QHash<QString, int> index;
    std::vector<QPointer<widget_thumbnail>> tiles_;
    int made_count = 0;
    // The range shown (empty when from > to) and the tiles in it.
    int shown_from = 0;
    int shown_to = -1;
    std::vector<QPointer<widget_thumbnail>> shown;
    QPointer<QWidget> watched_parent;
    // The tiles holding a preview, and the range whose previews stay.
    QSet<QString> with_preview;
    int wanted_from = 0;
    int wanted_to = -1;
    // Holds the tiles out of view, at the strip's own coordinates.
    QWidget* shelf = nullptr;
};
