/*
 * Converts settings between a key-to-value map and INI text, in both directions. Writing sorts the
 * keys into sections, escapes each key with append_key, and spells each value in two stages:
 * value_text chooses the "@Type(...)" form and append_text adds escapes and quotes. Reading runs
 * next_line over the whole text to cut it into sections, then over each section to find its keys,
 * where read_key and read_value undo the escapes and value_of undoes the type form. Nothing is
 * kept between calls. Each escape has a writer and a reader here, so the two have to change
 * together.
 */
#include "tl/app/settings_ini.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace tl {

namespace {

char const hex_digits[] = "0123456789ABCDEF";

// Takes a whole UTF-16 unit from append_text. Callers holding a char go through uchar first, so
// that a byte above 0x7f is not sign-extended.
bool is_hex_digit(uint c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The argument has to be a hex digit already, since whatever is not 0-9 or a-f is treated as A-F.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// ---- writing ----

// Letters, digits, '_', '-' and '.' stay; '/' becomes '\'; the rest %XX or %UXXXX.
void append_key(QString const& key, QByteArray& out)
{
    // Works on UTF-16 units, so a character outside the basic plane becomes two %U escapes, one
    // per surrogate. A space gives %20, U+00E9 gives %E9 and U+20AC gives %U20AC.
    for (QChar const c : key) {
        uint const u = c.unicode();
        if (u == '/') {
            out += '\\';
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                   u == '-' || u == '.') {
            out += char(u);
        } else if (u <= 0xff) {
            out += '%';
            out += hex_digits[u >> 4];
            out += hex_digits[u & 0xf];
        } else {
            out += "%U";
            // Four digits with the highest first, leading zeros included, because read_key takes
            // exactly four after "%U".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex_digits[(u >> shift) & 0xf];
        }
    }
}

// Each streamed byte becomes one Latin-1 character, so all 256 byte values survive as text for
// append_text to escape. The version fixes the byte layout and has to equal the one value_of
// passes to unstreamed for the same prefix.
QString streamed(char const* prefix, QVariant const& value, QDataStream::Version version)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(version);
        stream << value;
    }
    return QLatin1String(prefix) + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// One value as Qt spells it before escaping.
QString value_text(QVariant const& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        QByteArray const bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
    }
    // These types are written as bare text and lose their type: the integer 5 comes back from
    // value_of as the string "5", and whoever reads the setting converts it.
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString const text = value.toString();
        // A NUL would end the text for readers that stop there.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        // A leading '@' is doubled so that the text is not taken for an encoding: "@home" is
        // written "@@home", and value_of removes one '@' again.
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        QRect const r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        QSize const s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        QPoint const p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    // Dates have a prefix and stream version of their own; the types not listed above fall to
    // "@Variant(" with the older layout.
    case QMetaType::QDateTime:
        return streamed("@DateTime(", value, QDataStream::Qt_5_6);
    default:
        return streamed("@Variant(", value, QDataStream::Qt_4_0);
    }
}

