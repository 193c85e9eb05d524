/*
 * Reports left presses through clicked() and, with hover_style, swaps the style sheet on enter and
 * leave to switch the underline.
 */
#include "tl/widgets/clickable_label.h"

#include <QMouseEvent>

namespace tl {

clickable_label::clickable_label(const QString& text, bool hover_style, QWidget* parent)
    : QLabel(text, parent)
    , hover_style(hover_style)
{
    if (hover_style) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    apply_style(false);
}

void clickable_label::apply_style(bool underline)
{
    // Each call replaces the whole sheet, so the tooltip rules have to be repeated with either
    // value.
    setStyleSheet(QStringLiteral("QLabel { text-decoration: %1; }QToolTip { border:1px solid rgb(99,99,99);"
                                 "background-image:none;background-color:rgb(47,47,47); }")
                      .arg(underline ? QStringLiteral("underline") : QStringLiteral("none")));
}

void clickable_label::mousePressEvent(QMouseEvent* e)
{
    // Stored before the signal is emitted, so a directly connected slot sees the modifiers of this
    // very press. Other buttons store theirs too, without a click.
    press_modifiers = e->modifiers();
    // Clicks count on the press.
    if (e->button() == Qt::LeftButton)
        emit clicked();
}

void clickable_label::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    press_modifiers = {};
}

void clickable_label::enterEvent(QEvent* e)
{
    if (hover_style)
        apply_style(true);
    QLabel::enterEvent(e);
}

void clickable_label::leaveEvent(QEvent* e)
{
    if (hover_style)
        apply_style(false);
    QLabel::leaveEvent(e);
}

} // namespace tl
