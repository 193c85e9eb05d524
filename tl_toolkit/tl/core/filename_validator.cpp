/*
 * Judges a file-name pattern by a series of checks and returns at the first that decides, without
 * changing the text or the cursor position. With no placeholders set, any '%' is Invalid.
 */
#include "tl/core/filename_validator.h"

namespace tl {

QValidator::State filename_validator::validate(QString& text, int&) const
{
    static QString const rejected = QStringLiteral("\\:?\"<>|");
    for (QChar c : text)
        if (rejected.contains(c))
            return Invalid;
    if (max_slash_count_ != -1 && text.count(QLatin1Char('/')) > max_slash_count_)
        return Invalid;
    if (forbid_dot_dot_ && text.contains(QLatin1String("..")))
        return Invalid;
    if (valid_placeholders_.isEmpty() && text.contains(QLatin1Char('%')))
        return Invalid;
    for (int i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i + 1)) {
        // A '%' at the very end is Intermediate rather than Invalid, so that the user can still
        // type the placeholder letter.
        if (i == text.size() - 1)
            return Intermediate;
        QChar const next = text.at(i + 1);
        if (next != QLatin1Char('%') && !valid_placeholders_.contains(next))
            return Invalid;
    }
    if (text.isEmpty())
        return Acceptable;
    for (QChar c : text)
        if (!c.isPrint())
            return Invalid;
    return Acceptable;
}

} // namespace tl
