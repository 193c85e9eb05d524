/*
 * Breaks card descriptions into lines by measuring them with the font metrics the caller passes,
 * which must be those of the font that shows the text. Both functions split the text at white
 * space and fill lines greedily, so runs of blanks shrink to one space. The tooltip version keeps
 * the line breaks of the text and has no limit on lines, while the card version flattens them and
 * stops at two.
 */
#include "quick_start_card_text.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>

namespace quick_start_card_text {

namespace {

QStringList wordsOf(const QString& text)
{
    // Static, so the pattern is compiled once and not on each call.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

int widthOf(const QFontMetrics& metrics, const QString& text) { return metrics.horizontalAdvance(text); }

} // namespace

QString wrapTooltip(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    if (text.isEmpty())
        return QString();
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        bool anyWord = false;
        for (const QString& word : wordsOf(line)) {
            anyWord = true;
            if (current.isEmpty()) {
                current = widthOf(metrics, word) > maxWidth ? metrics.elidedText(word, Qt::ElideRight, maxWidth) : word;
                continue;
            }
            const QString candidate = current + QLatin1Char(' ') + word;
            if (widthOf(metrics, candidate) <= maxWidth) {
                current = candidate;
                continue;
            }
            // The word did not fit behind the others, so the line is closed and the word opens the
            // next one.
            out << current;
            current = widthOf(metrics, word) > maxWidth ? metrics.elidedText(word, Qt::ElideRight, maxWidth) : word;
        }
        // The last line of each paragraph is still in current when the words run out.
        if (anyWord)
            out << current;
        else
            out << QString(); // empty lines are kept
    }
    return out.join(QLatin1Char('\n'));
}

QString fitTwoLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QStringList words = wordsOf(flat);
    if (words.isEmpty())
        return QString();

    QStringList lines;
    QString current;
    int i = 0;
    while (i < words.size() && lines.size() < 2) {
        const QString& word = words.at(i);
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (widthOf(metrics, candidate) <= width) {
            current = candidate;
            ++i;
        } else if (!current.isEmpty()) {
            // i stays where it is: the same word is tried again on the next line.
            lines << current;
            current.clear();
        } else {
            // A word wider than the label on its own: it gets the line, elided, and ends the filling.
            lines << metrics.elidedText(word, Qt::ElideRight, width);
            ++i;
            break;
        }
    }
    if (!current.isEmpty() && lines.size() < 2)
        lines << current;
    // Words are left over, so they are all joined to the last line and the whole is elided. If two
    // words fit a line, "aa bb cc dd ee" gives "aa bb" and "cc dd", and then "cc dd ee" is cut to
    // the width with an ellipsis.
    if (i < words.size() && !lines.isEmpty()) {
        QString last = lines.takeLast();
        for (int k = i; k < words.size(); ++k)
            last += QLatin1Char(' ') + words.at(k);
        lines << metrics.elidedText(last, Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace quick_start_card_text
