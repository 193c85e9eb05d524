/*
 * Drives the text tool from a click through typing to confirm or cancel, then looks at the pixels
 * of the markings layer. The fixture loads a picture and switches the tool on; a click in the
 * viewport sets text_anchor in image coordinates and opens text_bar. Confirming burns the box into
 * image_markings, and both confirming and cancelling hide the bar and put the anchor back to (-1,
 * -1). Expected box sizes come from the vireo label helpers, so they follow the font in use.
 */
#include "project_window_fixture.h"

#include "text_label.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/text_fields.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace main_window_text_labels_test {

// A 400 x 300 grey picture on screen, fitted, with the text tool on.
struct TextLabelTest : ProjectWindowTest
{
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(QColor(120, 120, 120));
        QString const path = dir.filePath("grey.png");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // picture.
        ASSERT_TRUE(image.save(path));
        window->do_load_image(path);
        ASSERT_EQ(window->image_current.width(), 400);
        QCoreApplication::processEvents();
        window->button_text_tool->setChecked(true);
        ASSERT_TRUE(window->button_text_tool->isChecked());
    }

    tl::graphics_view* view() const { return window->image_area->viewer->view; }
    QWidget* viewport() const { return view()->viewport(); }
    QPoint at_scene(QPointF scene) const { return view()->mapFromScene(scene); }

    void click(QPoint pos)
    {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // In a release event the button that went up is the cause but no longer counts as
            // held, hence left button with NoButton as the state.
            QMouseEvent e(type, pos, viewport()->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport(), &e);
        }
    }
    // The label box's width in image units, as the placing rule counts it.
    double box_width() const { return window->text_rect.width() / view()->transform().m11() + 15; }
    QRgb marking(int x, int y) const { return window->image_markings.pixel(x, y); }
};

TEST_F(TextLabelTest, click_type_confirm_burns_the_box_into_the_markings)
{
    QPointF const spot(100, 80);
    click(at_scene(spot));
    ASSERT_TRUE(window->text_bar->isVisible());
    // Mapping to the viewport rounds to whole pixels, so the anchor may differ slightly from the
    // spot asked for.
    EXPECT_NEAR(window->text_anchor.x(), 100, 1);
    EXPECT_NEAR(window->text_anchor.y(), 80, 1);
    EXPECT_EQ(QApplication::focusWidget(), window->text_edit);
    // Above the click, inside the view.
    EXPECT_LT(window->text_bar->geometry().bottom(), view()->mapFromScene(spot).y());

    // Letters that are window shortcuts go into the text.
    bool const hatching = window->button_hatching->isChecked();
    QTest::keyClicks(window->text_edit, "wad Hi");
    EXPECT_EQ(window->text_edit->toPlainText(), "wad Hi");
    EXPECT_EQ(window->button_hatching->isChecked(), hatching);

    // Taken before confirming, which resets the anchor. The cast cuts the fraction off: 99.6
    // becomes 99.
    QPoint const corner(int(window->text_anchor.x()), int(window->text_anchor.y()));
    window->button_text_confirm->click();
    ASSERT_EQ(window->image_markings.width(), 400);
    // The box: opaque white from the anchor; black text inside it; nothing beyond.
    QFont const font = vireo::text_label_font(QFont(), 0.02f, QSize(400, 300), 1.0);
    QRect const text = vireo::text_label_text_rect(font, "wad Hi", corner);
    EXPECT_EQ(marking(corner.x() + 1, corner.y() + 1), qRgba(255, 255, 255, 255));
    int dark = 0;
    // The glyphs sit 10 pixels in from the box's corner, so the scan shifts the text rectangle by
    // that margin. Counting dark opaque pixels avoids depending on exact glyph shapes.
    for (int y = text.top() + 10; y < text.bottom() + 10; ++y)
        for (int x = text.left() + 10; x < text.right() + 10; ++x)
            dark += qRed(marking(x, y)) < 60 && qAlpha(marking(x, y)) == 255;
    EXPECT_GT(dark, 30);
    // QRect::right() is the last column inside. For a text rectangle from x 100 and 60 wide it is
    // 159, so 178 must be white and 181 clear, which brackets a box with 10 pixels of margin on
    // both sides.
    EXPECT_EQ(marking(text.right() + 19, text.bottom() + 19), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(marking(text.right() + 22, text.bottom() + 22)), 0);
    EXPECT_EQ(qAlpha(marking(corner.x() - 2, corner.y() - 2)), 0);

    EXPECT_EQ(window->text_anchor, QPointF(-1, -1));
    EXPECT_FALSE(window->text_bar->isVisible());
    EXPECT_FALSE(window->button_text_tool->isChecked());
    EXPECT_TRUE(window->text_edit->toPlainText().isEmpty());
}

