/*
 * Makes the round dialog buttons from one shared style sheet, and a push button whose painted plus
 * turns into a cross. A mode change starts m_animation, which writes the rotationAngle property
 * step by step; each write stores the angle and asks for a repaint, and paintEvent draws the sign
 * at that angle.
 */
#include "dialog_buttons.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace tl {

namespace {

// %1 is the corner radius, filled in for each kind of button.
const QString kRoundSheet = QStringLiteral(
    "QPushButton{color:rgb(228,228,228);border:1.5px solid rgb(100,100,100);border-radius:%1px;"
    "background-color:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0.333 rgb(65,65,65),stop:0.666 rgb(47,47,47));}"
    "QPushButton:hover{border-color:rgb(150,150,150);"
    "background-color:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0.333 rgb(65,65,65),stop:0.666 rgb(94,94,94));}"
    "QPushButton:disabled{color:rgb(120,120,120);border-color:rgb(80,80,80);background-color:rgb(45,45,45);}");

} // namespace

QPushButton* makeRoundButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(kRoundSheet.arg(13));
    return b;
}

// The animation finds its property by name, so the string must match the Q_PROPERTY declaration.
PlusToggleButton::PlusToggleButton(QWidget* parent)
    : QPushButton(parent)
    , m_animation(new QPropertyAnimation(this, "rotationAngle", this))
{
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    setStyleSheet(kRoundSheet.arg(12));
}

void PlusToggleButton::setRotationAngle(double angle)
{
    m_angle = angle;
    update();
}

void PlusToggleButton::animateToCancel()
{
    // Asking for the mode already set does not restart a turn under way.
    if (m_cancel)
        return;
    m_cancel = true;
    m_animation->stop();
    // Starting at the present angle avoids a jump: switched back at 20 degrees, the sign turns
    // from 20 to 45.
    m_animation->setStartValue(m_angle);
    m_animation->setEndValue(45.0);
    m_animation->start();
    setToolTip(tr("Cancel creating new category"));
}

void PlusToggleButton::animateToPlus()
{
    if (!m_cancel)
        return;
    m_cancel = false;
    m_animation->stop();
    m_animation->setStartValue(m_angle);
    m_animation->setEndValue(0.0);
    m_animation->start();
    setToolTip(tr("Create new category"));
}

void PlusToggleButton::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so the sign lies on top of the background.
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the rotation turns the sign in place.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    // A button 28 pixels high and wide gets arms of 7, so bars of 14.
    const double arm = qMin(width(), height()) * 0.25;
    p.setPen(QPen(QColor(228, 228, 228), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-arm, 0), QPointF(arm, 0));
    p.drawLine(QPointF(0, -arm), QPointF(0, arm));
}

} // namespace tl
