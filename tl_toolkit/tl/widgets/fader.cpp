/*
 * Maps a float value onto the integer positions of a QSlider and draws the result from sprite
 * sheets. Changes made in code pass through setValue_float; a drag moves the slider directly and
 * is noticed during painting, where notify_painted_position compares the position with last_value.
 * That field holds the position last dealt with, so both paths must keep it current or a change is
 * reported twice or missed.
 */
#include "tl/widgets/fader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// The smallest value a logarithmic fader maps; log10 of anything at or below
// zero has no position.
constexpr double log_floor = 1e-6;

const char* tooltip_style = "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,"
                            "47,47);}";

} // namespace

fader::fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& handle_image_path)
    : QSlider(Qt::Horizontal), default_value(default_value), last_value(int(default_value)), logarithmic(logarithmic)
{
    handle_image.load(handle_image_path);
    setFocusPolicy(Qt::NoFocus);
    // The range comes first because the value is clamped to it.
    setRange(position_of(minimum), position_of(maximum));
    // No hook can be set yet, so this notification reaches nobody.
    setValue_float(float(default_value), true);
}

fader::fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& handle_image_path,
             const QString& disabled_image_path)
    : fader(minimum, maximum, default_value, logarithmic, handle_image_path)
{
    disabled_image.load(disabled_image_path);
}

int fader::position_of(double v) const
{
    if (!logarithmic)
        return int(v);
    // The cut toward zero loses a little: 100 maps to 200000, but 2 maps to 30102, which reads
    // back as about 1.99995.
    return int(std::log10(std::max(v, log_floor)) * 100000);
}

float fader::value_float() const
{
    if (logarithmic)
        return float(std::pow(10.0, value() / 100000.0));
    return float(value());
}

float fader::fraction() const
{
    if (maximum() == minimum())
        return 0;
    // Measured in positions, so on a logarithmic fader from 1 to 100 the value 10 lies at 0.5.
    return float(value() - minimum()) / float(maximum() - minimum());
}

// With 121 frames the middle gives frame 60, and the cut to int keeps the last frame for the very
// end of the range.
int fader::frame_index(int frames) const { return std::clamp(int(fraction() * float(frames - 1)), 0, frames - 1); }

int fader::setValue_float(float v, bool notify)
{
    float clamped;
    if (logarithmic) {
        // Compared as whole numbers, since a position reads back slightly off; at 100 a request
        // for 100.4 therefore changes nothing.
        if (std::lroundf(float(std::pow(10.0, value() / 100000.0))) == std::lroundf(v))
            return value();
        const auto low = float(std::pow(10.0, minimum() / 100000.0));
        const auto high = float(std::pow(10.0, maximum() / 100000.0));
        clamped = v < low ? low : std::min(v, high);
        setValue(int(std::log10(clamped) * 100000));
    } else {
        if (value() == int(v))
            return value();
        clamped = v < float(minimum()) ? float(minimum()) : std::min(v, float(maximum()));
        // The position drops the fraction but the hook still gets it: 7.9 sets position 7 and
        // reports 7.9.
        setValue(int(clamped));
    }
    if (notify && on_value_changed)
        on_value_changed(clamped);
    // Marks the move as handled, so the repaint that follows does not report it again, nor at all
    // when notify is false.
    last_value = value();
    return value();
}

void fader::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the hook gets the position as it stands after the press.
    QSlider::mousePressEvent(event);
    if (on_press)
        on_press(value_float());
}

void fader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && on_release_left)
        on_release_left(value_float());
    if (event->button() == Qt::RightButton) {
        if (on_release_right)
            on_release_right();
        else
            setValue_float(float(default_value), true);
    }
    // Runs for every button, even if the position has not moved.
    if (on_value_changed)
        on_value_changed(value_float());
    if (on_release_deferred) {
        // Runs after this handler is done. The timer is tied to the fader and lapses if that is
        // destroyed first; the hook is tested again because it may have been cleared meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (on_release_deferred)
                on_release_deferred(value_float());
        });
    }
    // Every release ends with exactly one sliderReleased().
    bool released = false;
    // QSlider sends the signal itself only when its handle was held down. The lambda refers to a
    // local variable, so the connection must end before this method returns.
    const auto watch = connect(this, &QSlider::sliderReleased, this, [&released] { released = true; });
    QSlider::mouseReleaseEvent(event);
    disconnect(watch);
    if (!released)
        emit sliderReleased();
}

void fader::wheelEvent(QWheelEvent*) {}
void fader::keyPressEvent(QKeyEvent*) {}
void fader::keyReleaseEvent(QKeyEvent*) {}

void fader::notify_painted_position()
{
    if (on_value_changed && last_value != value()) {
        // Deferred so that the hook does not run inside a paint event; it reads the value when the
        // timer fires.
        QTimer::singleShot(0, this, [this] {
            if (on_value_changed)
                on_value_changed(value_float());
        });
    }
    // Updated right away, so another repaint before the timer fires queues no second call.
    last_value = value();
}

fader_small::fader_small(double minimum, double maximum, double default_value, bool logarithmic)
    : fader(minimum, maximum, default_value, logarithmic, QStringLiteral(":/gui/fader/fader_small.png"),
            QStringLiteral(":/gui/fader/fader_small_disabled.png"))
{
    setFixedSize(81, 12);
    setStyleSheet(QStringLiteral("QSlider{border: none;} ") + QLatin1String(tooltip_style));
}

QSize fader_small::sizeHint() const { return QSize(81, 12); }

void fader_small::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = 0, y = 0;
    if (on_paint_before)
        on_paint_before(painter, x, y);
    const int i = frame_index(121);
    // Frames are stacked 32 pixels apart: frame 60 is cut from y = 1930.
    painter.drawImage(QRect(x, y, 81, 12), isEnabled() ? handle_image : disabled_image, QRect(2, 32 * i + 10, 81, 12));
    notify_painted_position();
}

fader_normal_vertical::fader_normal_vertical(double minimum, double maximum, double default_value, bool logarithmic,
                                             bool center_mark)
    : fader(minimum, maximum, default_value, logarithmic,
            QStringLiteral(":/gui/fader/fader_normal_%1center_mark_vertical.png")
                .arg(center_mark ? QString() : QStringLiteral("no_")))
{
    setStyleSheet(QStringLiteral("QSlider::groove:vertical{ width:14px;background:rgba(255,255,255, 64);margin:  0px   "
                                 "2px 0px   0px;}QSlider::handle:vertical{height:35px;background:rgba(127,127,127,127);"
                                 "margin:  0px  -2px 0px   0px;}"));
    setFixedSize(22, 230);
    // Needed because the base constructor makes a horizontal slider.
    setOrientation(Qt::Vertical);
}

void fader_normal_vertical::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = 0, y = 0;
    if (on_paint_before)
        on_paint_before(painter, x, y);
    // No disabled image is loaded here, so half opacity takes its place.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const int i = frame_index(121);
    // Frames stand side by side, 40 pixels apart: frame 60 is cut from x = 2409.
    painter.drawImage(QRect(x, y, 22, 230), handle_image, QRect(40 * i + 9, 10, 22, 230));
    notify_painted_position();
}

} // namespace tl
