/*
 * Checks three small widget helpers without a real pointer or a visible window. Mouse and leave
 * events are built by hand and sent straight to the resize handle, whose effect is read from the
 * panel's minimum height and the application's override cursor. The event filter is tested by its
 * return value, and the histogram by painting it into an image and probing pixels.
 */
#include "tl/widgets/histogram.h"
#include "tl/widgets/lambda_event_filter.h"
#include "tl/widgets/widget_resize_handle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace widget_resize_handle_test {

// The button argument is the one that changed and buttons are those held down, so a move during a
// drag passes NoButton with LeftButton held.
void send_mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags the handle of a 100-pixel panel by dy; returns the panel's minimum height.
int drag(int dy)
{
    QWidget panel;
    panel.resize(200, 100);
    widget_resize_handle handle(&panel, nullptr);
    send_mouse(&handle, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    send_mouse(&handle, QEvent::MouseMove, {5, 5 + dy}, Qt::NoButton, Qt::LeftButton);
    return panel.minimumHeight();
}

TEST(widget_resize_handle, clamps_the_height)
{
    // For a panel of 100 the result is 100 + dy, held between 95 and 310: dy 300 gives 310 and not
    // 400, -5 just meets the lower limit, and -4 gives 96.
    EXPECT_EQ(drag(300), 310);
    EXPECT_EQ(drag(-50), 95);
    EXPECT_EQ(drag(-5), 95);
    EXPECT_EQ(drag(-4), 96);
    EXPECT_EQ(drag(40), 140);
}

TEST(widget_resize_handle, companion_signal_and_cursor)
{
    QWidget panel;
    panel.resize(200, 100);
    QWidget content(&panel);
    widget_resize_handle handle(&panel, &content);
    EXPECT_EQ(handle.height(), 10);
    QSignalSpy changed(&handle, &widget_resize_handle::heightChanged);

    send_mouse(&handle, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    // Moving from y 5 to y 25 adds 20 to the panel. The companion gets the panel's height less the
    // 10 pixels of the handle, so 110.
    send_mouse(&handle, QEvent::MouseMove, {5, 25}, Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeVerCursor);
    EXPECT_EQ(panel.minimumHeight(), 120);
    EXPECT_EQ(content.minimumHeight(), 110);

    // Released over the handle: the cursor stays until the pointer leaves.
    send_mouse(&handle, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    // Press, move and release together give one signal, which carries the panel's height.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), panel.height());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&handle, &leave);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Disabled: moves change nothing, not even the cursor.
    handle.resize_disabled = true;
    send_mouse(&handle, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Without a panel, press and release must do nothing and emit nothing.
    widget_resize_handle orphan(nullptr, nullptr);
    QSignalSpy none(&orphan, &widget_resize_handle::heightChanged);
    send_mouse(&orphan, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    send_mouse(&orphan, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(none.count(), 0);
}

TEST(lambda_event_filter, decides_by_its_function)
{
    QWidget w;
    int seen = 0;
    bool swallow = false;
    // The widget is the filter's parent and deletes it.
    auto* filter = new lambda_event_filter(&w, [&](QObject*, QEvent* e) {
        if (e->type() != QEvent::User)
            return false;
        ++seen;
        return swallow;
    });
    w.installEventFilter(filter);
    QEvent e(QEvent::User);
    e.setAccepted(false);
    QApplication::sendEvent(&w, &e);
    EXPECT_EQ(seen, 1);
    swallow = true;
    QEvent again(QEvent::User);
    // Called directly, because the return value is what counts: true stops the event before it
    // reaches the widget.
    EXPECT_TRUE(filter->eventFilter(&w, &again));
}

TEST(histogram, frame_and_guides)
{
    tl::histogram h;
    h.resize(271, 105);
    QRect given;
    h.paint_content = [&](QPainter&, QRect r) { given = r; };
    QImage shot = h.grab().toImage();
    // The corners are inclusive, so the content is 256 columns (5 to 260) by 100 rows (0 to 99).
    // That puts the centre guide at 5 + 128 = 133 and the middle line at 50.
    EXPECT_EQ(given, QRect(QPoint(5, 0), QPoint(260, 99)));
    EXPECT_EQ(QColor(shot.pixel(50, 20)), QColor(36, 36, 36));
    EXPECT_NE(QColor(shot.pixel(50, 50)), QColor(36, 36, 36)) << "the middle line at y 50";
    EXPECT_NE(QColor(shot.pixel(133, 20)), QColor(36, 36, 36)) << "the centre guide at x 133";
}

} // namespace widget_resize_handle_test
