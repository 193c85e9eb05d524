/*
 * Builds the scrolling bar on the right, with its navigation panel and the small button that
 * collapses it. The setup needs image_area and its viewer to exist, since the navigator is
 * attached to them; it then lets further setup methods fill the same layout and returns the bar
 * without a parent, for the caller to place. Controls that change the display set display_dirty
 * and then ask for a repaint or a new image. Several of these updates wait 1 ms, so that pending
 * events can be handled first.
 */
#include "main_window.h"

#include "panel.h"
#include "scrollarea_with_events.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/label.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/style_scrollbars.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int sidebar_right_width = 410;
// Leaves just enough room for the collapse button, which is 9 pixels wide.
constexpr int sidebar_collapsed_width = 12;

// The short name of the external image editor in the exchange buttons.
QString const editor_short_name = QStringLiteral("Ps");

} // namespace

QWidget* MainWindow::setup_sidebar_right()
{
    sidebar_right = new tl::scrollarea_with_events;
    sidebar_right->setFrameShape(QFrame::NoFrame);
    sidebar_right->setWidgetResizable(true);
    sidebar_right->setFixedWidth(sidebar_right_width);
    sidebar_right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_right->horizontalScrollBar()->setEnabled(false);
    sidebar_right->setObjectName(QStringLiteral("scrollarea_widget"));
    sidebar_right->setStyleSheet(QStringLiteral(
        "QScrollArea{border-style:none;}#scrollarea_widget{background-color:rgb(47,47,47);border:none;}"));
    tl::style_scrollbars(sidebar_right);
    sidebar_right->on_scroll = [this](int, int) { tour.update_widgets(); };

    // A child of the window and not of the scroll area, so it does not scroll away with the
    // content. It has to be placed by hand for that reason; the position below holds until the
    // bar's first move or resize.
    button_collapse_right = new tl::button_dark_flat(QString(), this);
    button_collapse_right->set_type(QStringLiteral("blank"));
    button_collapse_right->setCheckable(true);
    button_collapse_right->move(0, 10);
    button_collapse_right->setFixedSize(9, 18);
    button_collapse_right->custom_paint = [this](QPainter& p) {
        QImage const& arrow = button_collapse_right->isChecked() ? image_arrow_right : image_arrow_left;
        p.drawImage(button_collapse_right->rect(), arrow);
    };
    // Centres the button on the bar's left edge, in window coordinates. A bar at (1500, 60) with a
    // height of 800 and the button's height of 18 give y = 60 + 400 - 9 = 451.
    sidebar_right->on_move = [this](QMoveEvent*) {
        QPoint const corner = sidebar_right->mapTo(this, QPoint(0, 0));
        button_collapse_right->move(corner.x(),
                                    corner.y() + sidebar_right->height() / 2 - button_collapse_right->height() / 2);
    };
    // Passing null works because the move handler ignores its event; it must go on doing so.
    sidebar_right->on_resize = [this](QResizeEvent*) { sidebar_right->on_move(nullptr); };
    connect(button_collapse_right, &QPushButton::clicked, this, [this](bool checked) {
        // The tour points into the bar: it stays open while a tip is shown.
        if (tour.current_step >= 0 && checked) {
            // The click has already checked the button, so this takes it back. setChecked() does
            // not emit clicked, so the handler is not entered again, and the call below leaves the
            // bar expanded.
            button_collapse_right->setChecked(false);
            checked = false;
        }
        set_sidebar_right_collapsed(checked);
    });

    sidebar_right_content = new QWidget;
    sidebar_right_content->setObjectName(QStringLiteral("scrollarea_widget"));
    sidebar_right_content->setStyleSheet(
        QStringLiteral("#scrollarea_widget{background:rgb(47,47,47);}*{background:transparent;}"));
    auto* layout = new QVBoxLayout(sidebar_right_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Navigation panel.
    auto* nav_layout = new QVBoxLayout;
    // A narrow right margin: the navigator and the exchange buttons fit the
    // bar beside a scroll bar.
    nav_layout->setContentsMargins(10, 10, 4, 10);
    nav_layout->setSpacing(10);
    label_tokens = new tl::label(QString(), nullptr);
    label_tokens->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nav_layout->addWidget(label_tokens);
    update_token_prices(false);
    update_ai_token_display();

    auto* nav_row = new QHBoxLayout;
    nav_row->setContentsMargins(0, 0, 0, 0);
    nav_row->setSpacing(0);
    navigator = new tl::navigator_zoom_widget_2(image_area->viewer, nullptr);
    nav_row->addWidget(navigator);
    auto* exchange = new QVBoxLayout;
    exchange->setContentsMargins(0, 0, 0, 0);
    exchange->setSpacing(0);
    exchange->addStretch();
    button_send_to_editor =
        new button_round_vireo(tr("Send to %1").arg(editor_short_name), QStringLiteral(":/images/button_send_to_ps.png"));
    button_add_from_editor = new button_round_vireo(tr("Add from %1").arg(editor_short_name),
                                                    QStringLiteral(":/images/button_add_from_ps.png"));
    // The bar has a fixed width, less a scroll bar in a low window: the
    // buttons take no more than their captions need.
    for (button_round_vireo* b : {button_send_to_editor, button_add_from_editor}) {
        // Applies the style and its font first, so that the caption is measured as it will be
        // drawn.
        b->ensurePolished();
        b->setMinimumWidth(b->caption_width_needed());
        exchange->addWidget(b);
    }
    exchange->addStretch();
    nav_row->addLayout(exchange, 1);
    nav_layout->addLayout(nav_row);

    button_icc = new tl::button_dark_flat(QStringLiteral("ICC"));
    button_icc->setFixedSize(33, 22);
    button_icc->setCheckable(true);
    button_icc->setChecked(true);
    button_icc->setToolTip(QString());
    connect(button_icc, &QPushButton::clicked, this, [this] {
        display_dirty = true;
        image_area->viewer->view->viewport()->update();
    });
    navigator->header->insertWidget(2, button_icc);
    button_icc->hide();

    constexpr tl::pixel_argb icon_highlight(0xFFF0F0F0);
    constexpr tl::pixel_argb icon_normal(0xFF818885);
    button_hatching = new tl::button_dark_flat(QString());
    button_hatching->set_type(QStringLiteral("blank"));
    button_hatching->set_icon(QStringLiteral(":/images/icon_hatching_off.png"), -1, -1, icon_highlight, icon_normal);
    button_hatching->set_checked_icon(QStringLiteral(":/images/icon_hatching_on.png"), -1, -1, icon_highlight,
                                      icon_normal);
    button_hatching->setFixedSize(23, 22);
    button_hatching->setCheckable(true);
    button_hatching->setToolTip(
        tr("Highlights all completely black (0,0,0) and white (255,255,255) pixels with a red hatching\nand when at "
           "least one color channel is 0 or 255 with a red-green-blue hatching.\nHotkey: W"));
    connect(button_hatching, &QPushButton::clicked, this, [this] {
        display_dirty = true;
        // The flag is set again inside the timer, so that the update finds it set even if a
        // repaint in between has cleared it.
        QTimer::singleShot(1, this, [this] {
            display_dirty = true;
            update_image(QRect());
        });
    });
    // Inserted at the same index as the ICC button, which moves one place to the right.
    navigator->header->insertWidget(2, button_hatching);

    navigator->on_zoom = [this](float zoom) {
        // Exactly 1:1 ends the fitted state; other zoom values leave view_fitted as it was.
        if (zoom == 1.f)
            view_fitted = false;
    };
    // Draws a tab with round upper corners on top of a box. Qt counts angles counter-clockwise
    // from three o'clock, so the sweeps of -90 run clockwise: with w = 200 the outline goes up the
    // left side, round to the top at x = 11, along to x = 190 and round to the right edge. The tab
    // has no line of its own at the right, and the box begins at y = 40, where the tab ends.
    navigator->on_paint = [this](QPainter& p) {
        int const w = navigator->width(), h = navigator->height();
        p.setPen(QPen(QColor(83, 83, 83), 1));
        p.setBrush(QColor(47, 47, 47));
        QPainterPath tab;
        tab.moveTo(w, 10);
        tab.lineTo(w, 40);
        tab.lineTo(1, 40);
        tab.lineTo(1, 10);
        tab.arcTo(QRectF(1, 1, 20, 20), 180, -90);
        tab.lineTo(w - 10, 1);
        tab.arcTo(QRectF(w - 20, 1, 20, 20), 90, -90);
        p.drawPath(tab);
        p.drawRect(QRect(QPoint(1, 40), QPoint(w - 2, h - 2)));
    };
    connect(navigator->button_fit, &QPushButton::clicked, this, [this] {
        tl::image_access<tl::pixel_argb> const input = get_input_image();
        QRectF const scene(0, 0, input.width, input.height);
        // An empty image has no scale to fit, so the views are left alone. Otherwise each view of
        // the scene is fitted: 4000x3000 in an 800x800 viewport is scaled by about 0.2, as the
        // width is the tighter side. The scene rectangle is set first, so that scrolling is bound
        // to the current image.
        if (input.width > 0 && input.height > 0)
            for (QGraphicsView* v : image_area->viewer->scene->views()) {
                v->setSceneRect(scene);
                v->fitInView(scene, Qt::KeepAspectRatio);
                v->viewport()->update();
            }
        QTimer::singleShot(1, this, [this] {
            display_dirty = true;
            update_image(QRect());
        });
    });
    layout->addWidget(new tl::panel(nav_layout, true));

    setup_layout_selects(layout);
    setup_layout_drawing(layout);
    setup_layout_general_color_manipulation(layout);
    // Takes up the spare height, so that the panels stay together at the top in a tall window.
    layout->addStretch();

    sidebar_right->setWidget(sidebar_right_content);
    return sidebar_right;
}

// Does not touch the collapse button: a caller other than its click handler has to set the checked
// state as well, or the arrow will point the wrong way.
void MainWindow::set_sidebar_right_collapsed(bool collapsed)
{
    if (collapsed) {
        sidebar_right->setFixedWidth(sidebar_collapsed_width);
        sidebar_right_content->hide();
        sidebar_right->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        sidebar_right->setFixedWidth(sidebar_right_width);
        sidebar_right_content->show();
        sidebar_right->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // Delayed so that the layout can first hand over the changed width: collapsing frees 410 - 12
    // = 398 pixels.
    QTimer::singleShot(1, this, [this] { update_image(QRect()); });
}
