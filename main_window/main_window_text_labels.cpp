// Text labels on the image: the floating text bar, the label's place and
// preview, and burning a confirmed label into the markings layer.
#include "main_window.h"

#include "text_label.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/style_scrollbars.h"
#include "tl/widgets/text_fields.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace {

// Places, previews and burns in one text label at a time. The label's state is text_anchor, a
// scene position where (-1, -1) means no label, and text_rect, the text's rectangle in view pixels
// derived from it. Whatever changes the anchor or the text has to call compute_text_rect() and
// then correct_text_position(), which keeps the label inside the picture and moves the bar along.
// Confirming draws the text into image_markings at scale 1 and then ends through the same path as
// cancelling.
QString const text_edit_style = QStringLiteral(
    "tl--textedit{background:rgb(255,255,255);color:rgb(0,0,0);border:1px solid rgb(0,0,0);"
    "selection-background-color:rgb(128,128,255);}"
    "tl--textedit:disabled{border:1px solid rgb(75,75,75);background:rgb(200,200,200);color:rgb(100,100,100);}");

// The button is made without a parent; adding it to the bar's layout hands it to the bar.
tl::button_dark* bar_button(QString const& text, char const* icon)
{
    auto* b = new tl::button_dark(text);
    b->set_type(QStringLiteral("blank"));
    b->set_multicolor_icon(QString::fromLatin1(icon), -1, -1, tl::pixel_argb::from_rgba(240, 240, 240, 255),
                           tl::pixel_argb::from_rgba(129, 136, 133, 255));
    b->setFixedSize(30, 30);
    return b;
}

} // namespace

void MainWindow::setup_text_bar(QWidget* view)
{
    text_bar = new QWidget(view);
    text_bar->setObjectName(QStringLiteral("widget_text"));
    text_bar->setStyleSheet(QStringLiteral("#widget_text{background:transparent;}"));
    auto* row = new QHBoxLayout(text_bar);
    row->setSpacing(3);
    row->setContentsMargins(0, 0, 0, 0);

    button_text_move = bar_button(tr("Move"), ":/images/annotations_move.png");
    // Bound to pressed, not clicked, because the drag has to begin while the button is still held
    // down.
    connect(button_text_move, &QPushButton::pressed, this, [this] {
        if (text_dragging || !image_area)
            return;
        QWidget* viewport = image_area->viewer->view->viewport();
        QPointF const cursor = image_area->viewer->view->mapToScene(viewport->mapFromGlobal(QCursor::pos()));
        // Keeps the distance from cursor to anchor so the label doesn't jump to the cursor:
        // grabbing at (120, 80) with the anchor at (100, 50) stores (20, 30), and a later cursor
        // at (150, 90) puts the anchor at (130, 60).
        text_drag_offset = cursor - text_anchor;
        text_dragging = true;
        viewport->setCursor(Qt::SizeAllCursor);
        button_text_move->releaseMouse();
    });
    button_text_move->on_move = [this](QMouseEvent*) { follow_text_drag(); };
    row->addWidget(button_text_move);

    text_edit = new tl::textedit;
    // Appended after the widget's own sheet, so these rules win where both set the same property.
    text_edit->setStyleSheet(text_edit->styleSheet() + text_edit_style);
    text_edit->verticalScrollBar()->setStyleSheet(
        QString(tl::scrollbar_sheet_vertical).replace(QLatin1String("rgb(47,47,47)"), QLatin1String("rgb(220,220,220)")));
    text_edit->setFixedHeight(30);
    // Without the anchor check, a text change while no label is placed would lay out a label at
    // (-1, -1) and move the bar there.
    connect(text_edit, &QTextEdit::textChanged, this, [this] {
        if (text_anchor == QPointF(-1, -1) || !image_area)
            return;
        text_rect = compute_text_rect();
        correct_text_position();
        image_area->viewer->view->viewport()->update();
    });
    row->addWidget(text_edit);

    button_text_confirm = bar_button(QString(), ":/images/annotations_confirm.png");
    connect(button_text_confirm, &QPushButton::clicked, this, [this] { confirm_text_label(); });
    row->addWidget(button_text_confirm);
    button_text_cancel = bar_button(QString(), ":/images/annotations_cancel.png");
    connect(button_text_cancel, &QPushButton::clicked, this, [this] { cancel_text_label(); });
    row->addWidget(button_text_cancel);

    text_bar->setFixedSize(300, 40);
    text_bar->hide();
}

// Measures with the font scaled by the current zoom, so the result is in viewport pixels and goes
// stale when the view is zoomed or scrolled. Gives a null rectangle without an image area or text
// field.
QRect MainWindow::compute_text_rect() const
{
    if (!image_area || !text_edit)
        return {};
    tl::graphics_view* view = image_area->viewer->view;
    QFont const font = vireo::text_label_font(view->viewport()->font(), text_size_factor,
                                              QSize(image_current.width(), image_current.height()),
                                              view->transform().m11());
    return vireo::text_label_text_rect(font, text_edit->toPlainText(), view->mapFromScene(text_anchor));
}

