#include "main_window.h"
#include "wait_until.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace main_window_start_picture_test {

// Runs a function at the first paint of a window itself.
class at_first_paint : public QObject
{
public:
    at_first_paint(QWidget* window, std::function<void()> run) : window(window), run(std::move(run))
    {
        window->installEventFilter(this);
    }
    ~at_first_paint() override { window->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window && event->type() == QEvent::Paint && run)
            std::exchange(run, nullptr)();
        return false;
    }

private:
    QWidget* window;
    std::function<void()> run;
};

// A picture given to open at start is decoded after the window has drawn
// its first frame, so that a large one does not keep the window unpainted;
// it shows in the view as soon as it is decoded.
TEST(MainWindowStartPicture, the_window_draws_itself_before_the_given_picture_is_decoded)
{
    QSettings().clear();
    QSettings().setValue("start_tour", false);
    QTemporaryDir folder;
    QString const given = QDir(folder.path()).filePath("IMG_0001.png");
    QColor const colour(0, 140, 150);
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(given));

    MainWindow::start_arguments = [&] { return QStringList{given}; };
    MainWindow window;
    MainWindow::start_arguments = nullptr;
    window.newcomer_timer.stop();

    struct
    {
        bool painted = false;
        bool exposed = false;
        QString path;
        int width = -1;
        int page = -1;
    } at_first_frame;
    at_first_paint const watch(&window, [&] {
        at_first_frame.painted = true;
        at_first_frame.exposed = window.windowHandle() && window.windowHandle()->isExposed();
        at_first_frame.path = window.image_current_path;
        at_first_frame.width = window.image_current.width();
        at_first_frame.page = window.view_stack->currentIndex();
    });
    window.resize(1300, 850);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EVENTUALLY(window.image_current.width() == 3000, 10000);

    ASSERT_TRUE(at_first_frame.painted);
    EXPECT_TRUE(at_first_frame.exposed);
    // Nothing of the picture was asked for when the window drew itself...
    EXPECT_TRUE(at_first_frame.path.isEmpty()) << qPrintable(at_first_frame.path);
    EXPECT_LE(at_first_frame.width, 0);
    // ... and the page it will show on was there, not the Quick Start page.
    EXPECT_EQ(at_first_frame.page, 0);

    // Then it is the window's picture, shown in the view.
    EXPECT_EQ(window.image_current_path, given);
    EXPECT_EQ(window.view_stack->currentIndex(), 0);
    tl::graphics_view* const view = window.image_area->viewer->view;
    auto const centre_shown = [&] {
        QImage const& shown = view->overlay_image;
        QPoint const c = view->viewport()->rect().center();
        return !shown.isNull() && shown.rect().contains(c) && QColor(shown.pixel(c)) == colour;
    };
    EXPECT_EVENTUALLY(centre_shown(), 5000);
    QSettings().clear();
}

} // namespace main_window_start_picture_test
