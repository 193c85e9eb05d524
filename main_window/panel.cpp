/*
 * Wraps the given layout in two nested widgets, frame for the border and inner for the content.
 */
#include "panel.h"

#include <QVBoxLayout>

namespace tl {

panel::panel(QLayout* content, bool topless, QWidget* parent)
    : QWidget(parent)
{
    inner = new QWidget;
    inner->setLayout(content);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    // The suffix goes into both the object name and the selector, so the border rule matches frame
    // alone and not the content's widgets.
    QString const suffix = topless ? QStringLiteral("_topless") : QString();
    frame = new QWidget;
    frame->setObjectName(QStringLiteral("tl--panel") + suffix);
    setStyleSheet(QStringLiteral("#tl--panel%1 {border-style:solid; border-width:3px; "
                                 "border-image:url(:/gui/panel/border%1.png) 3 stretch;}")
                      .arg(suffix));
    outer->addWidget(frame, 1);

    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setSpacing(0);
    // The margins match the 3px border.
    frame_layout->setContentsMargins(3, topless ? 0 : 3, 3, 3);
    frame_layout->addWidget(inner, 1);
}

} // namespace tl