// Control characters, '"', '\' and everything past ASCII as C escapes; quoted
// when it holds ';', ',' or '=' or starts or ends with a space.
void append_text(QString const& text, QByteArray& out)
{
    // The buffer already holds the key and perhaps earlier list items, so quotes must go around
    // this text alone, from here on.
    int const start = out.size();
    bool quote = false;
    // A hex digit right after a numeric escape would be read as part of it.
    bool after_number = false;
    for (QChar const c : text) {
        uint const u = c.unicode();
        // Outside quotes, next_line would end the line at a ';' and read_value would start a new
        // list item at a ','.
        if (u == ';' || u == ',' || u == '=')
            quote = true;
        // U+00E9 followed by "ab" is written "\xe9\x61\x62": with a plain 'a', read_value would
        // take "e9a" as one number. The flag stays set here, so the digits are escaped until some
        // other character comes.
        if (after_number && is_hex_digit(u)) {
            out += "\\x" + QByteArray::number(u, 16);
            continue;
        }
        after_number = false;
        switch (u) {
        case 0:
            out += "\\0";
            after_number = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(u);
            break;
        default:
            // Escaping from 0x7f up keeps the output pure ASCII, so it reads the same with or
            // without a codec. The escape has no fixed width: U+20AC becomes "\x20ac".
            if (u <= 0x1f || u >= 0x7f) {
                out += "\\x" + QByteArray::number(u, 16);
                after_number = true;
            } else {
                out += char(u);
            }
        }
    }
    // read_value drops unquoted spaces at either end, hence the quotes. The size test comes first
    // because an empty text adds nothing, and there would be no character at start to look at.
    if (quote || (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void append_value(QVariant const& value, QByteArray& out)
{
    // A QVariantList of one item goes to value_text as "@Variant(", because without a comma it
    // would read back as a bare value. A QStringList of one item is written as that item and does
    // read back as a single string.
    bool const list = value.userType() == QMetaType::QStringList ||
                      (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        append_text(value_text(value), out);
        return;
    }
    QVariantList const items = value.toList();
    // An empty list reads back as an invalid value, whose list is empty.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    // Each item is escaped and quoted by itself, so the separating comma stays outside quotes. The
    // space after it is skipped on reading.
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_text(value_text(items.at(i)), out);
    }
}

// ---- reading ----

bool is_line_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offsets into the byte array that was scanned, not a copy: they mean nothing for another array.
struct ini_line
{
    int start = 0;
    int length = 0;
    int equals = -1; // position of the first '=' outside quotes, or -1
};

// The next line from pos: leading white space and comment lines skipped; a
// quoted value and a backslash before the line end carry it on.
bool next_line(QByteArray const& data, int& pos, ini_line& line)
{
    int const size = data.size();
    bool in_quotes = false;
    // Callers reuse one ini_line for many calls, so the position from the previous line has to be
    // cleared.
    line.equals = -1;
    int start = pos;
    while (start < size && is_line_space(data.at(start)))
        ++start;
    int i = start;
    while (i < size) {
        char const c = data.at(i++);
        if (c == '=') {
            // Only the first '=' separates key from value: "a=b=c" is key "a" with value "b=c".
            if (!in_quotes && line.equals < 0)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!in_quotes) {
                // Steps back so that the line end is not part of the length; the next call skips
                // it as leading white space.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The byte after a backslash is consumed unseen, so an escaped quote does not toggle
            // in_quotes and an escaped line end does not end the line. A two-byte line end counts
            // as one, in either order.
            if (i < size) {
                char const escaped = data.at(i++);
                if (i < size) {
                    char const after = data.at(i);
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            // Inside quotes line ends and ';' are ordinary, so an unclosed quote carries the line
            // on to the next quote or the end of the data.
            in_quotes = !in_quotes;
        } else if (c == ';') {
            // A ';' in first place is a comment: start moves past it and the white space after it,
            // so one call can pass several comments in a row.
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && is_line_space(data.at(i)))
                    ++i;
                start = i;
            } else if (!in_quotes) {
                // In "a=1 ;note" the line ends before the ';', which the next call then finds in
                // first place and skips as a comment.
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    // Leading white space is already gone, so an empty line here means that the data is used up.
    return line.length > 0;
}

// The inverse of append_key; a '%' that starts no escape stays.
QString read_key(QByteArray const& data, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        char const c = data.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        // A '%' in the last place has no room for digits and is kept. Other bytes are read as
        // Latin-1.
        if (c != '%' || i == to - 1) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (data.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        // When too few bytes are left, ok stays false and the '%' is kept, just as for digits that
        // do not parse. "%20" yields a space and moves on three bytes, "%U20AC" six; "%zz" keeps
        // its '%' and goes on with 'z'.
        bool ok = false;
        int const code = first + digits > to ? 0 : data.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
    return key;
}

// Never cuts below limit characters, which is how read_value protects spaces that came from
// escapes or quotes.
void chop_trailing_spaces(QString& text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// Check is_list first: for a list, text still holds the last item, which is in list as well.
struct read_text
{
    QString text;
    QStringList list;
    bool is_list = false;
};

// A value as written by append_value: escapes resolved, quotes removed,
// unquoted commas splitting a list, unquoted trailing spaces dropped.
read_text read_value(QByteArray const& data, int from, int to, QTextCodec* codec)
{
    // Accepts more than append_text writes: '?' and the single quote may be escaped too.
    static char const escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    read_text result;
    QString& text = result.text;
    bool in_quotes = false;
    bool quoted = false;
    int i = from;
    auto skip_spaces = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skip_spaces();
    // Trailing spaces are dropped back to here, never the escaped ones.
    int chop_limit = 0;
    // Cleared when the value ends in a lone backslash or a numeric escape; the spaces before that
    // then stay.
    bool chop_at_end = true;
    while (i < to) {
        char const c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                chop_at_end = false;
                break;
            }
            char const e = data.at(i++);
            bool simple = false;
            for (auto const& pair : escapes)
                if (e == pair[0]) {
                    text += QLatin1Char(pair[1]);
                    simple = true;
                    break;
                }
            if (simple) {
                // nothing more
            } else if (e == 'x') {
                if (i >= to) {
                    chop_at_end = false;
                    break;
                }
                if (is_hex_digit(uchar(data.at(i)))) {
                    quint32 code = 0;
                    // Takes every hex digit that follows, with no limit on the width, and keeps
                    // the low 16 bits: "\x120ac" gives U+20AC. This is why append_text escapes a
                    // hex digit that follows a number.
                    while (i < to && is_hex_digit(uchar(data.at(i))))
                        code = (code << 4) + quint32(hex_value(data.at(i++)));
                    text += QChar(ushort(code & 0xffff));
                    if (i >= to)
                        chop_at_end = false;
                }
            } else if (e >= '0' && e <= '7') {
                // The NUL written as "\0" arrives here, and further octal digits extend it: "\101"
                // is 65, the letter A.
                quint32 code = quint32(e - '0');
                while (i < to && data.at(i) >= '0' && data.at(i) <= '7')
                    code = (code << 3) + quint32(data.at(i++) - '0');
                text += QChar(ushort(code & 0xffff));
                if (i >= to)
                    chop_at_end = false;
            } else if (e == '\n' || e == '\r') {
                // An escaped line end joins two lines and adds no text. A pair of different
                // line-end bytes is taken whole, as in next_line.
                if (i < to) {
                    char const next = data.at(i);
                    if ((next == '\n' || next == '\r') && next != e)
                        ++i;
                }
            }
            // Any other escaped character is dropped.
            chop_limit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            // The quotes themselves are not added to the text. Once an item has had quotes its
            // trailing spaces are not chopped, and spaces right after the closing quote are
            // skipped.
            quoted = true;
            in_quotes = !in_quotes;
            if (!in_quotes) {
                skip_spaces();
                chop_limit = text.size();
            }
            continue;
        }
        if (c == ',' && !in_quotes) {
            if (!quoted)
                chop_trailing_spaces(text, chop_limit);
            // Closes one item and resets the state kept per item. The last item has no comma after
            // it and is added after the loop, so "a," gives two items, the second empty.
            result.is_list = true;
            result.list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skip_spaces();
            chop_limit = 0;
            continue;
        }
        // Gathers a run of plain bytes to convert in one piece. It stops only at ASCII bytes,
        // which never occur inside a UTF-8 sequence, so no character is cut in two. Starting at i
        // + 1 guarantees progress when a quoted comma begins the run.
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        if (codec)
            text += codec->toUnicode(data.constData() + i, j - i);
        else
            text += QString::fromLatin1(data.constData() + i, j - i);
        i = j;
    }
    if (chop_at_end && !quoted)
        chop_trailing_spaces(text, chop_limit);
    if (result.is_list)
        result.list.append(text);
    return result;
}

// The numbers of "@Rect(1 2 3 4)" and the like, from the '(' at open.
QStringList arguments(QString const& text, int open)
{
    // Each space ends an item, even an empty one: "640 480" gives two items, but a doubled space
    // gives three, and the count test in value_of then fails.
    QStringList result;
    QString item;
    for (int i = open + 1; i < text.size(); ++i) {
        QChar const c = text.at(i);
        if (c == QLatin1Char(')')) {
            result.append(item);
        } else if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

QVariant unstreamed(QString const& text, int offset, QDataStream::Version version)
{
    // The closing ')' is still among the bytes; the stream reads only what the value takes and
    // leaves it.
    QByteArray bytes = text.midRef(offset).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    return value;
}

QVariant value_of(QString const& text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        // 11 is the length of "@ByteArray(" and 12 adds the ')': of the 14 characters in
        // "@ByteArray(ab)", 2 remain. The other prefixes are counted the same way.
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text.startsWith(QLatin1String("@Variant(")))
            return unstreamed(text, 9, QDataStream::Qt_4_0);
        if (text.startsWith(QLatin1String("@DateTime(")))
            return unstreamed(text, 10, QDataStream::Qt_5_6);
        if (text.startsWith(QLatin1String("@Rect("))) {
            QStringList const a = arguments(text, 5);
            // With a wrong number of items the code runs on to the end and returns the text as it
            // stands, so the value is not lost.
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            QStringList const a = arguments(text, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            QStringList const a = arguments(text, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // Comes after the encodings, none of which begins with "@@", so a doubled text ending in ')'
    // gets here as well.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// A list of texts, or of values when any item is an encoded one.
QVariant list_value_of(QStringList const& items)
{
    QStringList texts = items;
    for (QString& item : texts) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.size() >= 2 && item.at(1) == QLatin1Char('@')) {
            item.remove(0, 1);
            continue;
        }
        // Starts again from items, not texts, where earlier items may have lost an '@' already:
        // value_of would then take "@@Size(1 2)" for a size.
        QVariantList values;
        values.reserve(items.size());
        for (QString const& each : items)
            values.append(value_of(each));
        return values;
    }
    return texts;
}

} // namespace

QByteArray settings_ini_text(QSettings::SettingsMap const& map)
{
    // One section per first group, "General" for the keys without one, the
    // sections and their keys in the order of their names, as Qt writes them.
    QMap<QString, QVector<QPair<QString, QVariant>>> sections;
    // Only the first '/' splits: "a/b/c" goes to section "a" as "b/c", whose remaining '/'
    // append_key writes as a backslash.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        int const slash = it.key().indexOf(QLatin1Char('/'));
        QString const section = slash < 0 ? QString() : it.key().left(slash);
        QString const name = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].append({name, it.value()});
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        append_key(section.key(), header);
        // The empty name sorts first, so "[General]" leads the file. A group really called General
        // is marked with a '%', which no escape from append_key can imitate, since there a hex
        // digit or 'U' follows.
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General";
        if (!out.isEmpty())
            out += '\n';
        out += '[' + header + "]\n";
        for (auto const& entry : section.value()) {
            append_key(entry.first, out);
            out += '=';
            append_value(entry.second, out);
            out += '\n';
        }
    }
    return out;
}

QSettings::SettingsMap settings_from_ini_text(QByteArray const& text)
{
    int pos = 0;
    QTextCodec* codec = nullptr;
    // With the mark, values are decoded as UTF-8; without it, codec stays null and read_value
    // takes bytes as Latin-1. Keys never use the codec.
    if (text.startsWith("\xef\xbb\xbf")) {
        codec = QTextCodec::codecForName("UTF-8");
        pos = 3;
    }
    // Each section's text, from the end of its header line to the next
    // header, repeats joined; the keys before the first header are General's
    // from the first byte (so a byte order mark stays on the first key, as
    // with Qt).
    QMap<QString, QByteArray> sections;
    QString section;
    int section_start = 0;
    auto end_section = [&](int end) {
        QByteArray& body = sections[section];
        // A repeated section is joined by a line end, or its first line would run into the last
        // line of the earlier part.
        if (!body.isEmpty())
            body += '\n';
        body += text.mid(section_start, end - section_start);
    };
    ini_line line;
    // Stepping by lines, not searching for '[', keeps a bracket inside a quoted or continued value
    // from starting a section.
    while (next_line(text, pos, line)) {
        if (text.at(line.start) != '[')
            continue;
        // Has to run before section and section_start change, since it files the text gathered so
        // far under the old name.
        end_section(line.start);
        // Without a ']' on this line the name is the rest of the line: "[view" reads as "view".
        int const close = text.indexOf(']', line.start);
        QByteArray name = close < 0 || close >= line.start + line.length
                              ? text.mid(line.start + 1, line.length - 1)
                              : text.mid(line.start + 1, close - line.start - 1);
        name = name.trimmed();
        // The section name becomes a prefix for its keys, empty for General and otherwise ending
        // in '/': "[view]" with "zoom=2" gives "view/zoom".
        if (name.compare("general", Qt::CaseInsensitive) == 0)
            section.clear();
        else if (name.compare("%general", Qt::CaseInsensitive) == 0)
            section = QString::fromLatin1(name.constData() + 1) + QLatin1Char('/');
        else
            section = read_key(name, 0, name.size()) + QLatin1Char('/');
        section_start = pos;
    }
    end_section(text.size());

    // The sections in the order of their names, as Qt reads them.
    QSettings::SettingsMap map;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        QByteArray const& body = it.value();
        int at = 0;
        while (next_line(body, at, line)) {
            if (line.equals < 0)
                continue; // not a key: Qt passes it over as well
            // Spaces and tabs before the '=' do not belong to the key: "zoom = 2" sets "zoom".
            // Those after it are skipped by read_value.
            int key_end = line.equals;
            while (key_end > line.start && (body.at(key_end - 1) == ' ' || body.at(key_end - 1) == '\t'))
                --key_end;
            QString const key = it.key() + read_key(body, line.start, key_end);
            read_text const value = read_value(body, line.equals + 1, line.start + line.length, codec);
            // A key that occurs again replaces the earlier value, so the last line wins.
            map.insert(key, value.is_list ? list_value_of(value.list) : value_of(value.text));
        }
    }
    return map;
}

} // namespace tl
