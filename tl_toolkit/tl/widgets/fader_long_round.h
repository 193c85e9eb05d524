#pragma once

#include "tl/widgets/fader.h"

#include <QColor>

namespace tl {

// A horizontal fader with a caption and value text, a rounded track, a mark
// at the default value and a knob image (the colour sliders).
class fader_long_round : public fader
{
    Q_OBJECT

public:
    fader_long_round(double minimum, double maximum, double default_value, bool logarithmic, const QString& text,
                     int decimals, bool fixed_width, float display_low, float display_mid, float display_high);

    // The number shown for the current value.
    float shown_value() const;
    // The caption as drawn: its part up to the first ":" and the rest with
    // %1 filled in (the whole caption in the first part when it has no ":").
    std::pair<QString, QString> caption_parts() const;

    QString text;
    float display_low = 0;
    float display_mid = 0;
    float display_high = 0;
    int decimals = 0;
    std::function<float(float)> display_value;
    QColor fill_color = QColor(56, 56, 56, 255);
    QColor line_color = QColor(80, 80, 80, 255);
    QColor text_color = QColor(228, 228, 228, 255);
    QColor value_color = QColor(228, 228, 228, 255);
    bool bold = true;
    int point_size = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tl
