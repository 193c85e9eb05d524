/*
 * Leads a user through tips placed over a window, each tied by anchor fractions to a target
 * widget. A tip builds its picture and button row once and works out its place in update_position.
 * The buttons all go through set_step, which hides the old tip, runs the new one's start_hook,
 * shows it, reports through on_step_changed and leaves the positioning to a timer. Tips and
 * targets are held by QPointer, so either may be destroyed during the tour.
 */
#include "tl/widgets/guided_tour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tl {

// Replaces QPushButton's drawing altogether, so hovered and pressed buttons look like idle ones.
// The frame is inset by 5 pixels: a 40 x 40 button shows a 30 x 30 box.
void guided_tour_button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(255, 255, 255, 192));
    p.drawRoundedRect(QRect(5, 5, width() - 10, height() - 10), 5, 5);
    p.drawText(QRect(QPoint(5, 5), QPoint(width() - 6, height() - 6)), Qt::AlignCenter, text());
}

guided_tour_widget::guided_tour_widget(QWidget* parent, QWidget* target, QPointF target_anchor, QPointF own_anchor,
    float scale, const QImage& image, bool right_aligned)
    : QWidget(parent)
    , target(target)
    , target_anchor(target_anchor)
    , own_anchor(own_anchor)
    , had_target(target != nullptr)
{
    layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        QImage shown = image;
        shown.setDevicePixelRatio(2);
        const QPixmap pixmap = QPixmap::fromImage(shown);
        image_label = new QLabel(this);
        image_label->setPixmap(pixmap);
        // QPixmap::width() counts raw pixels whatever the pixel ratio, so scale 0.5 shows a 400
        // pixel wide picture at 200.
        image_label->setFixedSize(qRound(pixmap.width() * scale), qRound(pixmap.height() * scale));
        image_label->setScaledContents(true);
        layout->addWidget(image_label, 0, right_aligned ? Qt::AlignRight : Qt::AlignLeft);
    }

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    close_button = new guided_tour_button(QStringLiteral("X"), this);
    close_button->setFixedSize(40, 40);
    row->addWidget(close_button, 0);
    previous_button = new guided_tour_button(tr("Previous Tip"), this);
    next_button = new guided_tour_button(tr("Next Tip"), this);
    for (guided_tour_button* button : {previous_button, next_button}) {
        // The extra 10 pixels make up for the 5 pixel inset on each side in the button's
        // paintEvent.
        button->setMinimumWidth(button->sizeHint().width() + 10);
        button->setMinimumHeight(40);
        row->addWidget(button, 1);
    }
    connect(close_button, &QPushButton::clicked, this, &QWidget::hide);

    layout->addLayout(row);
    setLayout(layout);
    update_position();
    // Fixed while both step buttons count towards the hint, so hiding one of them later does not
    // resize the tip.
    setFixedSize(layout->sizeHint());
}

guided_tour_widget::guided_tour_widget(QWidget* parent, QWidget* target, QPointF target_anchor, QPointF own_anchor,
    float scale, const QString& image_path)
    : guided_tour_widget(parent, target, target_anchor, own_anchor, scale, QImage(image_path), false)
{
}

guided_tour_widget& guided_tour_widget::on_start(std::function<void(guided_tour_widget&)> hook)
{
    start_hook = std::move(hook);
    return *this;
}

void guided_tour_widget::update_position()
{
    // Without its target the tip stays where it is; the tour skips it.
    if (!target || !parentWidget())
        return;
    // With anchor (0.5, 1) a 200 x 40 target gives (100, 40). The point travels through global
    // coordinates, as the target need not be a direct child of the tip's parent.
    const QPoint in_target(qRound(target->width() * target_anchor.x()), qRound(target->height() * target_anchor.y()));
    const QPoint at = parentWidget()->mapFromGlobal(target->mapToGlobal(in_target));
    const QPoint own(qRound(width() * own_anchor.x()), qRound(height() * own_anchor.y()));
    // A tip that would run over the window's edge is pulled back inside, so
    // that its text and buttons stay readable and clickable in small windows.
    const QPoint wanted = at - own;
    const QSize room = parentWidget()->size();
    // A tip wider than the window makes the min() result negative, which max() turns into 0, so
    // the left and top edges win.
    move(std::max(0, std::min(wanted.x(), room.width() - width())),
         std::max(0, std::min(wanted.y(), room.height() - height())));
    if (on_moved)
        on_moved(*this);
    raise();
}

