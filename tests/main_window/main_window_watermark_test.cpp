/*
 * Follows an AI label from the choice in the sidebar to the pixels on screen and in the saved
 * file. Choosing an entry sets the path and image in the window, the corner widget decides where
 * the label's rectangle lies, and both the view and the full render draw it there. The tests probe
 * single pixels inside and beside that rectangle against a plain photo, so the numbers depend on
 * the picture size set up here.
 */
#include "project_window_fixture.h"

#include "widget_ai_watermark.h"
#include "widget_watermark_corner.h"
#include "scrollarea_with_events.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QCursor>
#include <QRegularExpression>

namespace main_window_watermark_test {

// Differs clearly from both the black and the white labels, so one pixel tells whether a label
// covers it.
QColor const photo_colour(90, 140, 200);

// A 1600 x 1200 picture on screen: the long labels are 252 x 42 there, 28
// from the edges.
struct WatermarkTest : ProjectWindowTest
{
    // The base SetUp must run first, as the window used here comes from it. The picture is written
    // to disk and loaded through the window, and its path is kept so that a test can load it
    // again.
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        QImage image(1600, 1200, QImage::Format_ARGB32);
        image.fill(photo_colour);
        source = dir.filePath("photo.png");
        ASSERT_TRUE(image.save(source));
        window->do_load_image(source);
        ASSERT_EQ(window->image_current.width(), 1600);
    }

    // The slash in front of the name demands a whole file name, so a longer name with the same
    // ending does not match. Returns null when there is no such entry.
    widget_ai_watermark* entry(QString const& name) const
    {
        for (auto* w : window->ai_watermark_combobox->containerWidget()->findChildren<widget_ai_watermark*>())
            if (w->path.endsWith("/" + name))
                return w;
        return nullptr;
    }
    void choose(QString const& name)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        widget_ai_watermark* w = entry(name);
        ASSERT_TRUE(w) << name.toStdString();
        w->click();
    }

    QString source;
};

TEST_F(WatermarkTest, row_offers_none_and_the_twelve_labels_and_a_choice_is_shown)
{
    EXPECT_EQ(window->ai_watermark_combobox->text, "None");
    EXPECT_EQ(window->ai_watermark_combobox->containerWidget()->findChildren<widget_ai_watermark*>().size(), 12);
    EXPECT_EQ(window->ai_watermark_combobox->width(), 160);
    EXPECT_EQ(window->watermark_corner_widget->corner, 1);
    EXPECT_TRUE(window->ai_watermark_image.isNull());
    widget_ai_watermark const* short_label = entry("LABEL_AI_black.png");
    ASSERT_TRUE(short_label);
    // The preview keeps the label's shape: 440 x 200 scaled to a height of 60 is 132 wide.
    EXPECT_EQ(short_label->preview.size(), QSize(132, 60));

    choose("LABEL_AI GENERATED_black.png");
    EXPECT_EQ(window->ai_watermark_path, ":/ai_watermarks/LABEL_AI GENERATED_black.png");
    EXPECT_EQ(window->ai_watermark_image.size(), QSize(1200, 200));
    EXPECT_TRUE(window->ai_watermark_combobox->text.isEmpty());
    // Corner 1 is the bottom right: 1600 - 28 - 252 = 1320 and 1200 - 28 - 42 = 1130, with the
    // height from 252 * 200 / 1200 = 42.
    EXPECT_EQ(window->ai_watermark_rect(), QRectF(1320, 1130, 252, 42));

    // The view shows the plate over the picture, at any zoom.
    tl::graphics_view* view = window->image_area->viewer->view;
    // Zero means that the zoom is left as the load set it. At 0.5 the view is also centred near
    // the label, so that the probed points are inside the viewport.
    for (float zoom : {0.f, 0.5f}) {
        if (zoom > 0) {
            window->image_area->viewer->set_zoom_level(zoom);
            view->centerOn(1450, 1150);
        }
        window->update_image(QRect());
        // Four pixels inside the label's left edge at 1320 and halfway down its height, where the
        // plate shows rather than the lettering.
        QPoint const plate = view->mapFromScene(QPointF(1324, 1151));
        QImage const shown = view->viewport()->grab().toImage();
        // The view scales the picture, so the plate is only required to be dark, well below the
        // photo's red value of 90.
        EXPECT_LT(qRed(shown.pixel(plate)), 40) << "zoom " << zoom;
        EXPECT_EQ(shown.pixel(view->mapFromScene(QPointF(1200, 1151))), photo_colour.rgb());
    }

    window->ai_watermark_none->click();
    EXPECT_EQ(window->ai_watermark_combobox->text, "None");
    EXPECT_TRUE(window->ai_watermark_path.isEmpty());
    EXPECT_TRUE(window->ai_watermark_image.isNull());
}

