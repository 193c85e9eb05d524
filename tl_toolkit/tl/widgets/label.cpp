/*
 * Paints a label through QLabel or an owner's hook, which must then draw the text itself, and
 * styles its tool tips along with it.
 */
#include "tl/widgets/label.h"

#include <QPainter>

namespace tl {

label::label(QString const& text, QWidget* parent) : QLabel(text, parent)
{
    setStyleSheet(QStringLiteral("QLabel{background:transparent;}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background:rgb(47,47,47);}"));
}

void label::paintEvent(QPaintEvent* event)
{
    if (!custom_paint) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    custom_paint(p);
}

} // namespace tl
