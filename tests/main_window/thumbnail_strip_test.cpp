/*
 * Checks that changing the paths of a thumbnail strip gives the same result whichever way the
 * strip gets there. Each case fills a strip, makes all its tiles, remembers them by path and then
 * sets the new paths. Surviving tiles must be the same widgets at new positions, arrivals have no
 * tile yet, and departures are returned to the caller.
 */
#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <map>

namespace thumbnail_strip_test {

QStringList named(std::initializer_list<char const*> names)
{
    QStringList paths;
    for (char const* name : names)
        paths.append(QStringLiteral("/f/") + QLatin1String(name));
    return paths;
}

// Padding to six digits keeps the names in number order when sorted as text: 7 gives
// IMG_000007.png.
QStringList numbered(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/f/IMG_%1.png").arg(i, 6, 10, QLatin1Char('0')));
    return paths;
}

// The strip after a change holds what a strip made afresh with the new paths
// would: every path at its index, its tile at that tile's spot; tiles of paths
// that stay are the same widgets, those of paths that left are gone. A few
// arrivals and departures shift the strip in place, anything else rebuilds
// it: both must end the same.
TEST(ThumbnailStrip, a_change_of_paths_keeps_the_tiles_that_stay_at_their_new_spots)
{
    QStringList const many = numbered(2000);
    QStringList many_changed = many;
    // The insertion and the first removal cancel out for later positions, so removeAt(1500) takes
    // out IMG_001500. With the one appended, the list again holds 2000 paths, so the count alone
    // would not reveal the change.
    many_changed.insert(1000, QStringLiteral("/f/IMG_001000b.png"));
    many_changed.removeAt(10);
    many_changed.removeAt(1500);
    many_changed.append(QStringLiteral("/f/IMG_zzz.png"));
    QStringList every_other;
    for (int i = 0; i < many.size(); i += 2)
        every_other.append(many.at(i));
    struct
    {
        char const* what;
        QStringList before;
        QStringList after;
    } const cases[] = {
        {"one arrived in the middle", named({"a", "c", "d"}), named({"a", "b", "c", "d"})},
        {"arrived first and last", named({"b", "c"}), named({"a", "b", "c", "d"})},
        {"one left", named({"a", "b", "c"}), named({"a", "c"})},
        {"the first and the last left", named({"a", "b", "c", "d"}), named({"b", "c"})},
        {"one came where another left", named({"a", "b", "c"}), named({"a", "x", "c"})},
        {"all left", named({"a", "b"}), {}},
        {"from nothing", {}, named({"a", "b"})},
        {"swapped", named({"a", "b", "c"}), named({"b", "a", "c"})},
        {"turned round", named({"a", "b", "c", "d"}), named({"d", "c", "b", "a"})},
        {"moved to the end", named({"a", "b", "c"}), named({"b", "c", "a"})},
        {"a few of many", many, many_changed},
        {"half of many left", many, every_other},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        thumbnail_strip strip;
        strip.make_tile = [](QString const& path, QWidget* parent) { return new widget_thumbnail(path, parent); };
        strip.set_paths(c.before);
        // A QPointer turns null when its widget is deleted, so the map can be asked about tiles
        // after the change without touching freed memory.
        std::map<QString, QPointer<widget_thumbnail>> before;
        // made(i) creates the tile if there is none, while tile_at, used after the change, only
        // reports what exists. Without this loop no tile would be there to keep.
        for (int i = 0; i < strip.count(); ++i)
            before[strip.paths().at(i)] = strip.made(i);

        QStringList const left = strip.set_paths(c.after);

        ASSERT_EQ(strip.paths(), c.after);
        int made = 0;
        for (int i = 0; i < strip.count(); ++i) {
            QString const& path = c.after.at(i);
            ASSERT_EQ(strip.index_of(path), i) << path.toStdString();
            widget_thumbnail* tile = strip.tile_at(i);
            auto const kept = before.find(path);
            // Setting paths makes no tiles, so a path that has just arrived must still be without
            // one.
            if (kept == before.end()) {
                EXPECT_EQ(tile, nullptr);
                continue;
            }
            ASSERT_EQ(tile, kept->second.data()) << path.toStdString();
            EXPECT_EQ(tile->pos(), QPoint(thumbnail_strip::tile_x(i), thumbnail_strip::margin));
            ++made;
        }
        // Arrivals leave the strip incomplete: "one arrived in the middle" has 3 tiles for 4
        // paths, "one left" 2 for 2. An empty strip counts as complete.
        EXPECT_EQ(strip.all_made(), made == strip.count());
        EXPECT_EQ(int(strip.tiles().size()), made);
        QStringList gone;
        for (QString const& path : c.before)
            if (!c.after.contains(path)) {
                gone.append(path);
                EXPECT_EQ(strip.index_of(path), -1);
            }
        // Both lists are sorted, so the test does not depend on the order in which departed paths
        // are returned.
        QStringList left_sorted = left;
        left_sorted.sort();
        gone.sort();
        EXPECT_EQ(left_sorted, gone);
        // The last tile has no spacing after it, so one spacing is taken off the total. An empty
        // strip is just its two margins, which is why it needs a branch of its own.
        EXPECT_EQ(strip.width(), thumbnail_strip::margin * 2 +
                                     (strip.count() > 0 ? strip.count() * thumbnail_strip::pitch() -
                                                              thumbnail_strip::spacing
                                                        : 0));
        // Tiles that left go with the next event-loop turn.
        for (auto const& [path, tile] : before) {
            // No event loop has run since the change, so a departed tile must still exist here,
            // but hidden.
            if (!c.after.contains(path)) {
                ASSERT_TRUE(tile && tile->isHidden());
            }
        }
    }
}

} // namespace thumbnail_strip_test
