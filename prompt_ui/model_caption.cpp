#include "model_caption.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

QChar const ellipsis(0x2026);

QStringList words_of(QString const& name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool has_digit(QString const& word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// How many leading words name shares with every name that starts with its
// first word, up to the first word with a digit (a version or size tells
// models apart); never all of its words, and none when no other name shares
// its first word.
int family_length(QStringList const& words, QStringList const& names)
{
    int length = 0;
    while (length + 1 < words.size() && !has_digit(words[length]))
        ++length;
    if (length == 0)
        return 0;
    int relatives = 0;
    for (QString const& other : names) {
        QStringList const theirs = words_of(other);
        if (theirs.isEmpty() || theirs.first() != words.first() || theirs == words)
            continue;
        ++relatives;
        int shared = 0;
        while (shared < length && shared < theirs.size() && theirs[shared] == words[shared])
            ++shared;
        length = shared;
    }
    return relatives > 0 ? length : 0;
}

} // namespace

QString model_caption(QString const& name, QStringList const& names, QFontMetrics const& metrics, int room)
{
    auto const fits = [&](QString const& text) { return metrics.horizontalAdvance(text) <= room; };
    if (fits(name))
        return name;
    QStringList const words = words_of(name);
    int const family = family_length(words, names);
    QStringList const rest = words.mid(family);
    QString const tail = rest.join(QLatin1Char(' '));
    if (family > 0) {
        // "GPT I… 2.5 Fast 1K": as much of the family as leaves the rest whole.
        QString const head = QStringList(words.mid(0, family)).join(QLatin1Char(' '));
        int const head_room = room - metrics.horizontalAdvance(QLatin1Char(' ') + tail);
        QString short_head = metrics.elidedText(head, Qt::ElideRight, head_room);
        // "Nano…" rather than "Nano …".
        if (short_head.endsWith(QStringLiteral(" ") + ellipsis))
            short_head.remove(short_head.size() - 2, 1);
        if (short_head.size() > 1)
            return short_head + QLatin1Char(' ') + tail;
        if (fits(ellipsis + tail))
            return ellipsis + tail;
    }
    // Version and size stay whole; the class words between them are cut.
    QString const gone = family > 0 ? QString(ellipsis) : QString();
    if (rest.size() >= 3) {
        QString const first = gone + rest.first() + QLatin1Char(' ');
        QString const last = QLatin1Char(' ') + rest.last();
        QString const middle = QStringList(rest.mid(1, rest.size() - 2)).join(QLatin1Char(' '));
        int const middle_room = room - metrics.horizontalAdvance(first + last);
        QString const short_middle = metrics.elidedText(middle, Qt::ElideRight, middle_room);
        if (short_middle.size() > 1)
            return first + short_middle + last;
    }
    if (rest.size() == 2) {
        // "FLUX.1 Kon…": the version stays.
        QString const first = gone + rest.first() + QLatin1Char(' ');
        QString const last = metrics.elidedText(rest.last(), Qt::ElideRight, room - metrics.horizontalAdvance(first));
        if (last.size() > 1)
            return first + last;
    }
    return metrics.elidedText(tail, Qt::ElideMiddle, room);
}
