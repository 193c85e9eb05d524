#pragma once

// The buttons of the prompt dialogs: the round action buttons ("OK", "Cancel")
// and the plus that turns into a cancel cross. Made in one place so the dialogs
// take the toolkit's round buttons from here.

#include <QPushButton>

class QPropertyAnimation;

namespace tl {

// A pill-shaped dialog button.
QPushButton* makeRoundButton(const QString& text, QWidget* parent);

// The new-category toggle: a plus that turns by 45 degrees into a cancel cross.
class PlusToggleButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(double rotationAngle READ rotationAngle WRITE setRotationAngle)

public:
    explicit PlusToggleButton(QWidget* parent);

    double rotationAngle() const { return m_angle; }
    void setRotationAngle(double angle);
    bool isCancelMode() const { return m_cancel; }
    void animateToCancel();
    void animateToPlus();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double m_angle = 0;
    bool m_cancel = false;
    QPropertyAnimation* m_animation;
};

} // namespace tl