TEST_F(TextLabelTest, label_near_the_right_edge_grows_glued_to_it)
{
    click(at_scene(QPointF(398, 100)));
    QTest::keyClicks(window->text_edit, "ab");
    EXPECT_TRUE(window->text_pinned_right);
    // A box starting at 398 would pass the 400 edge, so the anchor moves left instead. With
    // text_rect 50 wide at scale 2, the box counts 50 / 2 + 15 = 40 units and the anchor lands at
    // 360.
    EXPECT_NEAR(window->text_anchor.x() + box_width(), 400, 1e-6);
    double const before = window->text_anchor.x();

    QTest::keyClicks(window->text_edit, "cdefgh");
    EXPECT_NEAR(window->text_anchor.x() + box_width(), 400, 1e-6);
    EXPECT_LT(window->text_anchor.x(), before);
    // The preview of the repaint keeps it there.
    viewport()->repaint();
    EXPECT_NEAR(window->text_anchor.x() + box_width(), 400, 1e-6);
}

TEST_F(TextLabelTest, empty_label_burns_a_white_box_of_the_margins)
{
    click(at_scene(QPointF(50, 50)));
    QPoint const corner(int(window->text_anchor.x()), int(window->text_anchor.y()));
    window->button_text_confirm->click();
    QFont const font = vireo::text_label_font(QFont(), 0.02f, QSize(400, 300), 1.0);
    QRect const text = vireo::text_label_text_rect(font, QString(), corner);
    EXPECT_EQ(marking(corner.x(), corner.y()), qRgba(255, 255, 255, 255));
    EXPECT_EQ(marking(corner.x() + text.width() + 19, corner.y() + text.height() + 19), qRgba(255, 255, 255, 255));
    // Row 5 is within the box's height, so only the column beyond the right edge can make this
    // pixel clear.
    EXPECT_EQ(qAlpha(marking(corner.x() + text.width() + 21, corner.y() + 5)), 0);
}

TEST_F(TextLabelTest, cancel_and_move)
{
    click(at_scene(QPointF(100, 100)));
    QTest::keyClicks(window->text_edit, "x");

    // Move: press on Move, the cursor travels, a release ends it.
    QPointF const anchor = window->text_anchor;
    QPoint const start = viewport()->mapToGlobal(at_scene(QPointF(150, 150)));
    QCursor::setPos(start);
    // Only pressed is emitted, so the drag stays open until the release sent to the viewport
    // below.
    emit window->button_text_move->pressed();
    ASSERT_TRUE(window->text_dragging);
    double const s = view()->transform().m11();
    // The drag is 40 by 20 image units, turned into screen pixels by the view's scale: at 1.5 that
    // is 60 by 30. Cutting off fractions is why the checks allow 1.5 units.
    QPoint const end = start + QPoint(int(40 * s), int(20 * s));
    QCursor::setPos(end);
    // Cursor and event agree on the end point, so the result is the same whichever of them the
    // window reads.
    QMouseEvent move(QEvent::MouseMove, viewport()->mapFromGlobal(end), end, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    EXPECT_NEAR(window->text_anchor.x(), anchor.x() + 40, 1.5);
    EXPECT_NEAR(window->text_anchor.y(), anchor.y() + 20, 1.5);
    QMouseEvent release(QEvent::MouseButtonRelease, viewport()->mapFromGlobal(end), end, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &release);
    EXPECT_FALSE(window->text_dragging);
    EXPECT_EQ(window->text_drag_offset, QPointF(0, 0));

    window->button_text_cancel->click();
    EXPECT_FALSE(window->text_bar->isVisible());
    EXPECT_FALSE(window->button_text_tool->isChecked());
    EXPECT_EQ(window->text_anchor, QPointF(-1, -1));
    window->update_image(QRect());
    EXPECT_EQ(qAlpha(marking(101, 101)), 0);

    // A label with no markings layer vanishes but still ends.
    window->button_text_tool->setChecked(true);
    click(at_scene(QPointF(100, 100)));
    window->image_markings = tl::image_unified<tl::image_crossbreed>();
    window->button_text_confirm->click();
    EXPECT_FALSE(window->text_bar->isVisible());
    EXPECT_EQ(window->text_anchor, QPointF(-1, -1));
}

} // namespace main_window_text_labels_test
