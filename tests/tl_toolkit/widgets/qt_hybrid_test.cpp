/*
 * Checks placement rules, child layout and event handlers of a hybrid widget. The placement test
 * calls compute() with a parent size and compares rectangles, so it needs no widget. The other
 * tests build a hybrid that is never shown and call grab() to force a paint, which lays out the
 * children and runs the paint handlers. Mouse events go in through QTest or sendEvent, and the
 * handlers append to a shared list whose order is then compared.
 */
#include "tl/widgets/qt_hybrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qt_hybrid_test {

using rule = tl::qt_hybrid::rule;

TEST(QtHybrid, RulesPlaceByRelativeAndAbsoluteTerms)
{
    auto sized = [](float w_f, int min_w, int max_w, float max_w_f) {
        rule r;
        r.size_w_f = w_f;
        r.min_w = min_w;
        r.max_w = max_w;
        r.max_w_f = max_w_f;
        r.size_h = 10;
        return r;
    };
    // The anchor is a fraction of the widget's own size, added to its position. With anchor_y -1
    // and height 20, the top lies at 100 - 20 = 80. The odd width 41 puts the centred case between
    // two pixels: 10 + 0.5 * 300 - 20.5 = 139.5, expected as 140.
    auto anchored = [](int x, float x_f, float anchor) {
        rule r;
        r.pos_x = x;
        r.pos_x_f = x_f;
        r.size_w = 41;
        r.size_h = 20;
        r.anchor_x = anchor;
        r.anchor_y = -1;
        r.pos_y = 100;
        return r;
    };
    struct row
    {
        const char* name;
        rule r;
        QRect expected; // for a 300 x 200 parent
    };
    // The limits apply in order: 0.5 * 300 = 150 is raised to the minimum 200, then cut to the
    // maximum 100, so the maximum wins when the two conflict. A relative maximum of 0.25 cuts 300
    // to 75.
    const std::vector<row> rows = {
        {"half width", sized(0.5f, 0, 0, 0), QRect(0, 0, 150, 10)},
        {"minimum raises", sized(0.5f, 200, 0, 0), QRect(0, 0, 200, 10)},
        {"maximum after minimum", sized(0.5f, 200, 100, 0), QRect(0, 0, 100, 10)},
        {"relative maximum", sized(1.0f, 0, 0, 0.25f), QRect(0, 0, 75, 10)},
        {"both maximum parts 0: none", sized(2.0f, 0, 0, 0), QRect(0, 0, 600, 10)},
        {"centred on its position", anchored(10, 0.5f, -0.5f), QRect(140, 80, 41, 20)},
        {"right edge at its position", anchored(0, 1.0f, -1.0f), QRect(259, 80, 41, 20)},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.r.compute(300, 200), r.expected) << r.name;
}

TEST(QtHybrid, PaintLaysOutChildrenWithFixedSizes)
{
    tl::qt_hybrid hybrid;
    hybrid.resize(300, 200);
    rule r;
    r.size_w_f = 0.5f;
    r.size_h_f = 0.25f;
    r.pos_x = 7;
    auto* child = new QWidget;
    hybrid.add_child(child, r);
    // Painting is what places the child, so its geometry may only be checked after this. The size
    // comes from the parent: 0.5 * 300 = 150 and 0.25 * 200 = 50.
    hybrid.grab();
    EXPECT_EQ(child->parentWidget(), &hybrid);
    EXPECT_EQ(child->geometry(), QRect(7, 0, 150, 50));
    EXPECT_EQ(child->minimumSize(), QSize(150, 50));
    EXPECT_EQ(child->maximumSize(), QSize(150, 50));

    // A child deleted by its owner is skipped.
    delete child;
    // No expectation follows; the check is that this paint gets through with the child gone.
    hybrid.grab();
}

TEST(QtHybrid, HandlerChainsRunInKeyOrderUntilOneStops)
{
    tl::qt_hybrid hybrid;
    hybrid.resize(50, 50);
    std::vector<std::string> calls;
    tl::qt_hybrid::mouse_handler stopper;
    stopper.with_stop = [&](QMouseEvent* e, bool& stop) {
        calls.push_back("stop at " + std::to_string(e->pos().x()));
        stop = true;
    };
    tl::qt_hybrid::mouse_handler plain;
    plain.plain = [&](QMouseEvent*) { calls.push_back("plain"); };
    // When a handler has both forms set, plain runs and bare is passed over, so this text must not
    // appear in the list.
    plain.bare = [&] { calls.push_back("bare not chosen"); };
    tl::qt_hybrid::mouse_handler bare;
    bare.bare = [&] { calls.push_back("bare"); };

    // Inserted out of order on purpose: the keys decide, giving 0, 1, 2. The stop at key 2 keeps
    // the handler at key 3 from running, so "bare" appears once.
    hybrid.press_handlers.emplace(2, stopper);
    hybrid.press_handlers.emplace(0, plain);
    hybrid.press_handlers.emplace(1, bare);
    hybrid.press_handlers.emplace(3, bare);
    QTest::mousePress(&hybrid, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "bare", "stop at 5"}));

    calls.clear();
    hybrid.release_handlers.emplace(0, bare);
    hybrid.move_handlers.emplace(0, plain);
    QTest::mouseRelease(&hybrid, Qt::LeftButton, {}, QPoint(5, 6));
    // Qt delivers a move with no button held only to a widget that has mouse tracking on.
    hybrid.setMouseTracking(true);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&hybrid, &move);
    EXPECT_EQ(calls, (std::vector<std::string>{"bare", "plain"}));

    int painted = 0;
    tl::qt_hybrid::paint_handler paint;
    paint.plain = [&](QPainter& p) {
        EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
        ++painted;
    };
    // Two handlers under the same key are both kept and both run, so a single paint counts 2.
    hybrid.paint_handlers.emplace(0, paint);
    hybrid.paint_handlers.emplace(0, paint);
    hybrid.grab();
    EXPECT_EQ(painted, 2);
}

} // namespace qt_hybrid_test