void guided_tour_widget::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (!on_paint)
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    on_paint(*this, p);
}

guided_tour::guided_tour(QWidget* parent)
    : parent(parent)
{
}

guided_tour_widget* guided_tour::add(QWidget* target, QPointF target_anchor, QPointF own_anchor, float scale,
    const QString& image_path)
{
    return append(new guided_tour_widget(parent, target, target_anchor, own_anchor, scale, QImage(image_path), false));
}

guided_tour_widget* guided_tour::add(QWidget* target, QPointF target_anchor, QPointF own_anchor, const QImage& image,
    bool right_aligned)
{
    return append(new guided_tour_widget(parent, target, target_anchor, own_anchor, 0.5f, image, right_aligned));
}

guided_tour_widget* guided_tour::add(QWidget* target, QPointF target_anchor, QPointF own_anchor, const QString& text,
    bool right_aligned, bool mirrored, int text_x, int text_y, QPoint arrow_from, QPoint arrow_to,
    QPoint second_from, QPoint second_to)
{
    const QImage image = draw_guided_tour_text_tip(
        text, right_aligned, mirrored, text_x, text_y, arrow_from, arrow_to, second_from, second_to);
    return add(target, target_anchor, own_anchor, image, right_aligned);
}

guided_tour_widget* guided_tour::append(guided_tour_widget* tip)
{
    steps.emplace_back(tip);
    tip->hide();
    QObject::connect(tip->previous_button, &QPushButton::clicked, &context, [this] { set_step(current_step - 1); });
    QObject::connect(tip->next_button, &QPushButton::clicked, &context, [this] { set_step(current_step + 1); });
    // The tip's own connection to hide() was made earlier and runs first; on_close follows
    // on_step_changed(-1).
    QObject::connect(tip->close_button, &QPushButton::clicked, &context, [this] {
        set_step(-1);
        if (on_close)
            on_close();
    });
    return tip;
}

// With four tips and the target of step 2 gone, asking for 2 shows 3 when coming from 1, but 1
// when coming from 3. If the search runs off the list, no tip is shown and current_step becomes
// -1. Asking for the current step starts it again, hook included.
void guided_tour::set_step(int step)
{
    const int count = int(steps.size());
    if (current_step >= 0 && current_step < count && steps[current_step])
        steps[current_step]->hide();

    // A tip or target destroyed meanwhile is passed over in the direction of travel.
    const int direction = step < current_step ? -1 : 1;
    int shown = -1;
    for (; step >= 0 && step < count; step += direction) {
        guided_tour_widget* tip = steps[step];
        if (tip && !tip->target_lost()) {
            shown = step;
            break;
        }
    }
    if (shown >= 0) {
        guided_tour_widget* tip = steps[shown];
        // current_step still holds the previous step while the hook runs.
        if (tip->start_hook)
            tip->start_hook(*tip);
        // The hook may have destroyed the tip.
        if (steps[shown]) {
            tip->show();
            tip->previous_button->setVisible(shown != 0);
            tip->next_button->setVisible(shown < count - 1);
        } else {
            shown = -1;
        }
    }
    current_step = shown;
    if (on_step_changed)
        on_step_changed(current_step);
    // Positions are set once control is back in the event loop, after the listener above has run.
    // With context as receiver, the call is dropped if the tour is gone by then.
    QTimer::singleShot(1, &context, [this] { update_widgets(); });
}

// Neither the tour nor its tips watch for resizes, so this has to be called after the window or a
// target has changed. Hidden tips are placed too.
void guided_tour::update_widgets()
{
    for (const QPointer<guided_tour_widget>& tip : steps)
        if (tip)
            tip->update_position();
}

} // namespace tl
