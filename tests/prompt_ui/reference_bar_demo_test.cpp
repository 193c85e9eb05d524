// The left side bar's reference strip as a person sees it: two slots, the first
// holding a picture, the second greyed because the model takes one picture.
// Offscreen it is grabbed into the build folder; with VIREO_DEMO_SECONDS set it
// stays on screen that long (for a screenshot under Xvfb).

#include "reference_test_support.h"
#include "widget_reference.h"

#include <QDir>
#include <QEventLoop>
#include <QLinearGradient>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace reference_bar_demo_test {

QImage landscape()
{
    QImage image(640, 420, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(36, 104, 150));
    sky.setColorAt(1, QColor(230, 170, 100));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 230, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(460, 150), 55, 55);
    p.setBrush(QColor(40, 70, 60));
    p.drawPolygon(QPolygonF({{0, 420}, {0, 300}, {180, 190}, {330, 290}, {470, 230}, {640, 320}, {640, 420}}));
    return image;
}

TEST(ReferenceBarDemo, SideBarWithOneLoadedAndOneGreyedSlot)
{
    reference_test::host host;
    QScrollArea side;
    side.setObjectName("scrollarea_widget");
    side.setStyleSheet("#scrollarea_widget{background-color:rgb(40,40,40);border:none;}");
    side.setFixedWidth(220);
    side.setWidgetResizable(true);
    side.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName("scrollarea_widget");
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(35);
    auto* bar = new ref_image_bar;
    layout->addWidget(bar);
    side.setWidget(content);

    host.bar = bar;
    bar->setHost(&host);
    bar->setWidgetCount(2);
    bar->setCurrentModelLimit(1);
    tl::image_unified<tl::image_crossbreed> image(landscape());
    bar->widgetAt(0)->loadImageInternal(image, true);
    QCoreApplication::processEvents();

    side.resize(220, 560);
    side.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->widgetAt(0)->isActiveAndEnabled());
    EXPECT_TRUE(bar->widgetAt(1)->isForceDrawDisabled());
    EXPECT_EQ(bar->widgetAt(0)->height(), 35 + 170 * 420 / 640);

    const QByteArray seconds = qgetenv("VIREO_DEMO_SECONDS");
    if (!seconds.isEmpty()) {
        side.move(40, 40);
        QEventLoop loop;
        QTimer::singleShot(seconds.toInt() * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    const QString out = QDir(VIREO_BINARY_DIR).filePath("reference_bar.png");
    EXPECT_TRUE(side.grab().save(out)) << out.toStdString();
}

} // namespace reference_bar_demo_test
