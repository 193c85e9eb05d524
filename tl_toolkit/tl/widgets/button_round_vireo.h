#pragma once

#include "tl/widgets/button_dark.h"

#include <QImage>
#include <QTimer>

class QPropertyAnimation;

// The pill-shaped button with an icon beside its text; while busy a white arc
// spins round a stop square in place of the icon. Paints itself completely.
class button_round_vireo : public tl::button_dark_flat
{
    Q_OBJECT

public:
    button_round_vireo(QString const& text, QString const& icon_path, QWidget* parent = nullptr);
    explicit button_round_vireo(QString const& text, QWidget* parent = nullptr);

    QImage icon;
    QImage icon_warm;   // shown while icon_warning is set
    QImage icon_dimmed; // shown while disabled
    int icon_size = 14;
    bool icon_warning = false;
    QTimer spinner_timer;
    int spinner_angle = 0;
    bool spinning = false;

    void startSpinner();
    void stopSpinner();
    QSize sizeHint() const override;
    // The caption as painted into box: whole when it fits, else elided.
    QString shown_text(QRect const& box) const;
    // The narrowest width that shows the caption whole, beside the icon and
    // clear of the rounded ends (half circles of the button's height).
    int caption_width_needed() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The gradient, outline and rounded rectangle; disabled_look false draws
    // a disabled button like an enabled one.
    void paint_frame(QPainter& p, bool disabled_look);
    // The icon's box: icon_size square with the icon's aspect ratio.
    QRect icon_rect() const;
    QRect text_rect_beside_icon() const;

private:
    void spin_step();
};

// A round button whose plus icon turns 45 degrees into a cancel cross and back.
class AnimatedPlusButton : public button_round_vireo
{
    Q_OBJECT
    Q_PROPERTY(double rotationAngle READ rotationAngle WRITE setRotationAngle)

public:
    explicit AnimatedPlusButton(QWidget* parent = nullptr);

    double rotationAngle() const { return rotation_angle_; }
    void setRotationAngle(double angle);
    bool cancel_mode = false;
    QPropertyAnimation* rotation_animation = nullptr;

    void animateToCancel();
    void animateToPlus();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animate_to(double angle);
    double rotation_angle_ = 0;
};
