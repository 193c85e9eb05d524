#include "tl/files/file_name_rule.h"

#include <QTextBoundaryFinder>

namespace tl {

QString fileNameForName(const QString& name, int maxUtf8Bytes)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString out = name;
    for (int i = 0; i < out.size(); ++i) {
        const QChar ch = out.at(i);
        if (ch.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i; // a whole pair is one character
            continue;
        }
        // A NUL would end the name the system gets; other control characters
        // spoil it, and a lone surrogate is written as "?" and read back as
        // another name.
        if (ch.isSurrogate() || ch.category() == QChar::Other_Control || reserved.contains(ch))
            out[i] = QLatin1Char('_');
    }
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return leftWithinUtf8Bytes(out, maxUtf8Bytes);
}

QString leftWithinUtf8Bytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    int bytes = 0;
    for (int next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        bytes += text.midRef(end, next - end).toUtf8().size();
        if (bytes > maxBytes)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace tl
