/*
 * Exercises a guided tour: tips pinned to target widgets and shown one at a time by step number.
 * tour_fixture builds a window, one target and a number of picture tips, and records each step the
 * tour reports. The tests drive the tour through set_step or by clicking the tips' own buttons,
 * then read current_step, visibility, geometry and the callbacks. The last two tests work on text
 * tips, comparing the pure layout function with the image drawn from it and the tip built from the
 * same numbers.
 */
#include "tl/widgets/guided_tour.h"
#include "wait_until.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace guided_tour_test {

// A window with a target and a tour of tips made from plain images.
struct tour_fixture
{
    // The default member initialisers have run by now, so target is already a child of window and
    // tour already points at it.
    explicit tour_fixture(int tips)
    {
        window.resize(800, 600);
        target->setGeometry(100, 200, 120, 40);
        QImage picture(80, 60, QImage::Format_ARGB32);
        picture.fill(Qt::gray);
        // Every tip gets the same anchors: (0.5, 2) is a point on the target in units of its size,
        // (0, 1) the tip's own bottom-left corner. TipSitsOnTheTargetsAnchor works out its numbers
        // from these.
        for (int i = 0; i < tips; ++i)
            tour.add(target, QPointF(0.5, 2), QPointF(0, 1), picture, false);
        // Keeps the step numbers in the order they arrive; the end of a tour arrives as -1.
        tour.on_step_changed = [this](int step) { reported.push_back(step); };
        window.show();
    }

    // Which buttons the current tip shows: "X", "Previous Tip", "Next Tip".
    std::vector<QString> shown_buttons(int step) const
    {
        // isVisibleTo asks whether a button would show if its tip did, so the answer does not
        // depend on the window itself being on screen. The result keeps the order close, previous,
        // next.
        std::vector<QString> names;
        for (auto* button : {tour.steps[step]->close_button, tour.steps[step]->previous_button,
                 tour.steps[step]->next_button})
            if (button->isVisibleTo(tour.steps[step]))
                names.push_back(button->text());
        return names;
    }

    // Declaration order matters: target and tour are built from window's address, and on
    // destruction the tour goes before the window and the tips' target.
    QWidget window;
    QWidget* target = new QWidget(&window);
    tl::guided_tour tour{&window};
    std::vector<int> reported;
};

TEST(GuidedTour, StepsShowTheButtonsThatLeadSomewhere)
{
    tour_fixture f(3);
    for (auto& tip : f.tour.steps)
        EXPECT_FALSE(tip->isVisible());

    f.tour.set_step(0);
    EXPECT_TRUE(f.tour.steps[0]->isVisible());
    EXPECT_EQ(f.shown_buttons(0), (std::vector<QString>{"X", "Next Tip"}));
    // Going on from a tip hides it, and the middle tip then offers both directions.
    QTest::mouseClick(f.tour.steps[0]->next_button, Qt::LeftButton);
    EXPECT_FALSE(f.tour.steps[0]->isVisible());
    EXPECT_EQ(f.shown_buttons(1), (std::vector<QString>{"X", "Previous Tip", "Next Tip"}));
    f.tour.set_step(2);
    EXPECT_EQ(f.shown_buttons(2), (std::vector<QString>{"X", "Previous Tip"}));
    QTest::mouseClick(f.tour.steps[2]->previous_button, Qt::LeftButton);
    EXPECT_EQ(f.tour.current_step, 1);

    // There are tips 0 to 2, so step 3 lies past the end: it hides the shown tip and ends the tour
    // with -1.
    f.tour.set_step(3);
    EXPECT_FALSE(f.tour.steps[1]->isVisible());
    EXPECT_EQ(f.tour.current_step, -1);
    // One report for each change, whether it came from set_step or from a click: 0, next to 1, set
    // to 2, back to 1, then the end.
    EXPECT_EQ(f.reported, (std::vector<int>{0, 1, 2, 1, -1}));

    // A lone tip is first and last at once, so neither direction button shows.
    tour_fixture single(1);
    single.tour.set_step(0);
    EXPECT_EQ(single.shown_buttons(0), (std::vector<QString>{"X"}));
}

TEST(GuidedTour, TipSitsOnTheTargetsAnchor)
{
    tour_fixture f(1);
    f.tour.set_step(0);
    tl::guided_tour_widget& tip = *f.tour.steps[0];
    int moved = 0;
    // The hook is set after set_step and still has to count one move, so the placement it sees
    // happens during the wait that follows and not inside set_step.
    tip.on_moved = [&](tl::guided_tour_widget&) { ++moved; };
    EXPECT_EVENTUALLY((moved) == (1), 2000);
    // Bottom-left corner half-way along the target, one target height below it.
    EXPECT_EQ(tip.geometry().left(), 100 + 60);
    EXPECT_EQ(tip.geometry().top() + tip.height(), 200 + 80);
    ASSERT_NE(tip.image_label, nullptr);
    // The 80 x 60 picture is shown at half size, two picture pixels to each widget pixel.
    EXPECT_EQ(tip.image_label->size(), QSize(40, 30));
}

