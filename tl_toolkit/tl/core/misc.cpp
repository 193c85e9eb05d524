/*
 * Offers free functions for ordering text, placing rectangles, waiting for and creating files,
 * dates, character encodings and hashing. They keep no state between calls and need no order. The
 * integer rectangle turn and the path form of the file wait convert their arguments and leave the
 * work to their overloads. Failure is reported in different ways, by an empty or zero result, an
 * unchanged input or an exception, so look at each function before relying on it.
 */
#include "tl/core/misc.h"

#include "tl/core/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

bool is_digit(QChar c)
{
    ushort const u = c.unicode();
    if (u >= '0' && u <= '9')
        return true;
    // Decimal digits of other scripts count as well; the 0x80 test spares ASCII letters the
    // category lookup.
    return u >= 0x80 && c.category() == QChar::Number_DecimalDigit;
}

} // namespace

// Walks both texts in step and tells whether a sorts before b. A digit sorts before any other
// character, the rest go by UTF-16 code without regard to locale, so "B" comes before "a", and a
// text that is the start of the other comes first.
bool compare_qstring_naturally(QString const& a, QString const& b)
{
    int i = 0, j = 0;
    int const na = a.size(), nb = b.size();
    for (;;) {
        if (i >= na)
            return j < nb;
        if (j >= nb)
            return false;
        QChar const ca = a.at(i), cb = b.at(j);
        bool const da = is_digit(ca), db = is_digit(cb);
        if (da && db) {
            qint64 va = 0, vb = 0;
            for (; i < na && is_digit(a.at(i)); ++i)
                va = va * 10 + a.at(i).digitValue();
            for (; j < nb && is_digit(b.at(j)); ++j)
                vb = vb * 10 + b.at(j).digitValue();
            if (va != vb)
                return va < vb;
            // Runs of equal value are passed over whatever their length, so "a7" and "a07" each
            // sort as not before the other.
            continue;
        }
        if (da != db)
            return da;
        if (ca != cb)
            return ca.unicode() < cb.unicode();
        ++i;
        ++j;
    }
}

// Works with fractions of the frame and scales them to the turned one. With a 100x50 frame and no
// valid turned_size, the rect at (10, 5) of 20x10 turned once lands at left (1 - 15/50) * 50 = 35,
// top 10, with size 10x20.
QRectF qrect_rotate_90_inside_rect(QRectF const& rect, int turns, QSize const& size, QSize turned_size)
{
    double const x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    double const W = size.width(), H = size.height();
    bool const turned_valid = turned_size.width() >= 0 && turned_size.height() >= 0;
    double const X = turned_valid ? turned_size.width() : H;
    double const Y = turned_valid ? turned_size.height() : W;
    // The mask also takes negative turns: -1 becomes 3, a quarter turn counterclockwise.
    switch (turns & 3) {
    case 1:
        return QRectF((1 - (y + h) / H) * X, (x / W) * Y, (h / H) * X, (w / W) * Y);
    case 2:
        return QRectF((1 - (x + w) / W) * W, (1 - (y + h) / H) * H, w, h);
    case 3:
        return QRectF((y / H) * X, (1 - (x + w) / W) * Y, (h / H) * X, (w / W) * Y);
    default:
        return QRectF(x, y, w, h);
    }
}

QRect qrect_rotate_90_inside_rect(QRect const& rect, int turns, QSize const& size, QSize turned_size)
{
    // QRect's right and bottom name the last pixel inside, hence the + 1 here and the - 1 on the
    // way back.
    QRectF const r(rect.left(), rect.top(), rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1);
    QRectF const f = qrect_rotate_90_inside_rect(r, turns, size, turned_size);
    int const left = qRound(f.left()), top = qRound(f.top());
    // Rounding the width and height rather than the far edges keeps the size independent of the
    // position.
    int const width = qRound(f.width()), height = qRound(f.height());
    return QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
}