TEST_F(WatermarkTest, corner_follows_the_click_and_cycles_from_the_keyboard)
{
    widget_watermark_corner* corner = window->watermark_corner_widget;
    // Scrolled into the window, where a click can reach it.
    window->sidebar_right->ensureWidgetVisible(corner);
    ASSERT_TRUE(window->rect().contains(corner->mapTo(window.get(), corner->rect().center())));
    struct case_
    {
        QPoint pos;
        int corner;
    };
    // The two middle cases lie one pixel apart and pin the border: x = 15 still selects corner 3,
    // while x = 16 at the same height selects corner 1.
    for (case_ const c : {case_{{25, 5}, 0}, case_{{15, 15}, 3}, case_{{16, 15}, 1}, case_{{5, 25}, 2}}) {
        // Puts the real cursor on the point that the click event carries, so the two positions
        // agree whichever one is read.
        QCursor::setPos(corner->mapToGlobal(c.pos));
        QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, c.pos);
        EXPECT_EQ(corner->corner, c.corner) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(QSettings().value("watermark_corner").toInt(), c.corner);
    }

    // With the mouse outside the window: 2 -> 3 -> 0 -> 1.
    QCursor::setPos(window->mapToGlobal(QPoint(window->width() + 200, window->height() + 200)));
    std::vector<int> seen;
    // Four presses go once round and end on corner 2 again, which the label check below relies on.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(corner, Qt::Key_Space);
        seen.push_back(corner->corner);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(QSettings().value("watermark_corner").toInt(), 2);

    // The label follows the corner.
    choose("LABEL_AI_white.png");
    // Corner 2 is the bottom left. This label is 98 wide on the picture, so its height is 98 * 200
    // / 440, about 44.5, and its top lies near 1127.5.
    EXPECT_EQ(window->ai_watermark_rect().topLeft(), QPointF(28, 1200 - 28 - 98 * 200.0 / 440));
}

TEST_F(WatermarkTest, save_image_carries_the_chosen_label_and_a_load_clears_it)
{
    choose("LABEL_AI GENERATED_white.png");
    // The request renders stay clean; Save Image burns the label in.
    tl::image_unified<tl::image_crossbreed> const clean = window->generate_full_image(false, QRect(), false);
    tl::image_unified<tl::image_crossbreed> const marked = window->generate_full_image(false, QRect(), true);
    EXPECT_EQ(clean.pixel(1324, 1151), photo_colour.rgb());
    EXPECT_EQ(marked.pixel(1324, 1151), qRgb(255, 255, 255));
    // This point is 20 pixels left of the label's edge, so the label must not spill over its
    // rectangle.
    EXPECT_EQ(marked.pixel(1300, 1151), photo_colour.rgb());

    window->save_image();
    QString saved;
    // The folder also holds the source, photo.png; the saved copy is the other file whose name
    // starts with "photo".
    for (QString const& name : QDir(folder()).entryList(QDir::Files))
        if (name != "photo.png" && name.startsWith("photo"))
            saved = dir.filePath(name);
    ASSERT_FALSE(saved.isEmpty()) << QDir(folder()).entryList().join(", ").toStdString();
    QImage const file(saved);
    ASSERT_EQ(file.size(), QSize(1600, 1200));
    EXPECT_EQ(file.pixel(1324, 1151), qRgb(255, 255, 255));
    EXPECT_EQ(file.pixel(800, 600), photo_colour.rgb());

    // Opening an image (here the saved one, as the folder watcher does) starts without a label.
    window->do_load_image(saved);
    EXPECT_TRUE(window->ai_watermark_image.isNull());
    EXPECT_TRUE(window->ai_watermark_path.isEmpty());
    EXPECT_EQ(window->ai_watermark_combobox->text, "None");
    // White although no label is chosen: it is now part of the saved file's own pixels.
    EXPECT_EQ(window->generate_full_image(false, QRect(), true).pixel(1324, 1151), qRgb(255, 255, 255));
    window->do_load_image(source);
    // The untouched source renders without a label even when labels are asked for, which shows
    // that the choice was really cleared.
    EXPECT_EQ(window->generate_full_image(false, QRect(), true).pixel(1324, 1151), photo_colour.rgb());
}

} // namespace main_window_watermark_test
