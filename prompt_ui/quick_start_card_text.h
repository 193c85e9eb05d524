#pragma once

#include <QString>

class QFontMetrics;

namespace quick_start_card_text {

// The tooltip of a card's description: every line wrapped at whole words to
// maxWidth pixels; a word wider than that on its own is elided.
QString wrapTooltip(const QString& text, const QFontMetrics& metrics, int maxWidth = 360);

// The description as the card shows it: at most two lines of width pixels
// filled word by word; words that do not fit any more end the second line in
// an ellipsis.
QString fitTwoLines(const QString& text, const QFontMetrics& metrics, int width);

} // namespace quick_start_card_text
