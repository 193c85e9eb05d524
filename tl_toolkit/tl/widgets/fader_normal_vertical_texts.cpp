/*
 * Stacks an optional caption, a vertical fader and another optional caption in a fixed-size
 * column. The constructor does all the work, and callers reach the fader itself through the public
 * member.
 */
#include "tl/widgets/fader_normal_vertical_texts.h"

#include "tl/widgets/fader.h"
#include "tl/widgets/qt_layout.h"

#include <QLabel>

namespace tl {

fader_normal_vertical_texts::fader_normal_vertical_texts(double minimum, double maximum, double default_value,
                                                         bool logarithmic, bool center_mark, const QString& top_text,
                                                         const QString& bottom_text)
{
    const int captions = (top_text.isEmpty() ? 0 : 1) + (bottom_text.isEmpty() ? 0 : 1);
    // Each caption that is present adds its 20 pixel row to the 230 pixels of the fader: 230
    // without captions, 250 with one, 270 with both.
    setFixedSize(22, 230 + 20 * captions);
    auto* grid = new qt::layout(1, false);
    setLayout(grid);
    auto caption = [grid](const QString& text) {
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        grid->add(label, qt::property::row_height(20));
    };
    if (!top_text.isEmpty())
        caption(top_text);
    fader = grid->add(new fader_normal_vertical(minimum, maximum, default_value, logarithmic, center_mark));
    if (!bottom_text.isEmpty())
        caption(bottom_text);
}

} // namespace tl
