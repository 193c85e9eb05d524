// A window with the image view stack for looking at it under Xvfb: an image
// area showing a 4000 x 3000 picture, zoomed, with a selection grabbed and
// dragged by the mouse logic, beside the Navigation panel, faders and dial.
//   view_stack_demo [seconds]   (quits after the given time, default: stays)
#include "tl/widgets/dial.h"
#include "tl/widgets/fader.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/fader_normal_vertical_texts.h"
#include "tl/widgets/grabbable_rect.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/look.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A 4000 x 3000 test picture: a gradient with a grid every 250 pixels and
// circles, so zoom and position can be read off the screen.
QImage test_picture()
{
    QImage image(4000, 3000, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(36, 104, 120));
    sky.setColorAt(1, QColor(214, 160, 86));
    // The fill covers the whole image, whose pixels are uninitialised until then.
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 90), 4));
    // The end is included, so lines also run along the picture's edges.
    for (int x = 0; x <= 4000; x += 250)
        p.drawLine(x, 0, x, 3000);
    for (int y = 0; y <= 3000; y += 250)
        p.drawLine(0, y, 4000, y);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 12));
    p.setBrush(QColor(240, 244, 242, 200));
    // The centres are 600 pixels apart, from x = 500 to 3500, and alternate around the middle: y =
    // 1150 for even i, 1850 for odd.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(500 + 600 * i, 1500 + 700 * ((i % 2) ? 1 : -1) * 0.5), 220, 220);
    QFont font("FreeSans");
    font.setPixelSize(180);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 2500, 4000, 400), Qt::AlignCenter, "4000 x 3000");
    return image;
}

QMouseEvent at_pixel(tl::widget_image_area& area, QEvent::Type type, QPoint pixel, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
{
    // Takes a picture pixel and converts it to the view position a mouse event carries. The result
    // depends on the current zoom and scroll position, so events must be built after both are set.
    return QMouseEvent(type, area.viewer->view->mapFromScene(QPointF(pixel)), button, buttons, Qt::NoModifier);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);

    QWidget window;
    window.setWindowTitle("View stack");
    auto* row = new QHBoxLayout(&window);

    tl::widget_image_area_options area_options;
    area_options.original_only = true;
    auto* area = new tl::widget_image_area(&window, area_options);
    area->setMinimumSize(900, 700);
    // The stretch of 1 against 0 gives the image area all the spare width.
    row->addWidget(area, 1);

    auto* side = new QVBoxLayout;
    row->addLayout(side, 0);
    auto* compact = new tl::navigator_zoom_widget_2(area->viewer, &window);
    side->addWidget(compact);
    auto* contrast = new tl::fader_long_round(-1000, 1000, 0, false, "Contrast: %1", 2, true, 0.5f, 1, 1.5f);
    contrast->setValue_float(500, false);
    side->addWidget(contrast);
    auto* faders = new QHBoxLayout;
    faders->addWidget(new tl::fader_normal_vertical_texts(0, 100, 50, false, true, "+", "-"));
    auto* dial = new tl::dial(0, 1, 0.5, nullptr);
    dial->setFixedSize(33, 40);
    faders->addWidget(dial);
    faders->addStretch();
    side->addLayout(faders);
    side->addStretch();

    // The selection: mouse events of the view go to the rectangle logic, and
    // the view draws it over the picture.
    tl::grabbable_rect selection;
    // The rectangle is kept in fractions of the picture: on 4000 x 3000 it spans x 800 to 2000 and
    // y 600 to 1500.
    selection.rect = selection.rect_unclipped = QRectF(0.2, 0.2, 0.3, 0.3);
    // Worked out at each call, because the picture is loaded only after the handlers are set.
    auto image_rect = [area] { return QRect(0, 0, area->image.width(), area->image.height()); };
    tl::graphics_view* view = area->viewer->view;
    // The view's own dragging is off, so that drags go to the selection alone.
    view->setDragMode(QGraphicsView::NoDrag);
    view->on_mouse_press = [&](QMouseEvent* e) { selection.handle_press(area, e, image_rect()); };
    view->on_mouse_move = [&](QMouseEvent* e, bool&) {
        selection.handle_move(area, e, image_rect(), 0);
        // Moving changes only the rectangle's numbers; without this request the view would go on
        // showing the old outline.
        view->viewport()->update();
    };
    view->on_mouse_release = [&](QMouseEvent* e) { selection.handle_release(e); };
    view->on_paint_overlay = [&](QPainter& p) {
        const QRect r = image_rect();
        const QRectF scene(selection.rect.x() * r.width(), selection.rect.y() * r.height(),
                           selection.rect.width() * r.width(), selection.rect.height() * r.height());
        // Mapping a rectangle from the scene gives a polygon, hence the bounding box. The outline
        // is drawn in view pixels, so lines and handles keep their size at any zoom.
        const QRectF shown = view->mapFromScene(scene).boundingRect();
        // A wide dark line under a dashed white one stays visible on both light and dark parts of
        // the picture.
        p.setPen(QPen(QColor(0, 0, 0, 160), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(shown);
        p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
        p.drawRect(shown);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // Moving back by 4 centres each 8 x 8 handle on its corner.
        for (const QPointF& c : {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()})
            p.drawRect(QRectF(c - QPointF(4, 4), QSizeF(8, 8)));
    };

    area->load_image(test_picture());
    window.resize(1400, 900);
    window.show();

    // Zoom in, then grab the selection's bottom-right corner and drag it.
    QTimer::singleShot(300, [&] {
        compact->zoom_to_fit();
        area->viewer->set_zoom_level(0.5f);
        view->centerOn(1800, 1300);
        // The selection ends at (2000, 1500), so this press lands just inside its bottom-right
        // corner.
        QMouseEvent press = at_pixel(*area, QEvent::MouseButtonPress, QPoint(1999, 1499), Qt::LeftButton,
                                     Qt::LeftButton);
        selection.handle_press(area, &press, image_rect());
        // In a move event no button has changed, so the button is NoButton while the held buttons
        // still include the left one; the release is the other way round.
        QMouseEvent move = at_pixel(*area, QEvent::MouseMove, QPoint(2600, 1900), Qt::NoButton, Qt::LeftButton);
        selection.handle_move(area, &move, image_rect(), 0);
        QMouseEvent release = at_pixel(*area, QEvent::MouseButtonRelease, QPoint(2600, 1900), Qt::LeftButton,
                                       Qt::NoButton);
        selection.handle_release(&release);
        // These events go straight to the selection and bypass the move handler that normally asks
        // for the repaint.
        view->viewport()->update();
    });
    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
