/*
 * Checks the main window as a plain object: its title and visibility, the service addresses it
 * settles on, its log command, and the events it accepts or turns into others. The windows here
 * are built on the stack and asked directly. The log is one instance shared by the whole process,
 * so tests that run a command call init first, and the command must come and go with the window.
 * Event forwarding is checked on a small counting widget instead.
 */
#include "main_window.h"
#include "service_roots.h"

#include "tl/app/application.h"
#include "tl/app/application_log.h"

#include <QApplication>
#include <QFileOpenEvent>

#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace main_window_test {

TEST(MainWindow, is_a_hidden_top_level_window_titled_with_the_display_name)
{
    tl::application_log::init(qApp);
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QGuiApplication::applicationDisplayName());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.parent());
}

TEST(MainWindow, services_meet_a_proxy_root_with_its_trailing_slash_at_one_slash)
{
    // The variable is set only while the window is built, yet the addresses still hold after it is
    // unset, so the root must be read during construction. Joining this root with "/vis/" would
    // give "/v1//vis/".
    qputenv(vireo::proxy_root_variable, "http://127.0.0.1:9/v1/");
    MainWindow window;
    qunsetenv(vireo::proxy_root_variable);
    EXPECT_EQ(window.visualizer_service.get_service_url(), "http://127.0.0.1:9/v1/vis/");
    EXPECT_EQ(window.proxy.get_service_url(), "http://127.0.0.1:9/v1/");
}

TEST(MainWindow, registers_its_log_command)
{
    tl::application_log::init(qApp);
    MainWindow window;
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    bool const ran = tl::application_log::instance()->run_command("toggle_create_expand_aspect_ratio");
    // The buffer goes back before the assertion, because a failed ASSERT returns at once and would
    // leave std::cout writing to a destroyed stream.
    std::cout.rdbuf(old);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(window.create_expand_aspect_ratio());
    EXPECT_EQ(out.str(), "#### Set via command: create_expand_aspect_ratio: 1 \n");
    // The name matches in capitals too, and a second run flips the setting back.
    tl::application_log::instance()->run_command("TOGGLE_create_expand_aspect_ratio");
    EXPECT_FALSE(window.create_expand_aspect_ratio());
}

TEST(MainWindow, command_goes_with_the_window)
{
    tl::application_log::init(qApp);
    {
        MainWindow first;
    }
    EXPECT_FALSE(tl::application_log::instance()->run_command("toggle_create_expand_aspect_ratio"));
    MainWindow second;
    ASSERT_TRUE(tl::application_log::instance()->run_command("toggle_create_expand_aspect_ratio"));
    EXPECT_TRUE(second.create_expand_aspect_ratio());
}

TEST(MainWindow, accepts_file_open_events)
{
    MainWindow window;
    QFileOpenEvent open(QStringLiteral("/tmp/picture.png"));
    EXPECT_TRUE(window.event(&open));
}

// A window whose answer differs from the application's.
struct answering_window : QWidget
{
    bool answer = true;
    int seen = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++seen;
            return answer;
        }
        return QWidget::event(e);
    }
};

TEST(ApplicationEvent, visible_window_answers_otherwise_application)
{
    answering_window window;
    QEvent e(QEvent::User);
    EXPECT_FALSE(tl::forward_application_event<answering_window>(nullptr, &e, false));
    EXPECT_FALSE(tl::forward_application_event(&window, &e, false)); // hidden
    EXPECT_EQ(window.seen, 0);
    window.show();
    EXPECT_TRUE(tl::forward_application_event(&window, &e, false));
    window.answer = false;
    // The fallback is true here, so a false result can only be the window's own answer.
    EXPECT_FALSE(tl::forward_application_event(&window, &e, true));
    EXPECT_EQ(window.seen, 2);
}

} // namespace main_window_test

namespace main_window_test {

// Records the mouse moves the window itself receives.
class MoveRecordingWindow : public MainWindow
{
public:
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        MainWindow::mouseMoveEvent(e);
    }
};

TEST(MainWindow, hover_move_becomes_a_mouse_move)
{
    tl::application_log::init(qApp);
    MoveRecordingWindow window;
    QHoverEvent hover(QEvent::HoverMove, QPointF(10, 10), QPointF(5, 5));
    window.event(&hover);
    // The count rises only through the virtual handler, so the hover was really delivered as a
    // move.
    EXPECT_EQ(window.moves, 1);
}

} // namespace main_window_test
