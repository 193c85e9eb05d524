// The picker's two round buttons: save (a check mark) and create/close (a plus
// that turns into a cross).
#include "system_prompt_widget.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

// The label is empty because paintEvent draws the tick itself.
SystemPromptWidget::SystemPromptConfirmButton::SystemPromptConfirmButton(QWidget* parent)
    : button_round_vireo(QString(), parent)
{
}

void SystemPromptWidget::SystemPromptConfirmButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_frame(p, false);
    // The tick is scaled to the area inside a one-pixel margin, hence the + 1 on each coordinate:
    // at 26 by 26 pixels w is 24 and the stroke starts at x 7.72, y 14.2.
    const double w = width() - 2;
    const double h = height() - 2;
    QPainterPath tick;
    tick.moveTo(0.28 * w + 1, 0.55 * h + 1);
    tick.lineTo(0.44 * w + 1, 0.70 * h + 1);
    tick.lineTo(0.72 * w + 1, 0.36 * h + 1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

SystemPromptWidget::SystemPromptToggleButton::SystemPromptToggleButton(QWidget* parent)
    : AnimatedPlusButton(parent)
{
    // Set here because setOpen(false) returns early while cancel_mode is false.
    setToolTip(QCoreApplication::translate("SystemPromptWidget", "Create system prompt"));
}

void SystemPromptWidget::SystemPromptToggleButton::setOpen(bool open)
{
    // Repeating the current state neither restarts the animation nor touches the tooltip.
    if (open == cancel_mode)
        return;
    if (open) {
        animateToCancel();
        setToolTip(QCoreApplication::translate("SystemPromptWidget", "Close system prompt editor"));
    } else {
        animateToPlus();
        setToolTip(QCoreApplication::translate("SystemPromptWidget", "Create system prompt"));
    }
}
