#pragma once

#include <QDial>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace tl {

class dial_text;

// A rotary knob over a floating-point value with a resolution of 1/1000,
// painted from a sprite sheet of 61 positions. It mirrors its value into a
// bound text field and returns to its default on a right-button release.
class dial : public QDial
{
    Q_OBJECT

public:
    dial(double minimum, double maximum, double default_value, QWidget* parent);
    dial(double minimum, double maximum, double default_value, float accept_min, float accept_max, QWidget* parent);

    // Takes v when it is new and within accept_min ... accept_max; returns
    // the value last accepted.
    float setValue_float(float v);
    void set_line_edit(dial_text* edit);
    // The sprite-sheet frame of the current position, 0 ... 60.
    int frame_index() const;
    // v as the bound text field shows it: 2 decimals below 10, 1 below 100,
    // else none.
    static QString format_value(const QString& format, float v);

    QImage knob_image;
    QPointer<dial_text> line_edit;
    float default_value = 0;
    float last_value = 0;
    float current_value = 0;
    float accept_min = 0;
    float accept_max = 0;
    std::function<void(float)> on_value_changed;
    std::function<void(QPainter&, int& x, int& y)> on_paint;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // True while setValue_float moves the knob, so the position change is
    // not taken for a drag.
    bool setting_ = false;
};

// The line edit bound to a dial: the dial takes the typed number when the
// field loses the focus or Return or Enter is released.
class dial_text : public QLineEdit
{
    Q_OBJECT

public:
    dial_text(double bottom, double top, QString format);

    QPointer<::tl::dial> dial;
    QString format;

public slots:
    void text_changed(QString text);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void apply(QString text);
};

} // namespace tl
