// Writes <build>/main_window_sheet.png: the first-start window with a picture
// loaded, once as it opens and once with the right side bar scrolled to its
// end (the colour panel), for a person to review the look.
#include "main_window.h"
#include "wait_until.h"

#include "scrollarea_with_events.h"

#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace main_window_sheet_test {

TEST(MainWindowSheet, window_as_it_opens_and_with_the_side_bar_scrolled)
{
    QSettings().clear();
    QSettings().setValue("start_tour", false);
    QTemporaryDir dir;
    QImage picture(600, 400, QImage::Format_ARGB32);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, 600, 400);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(240, 200, 60));
    p.fillRect(picture.rect(), gradient);
    p.end();
    QString const path = dir.filePath("picture.png");
    ASSERT_TRUE(picture.save(path));

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EVENTUALLY(window.display_ready, 3000);
    QImage const opening = window.grab().toImage();
    window.load_image(path);
    window.sidebar_right->verticalScrollBar()->setValue(window.sidebar_right->verticalScrollBar()->maximum());
    // The display follows the new view on the next turn.
    EXPECT_EVENTUALLY((window.image_area->image_modified.size()) == (window.image_area->viewer->view->viewport()->size()), 5000);
    QCoreApplication::processEvents();
    QImage const scrolled = window.grab().toImage();

    QImage sheet(opening.width() + scrolled.width() + 30, std::max(opening.height(), scrolled.height()) + 20,
                 QImage::Format_ARGB32);
    sheet.fill(QColor(20, 20, 20));
    QPainter s(&sheet);
    s.drawImage(10, 10, opening);
    s.drawImage(opening.width() + 20, 10, scrolled);
    s.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(VIREO_BINARY_DIR "/main_window_sheet.png")));
}

} // namespace main_window_sheet_test