TEST(GuidedTour, TipsThatWouldRunOverAnEdgeStayInsideTheWindow)
{
    // Targets near each edge, tips anchored so that they would stick out.
    struct Case
    {
        QRect target;
        QPointF target_anchor, own_anchor;
        QPoint top_left; // expected, in a window of 800 x 600 with 80 x 60 tips
    };
    // The wished top-left is target position + target size * target_anchor - tip size *
    // own_anchor, then pushed inside the window. First row: x = 10 + 0 - 80 = -70 becomes 0, y =
    // 200 + 0.1 * 20 = 202. Second row: x = 770 + 20 = 790 becomes 800 - 80 = 720.
    const Case cases[] = {
        {{10, 200, 40, 20}, {0, 0.1}, {1.0, 0}, {0, 202}},     // left of a target at the left edge
        {{770, 300, 20, 20}, {1.0, 1.0}, {0, 0}, {720, 320}},  // right of a target at the right edge
        {{300, 5, 40, 20}, {0.5, 0}, {0, 1.0}, {320, 0}},      // above a target at the top
        {{300, 590, 40, 10}, {0.5, 2.0}, {0, 0}, {320, 540}},  // below a target at the bottom
        {{300, 300, 40, 20}, {0, 0}, {1.0, 0}, {220, 300}},    // inside: placed on its anchor
    };
    QImage picture(160, 72, QImage::Format_ARGB32); // 80 x 36 shown, plus the 40-px button row
    picture.fill(Qt::gray);
    for (const Case& c : cases) {
        QWidget window;
        window.resize(800, 600);
        auto* target = new QWidget(&window);
        target->setGeometry(c.target);
        tl::guided_tour tour(&window);
        tl::guided_tour_widget* tip = tour.add(target, c.target_anchor, c.own_anchor, picture, false);
        // Overrides the size that picture and button row would give (80 x 76), because the
        // expected positions are worked out for 80 x 60.
        tip->setFixedSize(80, 60);
        window.show();
        tour.set_step(0);
        // Places the tip at once, so the position can be compared without waiting for the event
        // loop.
        tour.update_widgets();
        EXPECT_EQ(tip->pos(), c.top_left) << c.target.x() << "," << c.target.y();
        EXPECT_TRUE(window.rect().contains(tip->geometry())) << c.target.x() << "," << c.target.y();
    }
}

TEST(GuidedTour, CloseButtonEndsTheTourThenReportsTheClose)
{
    tour_fixture f(2);
    std::vector<int> order;
    // Encodes the step that on_close sees: 99 means current_step was already -1, while 101 would
    // mean the close was reported before the tour had ended.
    f.tour.on_close = [&] { order.push_back(100 + f.tour.current_step); };
    // Replaces the fixture's recorder, so both callbacks write to one list and their order can be
    // compared.
    f.tour.on_step_changed = [&](int step) { order.push_back(step); };
    f.tour.set_step(1);
    QTest::mouseClick(f.tour.steps[1]->close_button, Qt::LeftButton);
    EXPECT_FALSE(f.tour.steps[1]->isVisible());
    EXPECT_EQ(order, (std::vector<int>{1, -1, 99}));
}

TEST(GuidedTour, DestroyedTipsAndTargetsArePassedOver)
{
    tour_fixture f(3);
    auto* other = new QWidget(&f.window);
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // Becomes step 3, the one tip here that does not hang on f.target.
    f.tour.add(other, QPointF(0, 0), QPointF(0, 0), picture, false);
    int started = 0;
    f.tour.steps[3]->on_start([&](tl::guided_tour_widget&) { ++started; });

    // The deleted tip keeps its place in steps, so the later tips keep their numbers: next from 0
    // lands on 2, and previous from 2 lands on 0.
    delete f.tour.steps[1];
    f.tour.set_step(0);
    QTest::mouseClick(f.tour.steps[0]->next_button, Qt::LeftButton);
    EXPECT_EQ(f.tour.current_step, 2);
    QTest::mouseClick(f.tour.steps[2]->previous_button, Qt::LeftButton);
    EXPECT_EQ(f.tour.current_step, 0);
    // Asking directly for the deleted step moves forward to the next usable one.
    f.tour.set_step(1);
    EXPECT_EQ(f.tour.current_step, 2);

    // Without its target the last tip is skipped and the tour ends.
    delete other;
    f.tour.set_step(3);
    EXPECT_EQ(f.tour.current_step, -1);
    // The skipped tip's start function must not run, although its step was asked for.
    EXPECT_EQ(started, 0);
    // With no current step there is nothing to place, and the call must cope with that.
    f.tour.update_widgets();

    // A target gone while its tip is shown: the tip stays put, the next step still works.
    f.tour.set_step(2);
    // Qt takes a deleted child out of its parent, so the window will not delete it again. f.target
    // dangles from here on and must not be used.
    delete f.target;
    f.tour.update_widgets();
    QTest::mouseClick(f.tour.steps[2]->next_button, Qt::LeftButton);
    EXPECT_EQ(f.tour.current_step, -1);
}