// Returns true when the anchor had to be moved: text_rect is then out of date and the bar has not
// been placed, so the caller should recompute the rectangle and call again. False means the bar
// was placed, or that there is nothing to place.
bool MainWindow::correct_text_position()
{
    if (!image_area || !text_bar)
        return false;
    tl::graphics_view* view = image_area->viewer->view;
    QRectF const scene = view->sceneRect();
    double s = view->transform().m11();
    if (s <= 0)
        s = 1;
    // Turns view pixels back into scene units and adds 15 units of room: a 200 x 40 rectangle at
    // zoom 2 gives a box of 115 x 35.
    QSizeF const box(text_rect.width() / s + 15, text_rect.height() / s + 15);
    if (vireo::keep_text_label_inside(text_anchor, text_pinned_right, text_pinned_bottom, box, scene.size()))
        return true;
    // mapFromScene() answers in viewport coordinates; the viewport's own position is added to get
    // coordinates of the view, which the bar is placed in.
    QPoint const anchor_view = view->mapFromScene(text_anchor) + view->viewport()->pos();
    text_bar->move(vireo::text_bar_position(anchor_view, text_bar->size(), view->size()));
    return false;
}

void MainWindow::start_text_label(QPointF scene)
{
    if (!text_bar)
        return;
    text_anchor = scene;
    text_pinned_right = false;
    text_pinned_bottom = false;
    // Each correction needs a freshly measured rectangle. Three rounds at most, so a label that
    // never settles cannot keep this looping.
    text_rect = compute_text_rect();
    // A click near an edge moves the anchor in; place the bar for where it went.
    for (int i = 0; i < 3 && correct_text_position(); ++i)
        text_rect = compute_text_rect();
    text_bar->show();
    text_edit->setFocus(Qt::OtherFocusReason);
    image_area->viewer->view->viewport()->update();
}

void MainWindow::follow_text_drag()
{
    if (!text_dragging || !image_area)
        return;
    tl::graphics_view* view = image_area->viewer->view;
    QPointF const cursor = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
    text_anchor = cursor - text_drag_offset;
    // The drag chooses a new place, so edge pins from the earlier one must not carry over.
    text_pinned_right = false;
    text_pinned_bottom = false;
    text_rect = compute_text_rect();
    correct_text_position();
    view->viewport()->update();
    text_edit->setFocus(Qt::OtherFocusReason);
}

// Leaves text_anchor where the last move put it; only the drag state and the cursor are reset.
void MainWindow::end_text_drag()
{
    if (!text_dragging || !image_area)
        return;
    QWidget* viewport = image_area->viewer->view->viewport();
    // Back to the text tool's own cursor while it is on.
    if (button_text_tool && button_text_tool->isChecked())
        viewport->setCursor(Qt::IBeamCursor);
    else
        viewport->unsetCursor();
    text_dragging = false;
    text_drag_offset = QPointF(0, 0);
    image_area->update();
    viewport->update();
    text_edit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::confirm_text_label()
{
    // If the markings layer can't be had, nothing is drawn and the typed text stays in the field,
    // but the label is still closed below.
    if (text_edit && ensure_markings()) {
        QPainter p(&image_markings);
        p.setRenderHint(QPainter::TextAntialiasing);
        QString const text = text_edit->toPlainText();
        // Scale 1.0 because the markings are painted in image pixels; the preview passes the
        // view's zoom to the same helpers instead.
        QFont const font = vireo::text_label_font(p.font(), text_size_factor,
                                                  QSize(image_current.width(), image_current.height()), 1.0);
        QPoint const at(int(text_anchor.x()), int(text_anchor.y()));
        vireo::draw_text_label(p, font, text, vireo::text_label_text_rect(font, text, at), 1.0);
        // The painter has to let go of image_markings before the image is updated from it.
        p.end();
        update_image(QRect());
        text_edit->clear();
    }
    cancel_text_label();
    // The prices depend on whether the markings layer is uniform, which the new label may have
    // changed.
    update_token_prices(false);
    update_prompt_references();
}

// Doesn't clear the text field, so a cancelled text is still there for the next label; confirming
// clears it beforehand.
void MainWindow::cancel_text_label()
{
    text_anchor = QPointF(-1, -1);
    if (text_bar)
        text_bar->hide();
    if (button_text_tool)
        button_text_tool->setChecked(false);
    if (image_area) {
        image_area->viewer->view->viewport()->unsetCursor();
        image_area->viewer->view->viewport()->update();
    }
}

void MainWindow::paint_text_label_preview(QPainter& p)
{
    if (!image_area || !text_edit || !button_text_tool || !button_text_tool->isChecked() ||
        text_anchor == QPointF(-1, -1))
        return;
    tl::graphics_view* view = image_area->viewer->view;
    // Measured again at every paint, since zooming or scrolling changes the view rectangle without
    // any text or drag event. This can also move the anchor and the bar.
    text_rect = compute_text_rect();
    for (int i = 0; i < 3 && correct_text_position(); ++i)
        text_rect = compute_text_rect();
    double const zoom = view->transform().m11();
    QFont const font = vireo::text_label_font(p.font(), text_size_factor,
                                              QSize(image_current.width(), image_current.height()), zoom);
    p.save();
    // Clips to the picture's area in the view, so that text running past its edge is cut off
    // there; restore() lifts the clip for later painting.
    p.setClipRect(view->mapFromScene(view->sceneRect()).boundingRect());
    vireo::draw_text_label(p, font, text_edit->toPlainText(), text_rect, zoom);
    p.restore();
}