QRect qrect_inside_rotated(QRect const& rect, float degrees)
{
    float const angle = degrees / 180.0f * float(M_PI);
    float const w = float(rect.width()), h = float(rect.height());
    float const s = std::fabs(std::sin(angle)), c = std::fabs(std::cos(angle));
    // The turned rectangle's bounding box is w*c + h*s wide and w*s + h*c high; k is the largest
    // scale at which both fit. For 200x100 at the origin turned by 90 degrees the ratios are 2 and
    // 0.5, so k is 0.5 and the result is 100x50 at (50, 25).
    float const k = std::min(w / (w * c + h * s), h / (w * s + h * c));
    float const nw = k * w, nh = k * h;
    QRect const inner(int(lroundf(w / 2 - nw / 2)), int(lroundf(h / 2 - nh / 2)), int(lroundf(nw)), int(lroundf(nh)));
    return inner & rect;
}

// Finds the selector by plain text search, so its first occurrence counts, even within a longer
// selector. The sheet comes back unchanged when the selector, its opening brace or the matching
// closing brace is missing.
QString stylesheet_changer(QString const& sheet, QString const& selector, QString const& text, bool append)
{
    int const at = sheet.indexOf(selector);
    if (at < 0)
        return sheet;
    int const open = sheet.indexOf(QLatin1Char('{'), at + selector.size());
    if (open < 0 || open + 1 >= sheet.size())
        return sheet;
    // Counting depth steps over nested blocks; on a match k rests on the closing brace. Appending
    // "y" to "A{x}" inserts at k and gives "A{xy}", while replacing gives "A{y}".
    int depth = 1;
    int k = open + 1;
    for (; k < sheet.size(); ++k) {
        if (sheet.at(k) == QLatin1Char('{'))
            ++depth;
        else if (sheet.at(k) == QLatin1Char('}') && --depth == 0)
            break;
    }
    if (depth != 0)
        return sheet;
    QString result = sheet;
    if (append)
        result.insert(k, text);
    else
        result.replace(open + 1, k - open - 1, text);
    return result;
}

// Blocks the calling thread for at least one interval unless info is a directory. With an interval
// of zero the two looks follow each other directly, so a slow writer can seem finished.
void file_growing_wait(QFileInfo& info, float seconds)
{
    auto const interval = std::chrono::microseconds(static_cast<long long>(seconds * 1000000.0f));
    qint64 size = info.size();
    for (;;) {
        if (info.isDir())
            return;
        if (interval.count() > 0)
            std::this_thread::sleep_for(interval);
        // QFileInfo caches what it read; without the refresh the size would never seem to change.
        info.refresh();
        qint64 const now = info.size();
        // A file that shrank or vanished also ends the wait, as its size is no longer growing.
        if (now <= size)
            return;
        size = now;
    }
}

void file_growing_wait(QString const& path, float seconds)
{
    QFileInfo info(path);
    file_growing_wait(info, seconds);
}

QString get_temp_filename(QString const& extension, QString prefix)
{
    QString const base = QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('-');
    QString const suffix = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    auto* random = QRandomGenerator::system();
    for (;;) {
        QString name = base;
        for (int i = 0; i < 6; ++i) {
            // The 52 values map to A-Z and then a-z: 0 gives 'A', 25 'Z', 26 'a' and 51 'z'.
            int const v = int(random->bounded(52u));
            name += QLatin1Char(char(v < 26 ? 'A' + v : 'a' + v - 26));
        }
        name += suffix;
        // O_EXCL makes taking the name and creating the file one step.
        int const fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name already taken is worth another draw. Any other error, such as a missing
        // directory, would recur for each name and keep the loop running for good.
        if (errno != EEXIST)
            throw tl::exception("ERROR: cannot create a temporary file in " + QDir::tempPath().toStdString() + ": " +
                                std::strerror(errno));
    }
}

bool get_key_state(int) { return false; }

bool get_key_state_supported() { return false; }

void sleep_double(double seconds)
{
    // Only whole seconds are slept: 2.9 waits 2, and anything below 1 returns at once. The negated
    // comparison also catches NaN, which fails every ordered test.
    if (!(seconds >= 1.0))
        return;
    double const whole = std::trunc(seconds);
    // This is about 9.2e9 seconds, the most a 64-bit nanosecond count can hold; longer requests
    // are cut to it.
    double const max_seconds = double(std::numeric_limits<std::int64_t>::max()) / 1e9;
    if (whole >= max_seconds)
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max()));
    else
        std::this_thread::sleep_for(std::chrono::seconds(static_cast<std::int64_t>(whole)));
}

