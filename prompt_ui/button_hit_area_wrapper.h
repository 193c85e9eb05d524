#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

// Gives a small button a larger click area: presses and releases of the left
// button anywhere in the wrapper reach the button as if made at its centre.
class ButtonHitAreaWrapper : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonHitAreaWrapper(QWidget* parent = nullptr);

    // Takes the button as child at (extraLeft, 0) and fits the wrapper around
    // it with the extra margins; set once.
    void setButton(QAbstractButton* button);
    QAbstractButton* button() const { return button_; }

    const int extraBottom = 12;
    const int extraLeft = 5;
    const int extraRight = 5;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void forward(QMouseEvent* event);

    QPointer<QAbstractButton> button_;
};
