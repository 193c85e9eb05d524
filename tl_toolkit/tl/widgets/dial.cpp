/*
 * Keeps an integer QDial position, a float value and a bound text field in step. Drags, typed text
 * and the right-button reset all end in setValue_float, which checks the value, moves the knob,
 * rewrites the text and then calls the hook. The setting_ flag is raised around its own knob move,
 * because the resulting valueChanged would otherwise come back in as a drag.
 */
#include "tl/widgets/dial.h"

#include <QDoubleValidator>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace tl {

dial::dial(double minimum, double maximum, double default_value, QWidget* parent)
    : dial(minimum, maximum, default_value, float(minimum), float(maximum), parent)
{
}

dial::dial(double minimum, double maximum, double default_value, float accept_min, float accept_max, QWidget* parent)
    : QDial(parent), default_value(float(default_value)), accept_min(accept_min), accept_max(accept_max)
{
    knob_image.load(QStringLiteral(":/gui/poti/gui.png"));
    setRange(int(minimum * 1000), int(maximum * 1000));
    setFocusPolicy(Qt::NoFocus);
    // Start at the default with last and current value defined, whether or
    // not the default lies inside the accepted range.
    setting_ = true;
    setValue(int(1000 * this->default_value));
    setting_ = false;
    last_value = current_value = this->default_value;
    setStyleSheet(QStringLiteral(
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    // A drag moves the position through QDial's own mapping; it reaches the
    // text field and the hook here, never from painting.
    connect(this, &QDial::valueChanged, this, [this](int position) {
        if (!setting_)
            setValue_float(float(position) / 1000);
    });
}

QString dial::format_value(const QString& format, float v)
{
    // The limits apply to the signed value before rounding, so 9.996 gives "10.00" and -50 gives
    // "-50.00".
    const int decimals = v < 10 ? 2 : (v < 100 ? 1 : 0);
    return QString(format).replace(QLatin1String("%1"), QString::number(double(v), 'f', decimals));
}

float dial::setValue_float(float v)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is turned
    // away too.
    if (v == last_value || !(v >= accept_min && v <= accept_max))
        return last_value;
    setting_ = true;
    // The position is the value in thousandths, cut toward zero: 2.5 becomes 2500.
    setValue(int(1000 * v));
    setting_ = false;
    current_value = v;
    if (line_edit)
        line_edit->setText(format_value(line_edit->format, v));
    if (on_value_changed)
        on_value_changed(v);
    // Stored after the hook, which thus still finds the previous value here and the new one in
    // current_value.
    last_value = v;
    return last_value;
}

void dial::set_line_edit(dial_text* edit)
{
    line_edit = edit;
    if (edit) {
        edit->dial = this;
        // Shows the value at once, also when it already is the default.
        edit->setText(format_value(edit->format, current_value));
    }
    // Binding a field also asks for the default, even with a null edit; setValue_float ignores
    // this when the default is already set.
    setValue_float(default_value);
}

int dial::frame_index() const
{
    // A range of 0 to 10 with the knob at 5 gives 0.5 * 60, frame 30.
    const float low = float(minimum()) / 1000, high = float(maximum()) / 1000;
    if (high == low)
        return 0;
    return std::clamp(int((float(value()) / 1000 - low) / (high - low) * 60), 0, 60);
}

void dial::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        setValue_float(default_value);
    QDial::mouseReleaseEvent(event);
}

void dial::mouseMoveEvent(QMouseEvent* event) { QDial::mouseMoveEvent(event); }

void dial::wheelEvent(QWheelEvent*) {}

void dial::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = 0, y = 0;
    if (on_paint)
        on_paint(painter, x, y);
    const int i = frame_index();
    // Frames are stacked 69 pixels apart, so frame 2 is cut from y = 155; x and y carry any shift
    // set by on_paint.
    painter.drawImage(QRect(x, y, 33, 40), knob_image, QRect(18, 69 * i + 17, 33, 40));
}

dial_text::dial_text(double bottom, double top, QString format) : format(std::move(format))
{
    setValidator(new QDoubleValidator(bottom, top, 0, this));
    // textEdited fires for user edits only, so the dial's own setText calls do not come back here.
    connect(this, &QLineEdit::textEdited, this, &dial_text::text_changed);
}

// Text that is still no number after fixup, such as an empty field, puts the dial back to its
// default.
void dial_text::apply(QString text)
{
    if (validator())
        validator()->fixup(text);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (dial)
        dial->setValue_float(ok ? float(v) : dial->default_value);
}

void dial_text::text_changed(QString text)
{
    // While the user types the field has the focus and nothing is applied.
    if (!hasFocus())
        apply(std::move(text));
}

void dial_text::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    apply(this->text());
}

void dial_text::keyReleaseEvent(QKeyEvent* event)
{
    // Dropping the focus triggers focusOutEvent, which applies the text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        clearFocus();
    QLineEdit::keyReleaseEvent(event);
}

} // namespace tl