TEST(GuidedTour, TipWithoutPictureHoldsOnlyItsButtons)
{
    tour_fixture f(0);
    auto* tip = f.tour.add(f.target, QPointF(), QPointF(), 1.0f, QStringLiteral(":/no/such/picture.png"));
    EXPECT_EQ(tip->image_label, nullptr);
    // The picture cannot be loaded, so no label is made and the button row, 40 pixels high, is the
    // single layout item.
    EXPECT_EQ(tip->layout->count(), 1);
    EXPECT_EQ(tip->height(), 40);
}

TEST(GuidedTour, TextTipArrowsMirrorAboutTheTextBox)
{
    const QString text = "Pick a model\nhere";
    // The box's corner is the text offset plus 10 each way: (0, 0) gives (10, 10), and (100, 300)
    // below gives (110, 310).
    const auto plain = tl::layout_guided_tour_text_tip(text, false, false, 0, 0, {5, 95}, {95, 5}, {}, {50, 50});
    EXPECT_EQ(plain.text_box.topLeft(), QPoint(10, 10));
    EXPECT_EQ(plain.from, QPoint(5, 95));
    EXPECT_EQ(plain.to, QPoint(95, 5));
    EXPECT_FALSE(plain.second); // second_from (0, 0): one arrow only

    const auto mirrored =
        tl::layout_guided_tour_text_tip(text, false, true, 100, 300, {5, 95}, {95, 5}, {10, 10}, {60, 400});
    // Mirrored x values count back from the box's right edge, and the two ends of an arrow also
    // trade x values while keeping their own y: from.x = t - to.x = t - 95, to.x = t - from.x = t
    // - 5.
    const int t = mirrored.text_box.right();
    EXPECT_EQ(mirrored.text_box.topLeft(), QPoint(110, 310));
    EXPECT_EQ(mirrored.from, QPoint(t - 95, 95));
    EXPECT_EQ(mirrored.to, QPoint(t - 5, 5));
    ASSERT_TRUE(mirrored.second);
    EXPECT_EQ(mirrored.second_from, QPoint(t - 60, 10));
    EXPECT_EQ(mirrored.second_to, QPoint(t - 10, 400));
    // An arrow may run up or to the left, which gives a rectangle of negative size; normalized()
    // puts its corners in order before the union.
    const QRect all = mirrored.text_box.united(QRect(mirrored.from, mirrored.to).normalized())
                          .united(QRect(mirrored.second_from, mirrored.second_to).normalized());
    // The canvas starts at (0, 0) and not at the union's corner, so it is 20 past the rightmost
    // and lowest coordinates.
    EXPECT_EQ(mirrored.canvas, QSize(all.right() + 20, all.bottom() + 20));
}

TEST(GuidedTour, TextTipIsTranslucentBoxWithWhiteArrowAtHalfSize)
{
    tour_fixture f(0);
    // A vertical shaft at x = 20, well left of the box that starts at x = 210, so the pixels read
    // below belong to one or the other.
    const QPoint from(20, 600), to(20, 420);
    const auto l = tl::layout_guided_tour_text_tip("Tip", false, false, 200, 0, from, to, {}, {});
    const QImage image = tl::draw_guided_tour_text_tip("Tip", false, false, 200, 0, from, to, {}, {});
    // The pixel reads below use layout coordinates, which are valid only if the image has the
    // layout's size. pixelColor counts image pixels, so the ratio of 2 does not change them.
    ASSERT_EQ(image.size(), l.canvas);
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // Inside the box's left margin: the box colour.
    const QColor box = image.pixelColor(l.text_box.left() - 5, l.text_box.center().y());
    EXPECT_EQ(box.alpha(), 172);
    // No channel can be negative, so a sum of 0 means pure black.
    EXPECT_EQ(box.red() + box.green() + box.blue(), 0);
    // On the shaft: white; beside it, the dark halo; far away: nothing.
    EXPECT_EQ(image.pixelColor(20, 520), QColor(Qt::white));
    const QColor halo = image.pixelColor(27, 520);
    EXPECT_GT(halo.alpha(), 0);
    EXPECT_EQ(halo.red() + halo.green() + halo.blue(), 0);
    EXPECT_EQ(image.pixelColor(120, 560).alpha(), 0);

    // The first flag is true here but false in the layout above; the label size must match all the
    // same, and the flag shows in the right alignment of the first layout item.
    auto* tip = f.tour.add(f.target, QPointF(), QPointF(), "Tip", true, false, 200, 0, from, to);
    ASSERT_NE(tip->image_label, nullptr);
    EXPECT_EQ(tip->image_label->size(), QSize(qRound(l.canvas.width() * 0.5), qRound(l.canvas.height() * 0.5)));
    EXPECT_TRUE(tip->layout->itemAt(0)->alignment() & Qt::AlignRight);
}

} // namespace guided_tour_test
