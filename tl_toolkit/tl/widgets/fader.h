#pragma once

#include <QImage>
#include <QSlider>

#include <functional>

namespace tl {

// A slider over a floating-point value, mapped linearly or logarithmically
// (position = log10(value) x 100000) onto its integer positions. Owners hear
// of presses, releases and changes through the hooks; a right-button release
// returns to the default value. Wheel and keyboard are ignored.
class fader : public QSlider
{
    Q_OBJECT

public:
    fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& handle_image_path);
    fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& handle_image_path,
          const QString& disabled_image_path);

    // Sets the value, clamped to the range; a value that lands on the
    // current position changes nothing. Returns the position.
    int setValue_float(float v, bool notify);
    // The value at the current position.
    float value_float() const;
    // The slider position of a value (log10 x 100000 for a logarithmic
    // fader); values at or below zero take the lowest logarithmic position.
    int position_of(double v) const;
    // Where the current position lies between minimum (0) and maximum (1);
    // 0 when the range is empty.
    float fraction() const;
    // The sprite-sheet frame of the current position, 0 ... frames - 1.
    int frame_index(int frames) const;

    QImage handle_image;
    QImage disabled_image;
    double default_value = 0;
    int last_value = 0;
    bool logarithmic = false;
    std::function<void(QPainter&, int& x, int& y)> on_paint_before;
    std::function<void(QPainter&, int& x, int& y)> on_paint_after;
    std::function<void(float)> on_value_changed;
    std::function<void(float)> on_release_left;
    std::function<void(float)> on_press;
    std::function<void(float)> on_release_deferred;
    std::function<void()> on_release_right;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // After painting: a position reached by dragging reaches the value hook
    // once, from the event loop.
    void notify_painted_position();
};

// An 81 x 12 horizontal fader drawn from a sprite sheet.
class fader_small : public fader
{
    Q_OBJECT

public:
    fader_small(double minimum, double maximum, double default_value, bool logarithmic);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 22 x 230 vertical fader drawn from a sprite sheet, with or without a
// centre mark.
class fader_normal_vertical : public fader
{
    Q_OBJECT

public:
    fader_normal_vertical(double minimum, double maximum, double default_value, bool logarithmic, bool center_mark);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tl