namespace {

// Characters other than digits and '-' become blanks, which std::stoi skips in front of the number
// and stops at behind it, so "x7" and "7x" both give 7. A piece with nothing left gives 0 without
// the call, as std::stoi throws on blank text.
int read_piece(std::string const& text, size_t from, size_t count)
{
    std::string piece = text.substr(from, count);
    bool any = false;
    for (char& c : piece) {
        if (c == '-' || (c >= '0' && c <= '9'))
            any = true;
        else
            c = ' ';
    }
    return any ? std::stoi(piece, nullptr, 10) : 0;
}

} // namespace

// The separator decides the field order: '-' is year-month-day, '/' month/day/year and '.'
// day.month.year. So "03/04/21" is 4 March 2021 but "03.04.21" is 3 April 2021.
std::time_t timestamp_conversion(std::string const& date)
{
    int day = 0, month = 0, year = 0;
    auto sep = [&](char c, size_t p1, size_t p2) { return date[p1] == c && date[p2] == c; };
    // Two-digit years pivot at 70: 69 becomes 2069 and 70 becomes 1970.
    auto two_digit = [](int y) { return y < 70 ? 2000 + y : 1900 + y; };
    if (date.size() == 10 && sep('-', 4, 7)) {
        day = read_piece(date, 8, 2), month = read_piece(date, 5, 2), year = read_piece(date, 0, 4);
    } else if (date.size() == 10 && sep('/', 2, 5)) {
        day = read_piece(date, 3, 2), month = read_piece(date, 0, 2), year = read_piece(date, 6, 4);
    } else if (date.size() == 10 && sep('.', 2, 5)) {
        day = read_piece(date, 0, 2), month = read_piece(date, 3, 2), year = read_piece(date, 6, 4);
    } else if (date.size() == 8 && sep('-', 2, 5)) {
        day = read_piece(date, 6, 2), month = read_piece(date, 3, 2), year = two_digit(read_piece(date, 0, 2));
    } else if (date.size() == 8 && sep('/', 2, 5)) {
        day = read_piece(date, 3, 2), month = read_piece(date, 0, 2), year = two_digit(read_piece(date, 6, 2));
    } else if (date.size() == 8 && sep('.', 2, 5)) {
        day = read_piece(date, 0, 2), month = read_piece(date, 3, 2), year = two_digit(read_piece(date, 6, 2));
    } else if (date.size() == 8) {
        year = 2000;
    }
    std::tm t{};
    t.tm_sec = 0;
    t.tm_min = 0;
    t.tm_hour = 1;
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    // The fields are local time, and 0 declares them standard time, so where clocks go forward an
    // hour in summer a July date means 02:00 on the wall clock.
    t.tm_isdst = 0;
    return std::mktime(&t);
}

// A time of 0 stands for now, so the epoch itself cannot be formatted.
std::string timestamp_conversion(long const& time, std::string const& format)
{
    std::time_t const t = time == 0 ? std::time(nullptr) : std::time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[100];
    // strftime returns 0 when the text and its terminator do not fit into the 100 bytes, so an
    // overlong result comes back empty rather than cut.
    size_t const n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}

// Unused units are 0, and surrogates or values above 0x10FFFF give all zeros. U+1F600 gives 0xD83D
// and 0xDE00; the low half needs no subtraction, since 0x10000 has its low ten bits clear.
std::array<std::uint32_t, 3> unicode_character_to_utf16(unsigned int cp)
{
    if (cp < 0xD800 || (cp >= 0xE000 && cp <= 0xFFFF))
        return {cp, 0, 0};
    if (cp >= 0x10000 && cp <= 0x10FFFF)
        return {0xD800u | ((cp - 0x10000) >> 10), 0xDC00u | (cp & 0x3FF), 0};
    return {0, 0, 0};
}

