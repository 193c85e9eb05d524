#include "project_window_fixture.h"
#include "wait_until.h"

#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

namespace main_window_thumbnail_tiles_test {

using ThumbnailTilesTest = ProjectWindowTest;

// A tile is one widget with nothing inside it, and holds no tool tip text:
// the tip is made when one is asked for, the file's name over the name and
// what a click does over the rest.
TEST_F(ThumbnailTilesTest, a_tile_makes_its_tool_tip_only_when_asked)
{
    picture("first picture.png");
    window->do_load_image(picture("second.png"));
    std::vector<widget_thumbnail*> const tiles = window->thumbnails();
    ASSERT_EQ(tiles.size(), 2u);
    for (widget_thumbnail* tile : tiles) {
        EXPECT_TRUE(tile->toolTip().isEmpty());
        EXPECT_EQ(tile->layout(), nullptr);
        EXPECT_TRUE(tile->findChildren<QWidget*>().isEmpty());
    }
    widget_thumbnail* tile = tiles.front();
    ASSERT_EQ(QFileInfo(tile->path).fileName(), "first picture.png");
    EXPECT_EVENTUALLY(tile->isVisible(), 5000);
    struct
    {
        QPoint at;
        QString starts;
    } const asks[] = {
        {{40, 8}, "first picture"},
        {{40, 50}, "Load " + tile->path + "\nHold Ctrl"},
    };
    for (auto const& ask : asks) {
        QHelpEvent help(QEvent::ToolTip, ask.at, tile->mapToGlobal(ask.at));
        QApplication::sendEvent(tile, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().startsWith(ask.starts)) << QToolTip::text().toStdString();
        EXPECT_EQ(ask.starts == "first picture", QToolTip::text() == ask.starts);
        EXPECT_TRUE(tile->toolTip().isEmpty());
    }
    QToolTip::hideText();
}

// Previews of tiles far from the bar's view go once they hold more bytes than
// the bound, the farthest first, and are made again when the tiles come back
// into view; a tile without its preview keeps the size for its menu.
TEST_F(ThumbnailTilesTest, previews_far_from_the_view_go_past_the_byte_bound_and_come_back_in_view)
{
    constexpr int files = 300;
    for (int i = 0; i < files; ++i)
        picture(QString("p%1.png").arg(i, 3, 10, QChar('0')));
    thumbnail_strip& strip = *window->thumbnail_tile_strip;
    qint64 const one = 150 * 100 * 4 + 75 * 50 * 4; // a preview and its picture
    strip.preview_bytes_bound = 80 * one;
    window->do_load_image(dir.filePath("p000.png"));
    std::vector<widget_thumbnail*> const all = window->thumbnails();
    ASSERT_EQ(int(all.size()), files);
    auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
    QScrollBar* bar = area->horizontalScrollBar();
    ASSERT_LT(3 * (area->viewport()->width() / 95 + 1), 80) << "the bar shows too much of the folder for this test";
    EXPECT_EVENTUALLY(!all[0]->preview.isNull(), 10000);
    EXPECT_EQ(all[0]->preview_bytes(), one);

    // Through the whole bar, a view's width at a time, each view's previews made.
    auto in_view = [&] {
        int const first = std::max(0, (bar->value() - 10) / 95);
        int const last = std::min(files - 1, (bar->value() + area->viewport()->width()) / 95);
        return std::pair<int, int>(first, last);
    };
    auto view_made = [&] {
        auto const [first, last] = in_view();
        for (int i = first; i <= last; ++i)
            if (all[std::size_t(i)]->preview.isNull())
                return false;
        return true;
    };
    qint64 most = 0;
    for (int x = 0;; x += area->viewport()->width()) {
        bar->setValue(std::min(x, bar->maximum()));
        EXPECT_EVENTUALLY(view_made(), 10000);
        most = std::max(most, strip.preview_bytes());
        if (bar->value() == bar->maximum())
            break;
    }
    EXPECT_LE(most, strip.preview_bytes_bound);
    EXPECT_GT(most, strip.preview_bytes_bound - 2 * one);
    EXPECT_TRUE(all[0]->preview.isNull());
    EXPECT_EQ(all[0]->original_size, QSize(48, 32));
    EXPECT_FALSE(all[files - 1]->preview.isNull());

    // Back at the start, the first tiles get theirs again.
    bar->setValue(0);
    EXPECT_EVENTUALLY(view_made(), 10000);
    EXPECT_FALSE(all[0]->preview.isNull());
    EXPECT_LE(strip.preview_bytes(), strip.preview_bytes_bound);
}

} // namespace main_window_thumbnail_tiles_test
