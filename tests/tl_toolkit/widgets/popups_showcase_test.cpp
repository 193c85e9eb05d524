// The pop-ups as real windows, for a look under a virtual X display:
//   screenshot out.png 4 1920x1080 -- env VIREO_SHOWCASE_MS=8000 tl_toolkit_tests
//       --gtest_also_run_disabled_tests --gtest_filter=popups_showcase.*
// (or run them on any X display to check the placement on a real screen).
// Off by default; it needs a window system that places windows.
#include "tl/widgets/button_combobox.h"
#include "wait_until.h"
#include "tl/widgets/guided_tour.h"
#include "tl/widgets/native_button_combobox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

TEST(popups_showcase, DISABLED_panel_at_the_screen_edge_and_a_tour_tip)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.setWindowTitle("Pop-ups");
    window.setGeometry(screen.right() - 300, 200, 290, 400);
    auto* combo = new tl::button_combobox("Aspect ratio", 200, 100, &window, &window);
    combo->setGeometry(10, 20, 270, 30);
    combo->add_text("Choose a ratio");
    for (const char* name : {"1:1", "16:9", "9:16", "A ratio name so long that the panel is wider than the room left on the screen"})
        combo->add_button(name, std::function<void()>());
    tl::guided_tour tour(&window);
    tour.add(combo, QPointF(0, 1), QPointF(0, 0), "The panel\nstays on\nthe screen", false, false, 0, 330,
        QPoint(40, 320), QPoint(40, 10), QPoint(), QPoint());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    combo->showPopup();
    tour.set_step(0);
    ASSERT_TRUE(combo->popup->isVisible());
    // The wide panel is pulled left so that it ends one pixel inside the screen.
    EXPECT_EVENTUALLY((combo->popup->frameGeometry().right()) == (screen.right() - 1), 5000);
    QTest::qWait(qEnvironmentVariableIntValue("VIREO_SHOWCASE_MS"));
}

TEST(popups_showcase, DISABLED_native_popup_height_follows_the_screen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.setGeometry(100, 100, 300, 100);
    auto* combo = new tl::native_button_combobox("Model", &window);
    combo->setGeometry(10, 10, 200, 30);
    for (int i = 0; i < 40; ++i)
        combo->add_button(QStringLiteral("Model %1").arg(i), std::function<void()>());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    combo->showPopup();
    QWidget* popup = combo->view->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EVENTUALLY((popup->height()) == (std::min(screen.height() / 3, 600)), 5000);
    QTest::qWait(qEnvironmentVariableIntValue("VIREO_SHOWCASE_MS"));
}