// Unused bytes stay 0, but a four-byte sequence fills the array and leaves no terminator. U+20AC
// becomes E2 82 AC. Values above 0x10FFFF give all zeros.
std::array<unsigned char, 4> unicode_character_to_utf8(unsigned int cp)
{
    std::array<unsigned char, 4> out{};
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Needs at least one readable byte, as the lead is read before available is looked at. On a bad
// lead or a cut sequence it returns 0 and leaves cursor where it was, so a calling loop must move
// on itself; a real zero byte also returns 0 but advances.
std::uint32_t utf8_to_unicode_character(char*& cursor, size_t available)
{
    unsigned char const lead = static_cast<unsigned char>(cursor[0]);
    if (lead < 0x80) {
        ++cursor;
        return lead;
    }
    size_t length;
    std::uint32_t cp;
    if ((lead & 0xE0) == 0xC0)
        length = 2, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, cp = lead & 0x07;
    else
        return 0;
    if (available < length)
        return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    for (size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(cursor[i]) & 0x7F);
    cursor += length;
    return cp;
}

// Takes one UTF-16 unit per wchar_t, and at least one must be readable. A high surrogate with
// nothing after it returns 0 without moving ptr; a low surrogate on its own is returned as it is.
std::uint32_t utf16_to_unicode_character(wchar_t*& ptr, size_t available)
{
    std::uint32_t const high = static_cast<std::uint32_t>(ptr[0]);
    if (high < 0xD800 || high > 0xDBFF) {
        ++ptr;
        return high;
    }
    if (available < 2)
        return 0;
    // A high surrogate followed by anything but a low one throws a std::string, before ptr has
    // moved.
    check_assertion(0xDC00 <= ptr[1] && ptr[1] <= 0xDFFF, "tl_toolkit/tl/misc", 198,
                    "uint32_t tl::utf16_to_unicode_character(wchar_t *&, size_t)", "0xDC00<=ptr[1]&&ptr[1]<=0xDFFF");
    std::uint32_t const low = static_cast<std::uint32_t>(ptr[1]);
    ptr += 2;
    // Each half holds ten bits: 0xD83D and 0xDE00 give 0xF600, plus 0x10000 is 0x1F600.
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

std::string current_working_dir()
{
    char buffer[1024];
    // Any failure gives an empty string, including a path too long for the buffer.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Lists one level in the order the system delivers, unsorted. A directory that cannot be opened
// gives an empty list, just like one without entries.
std::vector<dir_entry> read_dir(std::string path)
{
    std::vector<dir_entry> entries;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return entries;
    while (dirent* e = readdir(dir)) {
        std::string const name = e->d_name;
        if (name == "." || name == "..")
            continue;
        dir_entry entry;
        entry.name = name;
        entry.path = path + "/" + name;
        std::replace(entry.path.begin(), entry.path.end(), '\\', '/');
        struct stat st;
        // stat follows symbolic links, so a link to a directory counts as a directory, while a
        // dangling link is reported on standard error and left out.
        if (stat(entry.path.c_str(), &st) != 0) {
            perror(("The following error occurred with " + entry.path).c_str());
            continue;
        }
        entry.is_dir = S_ISDIR(st.st_mode);
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return entries;
}

std::string snprintf(size_t size, char const* format, ...)
{
    std::string buffer(size, '\0');
    va_list args;
    va_start(args, format);
    // n is the length the whole text would need, which can exceed size; this is why it is capped
    // below. Size includes the terminator, so size 4 with 12345 returns "123".
    int const n = std::vsnprintf(&buffer[0], size, format, args);
    va_end(args);
    if (n < 0)
        return {};
    // A text cut at size - 1 characters is returned cut, without padding.
    buffer.resize(std::min(static_cast<size_t>(n), size ? size - 1 : 0));
    return buffer;
}

// This is the 32-bit MurmurHash3, a fast hash that is not cryptographic. Changing any constant or
// rotation changes the result for the same data and seed.
std::uint32_t hash_murmur3_32(unsigned char const* data, size_t length, unsigned int seed)
{
    auto rotl = [](std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    std::uint32_t const c1 = 0xcc9e2d51, c2 = 0x1b873593;
    std::uint32_t h = seed;
    size_t const blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        unsigned char const* p = data + i * 4;
        // Assembling the word from bytes fixes little-endian order and needs no alignment, so the
        // hash is the same on every processor.
        std::uint32_t k = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                          std::uint32_t(p[3]) << 24;
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    unsigned char const* tail = data + blocks * 4;
    std::uint32_t k = 0;
    // The one to three bytes left over are gathered from the last to the first, hence the
    // fallthroughs; without a remainder h stays as it is.
    switch (length & 3) {
    case 3:
        k ^= std::uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= std::uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    // Without the length, an empty input and a single zero byte would hash alike, since a k of 0
    // leaves h unchanged. The shifts and multiplications after it spread each bit over the whole
    // word.
    h ^= static_cast<std::uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

} // namespace tl
