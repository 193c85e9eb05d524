/*
 * Checks general helpers: hashing, natural text order, rectangle turns, stylesheet edits,
 * temporary files, dates, code points, directory reading and layout clearing. The tests share no
 * state, so they can run in any order. Those that touch the disk use real files and clean up
 * through QTemporaryDir or by removing the names they collected. The layout test builds widgets
 * and so needs an existing QApplication.
 */
#include "tl/widgets/clear_layout.h"
#include "tl/core/misc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sys/stat.h>

TEST(Misc, MurmurHash3ReferenceVectors)
{
    struct Case
    {
        char const* data;
        size_t length;
        unsigned seed;
        std::uint32_t hash;
    };
    // The length is given separately because the data may hold zero bytes, as in the four-zero
    // row. Lengths 1 to 3 reach the tail, where no full four-byte block is left.
    Case const cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7},
        {"", 0, 0xffffffff, 0x81F16F39},
        {"\0\0\0\0", 4, 0, 0x2362F9DE},
        {"\xff\xff\xff\xff", 4, 0, 0x76293B50},
        {"\x21\x43\x65\x87", 4, 0, 0xF55B516B},
        {"\x21\x43\x65\x87", 4, 0x5082EDEE, 0x2362F9DE},
        {"\x21\x43\x65", 3, 0, 0x7E4A8634},
        {"\x21\x43", 2, 0, 0xA0F7B07A},
        {"\x21", 1, 0, 0x72661CF4},
        {"aaaa", 4, 0x9747b28c, 0x5A97808A},
        {"aaa", 3, 0x9747b28c, 0x283E0130},
        {"aa", 2, 0x9747b28c, 0x5D211726},
        {"a", 1, 0x9747b28c, 0x7FA09EA6},
        {"abcd", 4, 0x9747b28c, 0xF0478627},
        {"abc", 3, 0x9747b28c, 0xC84A62DD},
        {"Hello, world!", 13, 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747b28c, 0x2FA826CD},
    };
    for (auto const& c : cases)
        EXPECT_EQ(tl::hash_murmur3_32(reinterpret_cast<unsigned char const*>(c.data), c.length, c.seed), c.hash)
            << c.data << " seed " << c.seed;
}

TEST(Misc, NaturalOrder)
{
    QString const arabic_12 = QString(QChar(0x0661)) + QChar(0x0662); // ١٢
    QString const arabic_9 = QString(QChar(0x0669));
    struct Case
    {
        QString a, b;
        bool a_first, b_first;
    };
    // Both flags false means the two are equal, as x007 and x7 are, since digit runs compare by
    // value. Digits sort before '!' although it has the lower code, and "B" before "a". Arabic
    // digits count by value too: 9 < 12 < 13 across scripts.
    Case const cases[] = {
        {"file9", "file10", true, false},
        {"a2b", "a10a", true, false},
        {"x007", "x7", false, false},
        {"a1", "a!", true, false},
        {"B", "a", true, false},
        {"", "a", true, false},
        {"", "", false, false},
        {"abc", "abcd", true, false},
        {"abc", "abc", false, false},
        {"p" + arabic_9, "p" + arabic_12, true, false},
        {"p" + arabic_12, "p13", true, false},
        {"img2.png", "img2.jpg", false, true},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(tl::compare_qstring_naturally(c.a, c.b), c.a_first) << c.a.toStdString() << " < " << c.b.toStdString();
        EXPECT_EQ(tl::compare_qstring_naturally(c.b, c.a), c.b_first) << c.b.toStdString() << " < " << c.a.toStdString();
    }
}

TEST(Misc, RectangleTurns)
{
    QRect const r(0, 0, 10, 20);
    QSize const frame(100, 50);
    // The last argument is the size of the turned frame, and QSize() leaves the scale alone.
    // Turned once, 100x50 becomes 50x100, so asking for 25x50 halves the result.
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 0, frame, QSize()), r);
    // A clockwise quarter turn swaps the sides and brings the bottom edge to the left: x = 50 - 0
    // - 20 = 30. A half turn gives x = 100 - 10 = 90 and y = 50 - 20 = 30. Five turns equal one.
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 1, frame, QSize()), QRect(30, 0, 20, 10));
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 2, frame, QSize()), QRect(90, 30, 10, 20));
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 3, frame, QSize()), QRect(0, 90, 20, 10));
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 5, frame, QSize()), QRect(30, 0, 20, 10));
    // A turned frame of another scale scales the result.
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(r, 1, frame, QSize(25, 50)), QRect(15, 0, 10, 5));
    EXPECT_EQ(tl::qrect_rotate_90_inside_rect(QRectF(0, 0, 10, 20), 1, frame, QSize()), QRectF(30, 0, 20, 10));

    EXPECT_EQ(tl::qrect_inside_rotated(QRect(0, 0, 100, 50), 0), QRect(0, 0, 100, 50));
    QRect const turned = tl::qrect_inside_rotated(QRect(0, 0, 100, 100), 45);
    // The upright square inside a 100 square turned by 45 degrees has the side 100 / sqrt(2) =
    // 70.7, and its left edge lies at (100 - 70.7) / 2 = 14.6.
    EXPECT_EQ(turned.width(), 71);
    EXPECT_EQ(turned.left(), 15);
}

TEST(Misc, StylesheetChanger)
{
    QString const sheet = "QLabel { color: red; }\nQPushButton { a: b; }";
    // The last argument chooses between replacing the body (false) and adding to its end (true).
    EXPECT_EQ(tl::stylesheet_changer(sheet, "QLabel", "x", false), "QLabel {x}\nQPushButton { a: b; }");
    EXPECT_EQ(tl::stylesheet_changer(sheet, "QLabel", "x", true), "QLabel { color: red; x}\nQPushButton { a: b; }");
    EXPECT_EQ(tl::stylesheet_changer(sheet, "QSlider", "x", false), sheet);
    // Without a closing brace the body has no end, so the sheet comes back unchanged. Nested
    // braces are paired: in the last case A's body runs to the brace after d.
    EXPECT_EQ(tl::stylesheet_changer("QLabel { a: b;", "QLabel", "x", false), "QLabel { a: b;");
    EXPECT_EQ(tl::stylesheet_changer("QLabel {", "QLabel", "x", false), "QLabel {");
    EXPECT_EQ(tl::stylesheet_changer("A { B { c } d } E {}", "A", "x", false), "A {x} E {}");
}

TEST(Misc, TempFilenameIsUniqueCreatedAndPrivate)
{
    std::regex const form(R"(.*/shot-[A-Za-z]{6}\.png)");
    std::set<QString> names;
    for (QString ext : {"png", ".png"}) {
        for (int i = 0; i < 20; ++i) {
            QString const name = tl::get_temp_filename(ext, "shot");
            EXPECT_TRUE(std::regex_match(name.toStdString(), form)) << name.toStdString();
            EXPECT_TRUE(name.startsWith(QDir::tempPath() + "/"));
            ASSERT_TRUE(QFile::exists(name)) << "the name is taken by creating the file";
            struct stat st;
            ASSERT_EQ(stat(QFile::encodeName(name).constData(), &st), 0);
            // The mask drops the file type bits; 0600 lets the owner alone read and write.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_size, 0);
            names.insert(name);
        }
    }
    // Two extensions times 20 names. The files stay on disk until here, so each call has to avoid
    // the names already taken.
    EXPECT_EQ(names.size(), 40u);
    for (auto const& n : names)
        QFile::remove(n);
}

TEST(Misc, TimestampConversion)
{
    std::time_t const leap = tl::timestamp_conversion("2024-02-29");
    EXPECT_EQ(tl::timestamp_conversion("02/29/2024"), leap);
    EXPECT_EQ(tl::timestamp_conversion("29.02.2024"), leap);
    EXPECT_EQ(tl::timestamp_conversion(long(leap), "%Y-%m-%d %H:%M:%S"), "2024-02-29 01:00:00");
    // Two-digit years turn over between 69 and 70. Slashes put the month first and dots the day,
    // so both texts for 1970 mean 2 January.
    EXPECT_EQ(tl::timestamp_conversion(long(tl::timestamp_conversion("69-01-02")), "%Y-%m-%d"), "2069-01-02");
    EXPECT_EQ(tl::timestamp_conversion(long(tl::timestamp_conversion("01/02/70")), "%Y-%m-%d"), "1970-01-02");
    EXPECT_EQ(tl::timestamp_conversion(long(tl::timestamp_conversion("02.01.70")), "%Y-%m-%d"), "1970-01-02");
    // Unknown 8-character layout: day 0, month 0, year 2000 -> 30 Nov 1999.
    EXPECT_EQ(tl::timestamp_conversion(long(tl::timestamp_conversion("abcdefgh")), "%Y-%m-%d"), "1999-11-30");
    EXPECT_THROW(tl::timestamp_conversion("--------10"), std::invalid_argument);
}

TEST(Misc, CodePoints)
{
    using u16 = std::array<std::uint32_t, 3>;
    using u8 = std::array<unsigned char, 4>;
    EXPECT_EQ(tl::unicode_character_to_utf16(0x41), (u16{0x41, 0, 0}));
    // 0x10000 is subtracted and the other 20 bits are split into two tens: 0x10FFFF leaves
    // 0xFFFFF, giving 0xD800 + 0x3FF and 0xDC00 + 0x3FF. A surrogate or a value above 0x10FFFF
    // gives zeros.
    EXPECT_EQ(tl::unicode_character_to_utf16(0x10000), (u16{0xD800, 0xDC00, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf16(0x10FFFF), (u16{0xDBFF, 0xDFFF, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf16(0xD900), (u16{0, 0, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf16(0x110000), (u16{0, 0, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf8(0x24), (u8{0x24, 0, 0, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf8(0xE9), (u8{0xC3, 0xA9, 0, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf8(0x20AC), (u8{0xE2, 0x82, 0xAC, 0}));
    EXPECT_EQ(tl::unicode_character_to_utf8(0x1F600), (u8{0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(tl::unicode_character_to_utf8(0x110000), (u8{0, 0, 0, 0}));

    char euro[] = "\xE2\x82\xAC!";
    char* cursor = euro;
    // The cursor is passed by reference and moves only past a character that was read. The euro
    // sign takes three bytes, so with two allowed the result is 0 and the cursor stays.
    EXPECT_EQ(tl::utf8_to_unicode_character(cursor, 2), 0u);
    EXPECT_EQ(cursor, euro);
    EXPECT_EQ(tl::utf8_to_unicode_character(cursor, 4), 0x20ACu);
    EXPECT_EQ(cursor, euro + 3);
    EXPECT_EQ(tl::utf8_to_unicode_character(cursor, 1), u'!');
    char continuation[] = "\x82";
    cursor = continuation;
    EXPECT_EQ(tl::utf8_to_unicode_character(cursor, 1), 0u);
    EXPECT_EQ(cursor, continuation);

    wchar_t pair[] = {0xD83D, 0xDE00, 0xDC00, 0};
    wchar_t* w = pair;
    EXPECT_EQ(tl::utf16_to_unicode_character(w, 1), 0u);
    EXPECT_EQ(w, pair);
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low surrogate left alone after the pair is
    // returned as it is.
    EXPECT_EQ(tl::utf16_to_unicode_character(w, 3), 0x1F600u);
    EXPECT_EQ(w, pair + 2);
    EXPECT_EQ(tl::utf16_to_unicode_character(w, 1), 0xDC00u);
    wchar_t broken[] = {0xD83D, 0x41};
    w = broken;
    try {
        tl::utf16_to_unicode_character(w, 2);
        FAIL();
    } catch (std::string const& text) {
        EXPECT_EQ(text, "assert \"0xDC00<=ptr[1]&&ptr[1]<=0xDFFF\" failed at tl_toolkit/tl/misc:198 in uint32_t "
                        "tl::utf16_to_unicode_character(wchar_t *&, size_t)\n");
    }
}

TEST(Misc, ReadDirSnprintfAndWorkingDir)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::string const path = dir.path().toStdString();
    for (std::string p : {path, path + "/"}) {
        auto entries = tl::read_dir(p);
        // Directory order is not fixed, so the entries are sorted before they are checked by
        // index.
        std::sort(entries.begin(), entries.end(), [](auto const& x, auto const& y) { return x.name < y.name; });
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "a.txt");
        EXPECT_EQ(entries[0].path, path + "/a.txt");
        EXPECT_FALSE(entries[0].is_dir);
        EXPECT_EQ(entries[1].path, path + "/sub");
        EXPECT_TRUE(entries[1].is_dir);
    }
    EXPECT_TRUE(tl::read_dir(path + "/missing").empty());

    EXPECT_EQ(tl::snprintf(100, "%g", 0.1), "0.1");
    EXPECT_EQ(tl::snprintf(100, "%d-%s", 7, "x"), "7-x");
    // The size counts the closing zero, so 4 leaves room for three characters.
    EXPECT_EQ(tl::snprintf(4, "%s", "abcdef"), "abc");

    EXPECT_EQ(tl::current_working_dir(), QDir::currentPath().toStdString());
    EXPECT_FALSE(tl::get_key_state(0x20));
    EXPECT_FALSE(tl::get_key_state_supported());
    tl::sleep_double(0.9); // below one second: returns at once
}

TEST(Misc, FileGrowingWaitReturnsForStillFileAndFolder)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("growing.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1234");
    // Closing flushes the four bytes, which the size check below relies on.
    f.close();
    QFileInfo info(f.fileName());
    tl::file_growing_wait(info, 0.001f);
    EXPECT_EQ(info.size(), 4);
    tl::file_growing_wait(dir.path(), 100.0f);
}

TEST(Misc, ClearLayout)
{
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    QPointer<QLabel> a = new QLabel("a");
    QPointer<QLabel> b = new QLabel("b");
    outer->addWidget(a);
    auto* inner = new QHBoxLayout;
    inner->addWidget(b);
    outer->addLayout(inner);
    // A widget that was never shown counts as hidden, so the host is shown first to give isHidden
    // below its meaning.
    host.show();
    tl::clear_layout(outer);
    tl::clear_layout(nullptr);
    EXPECT_EQ(outer->count(), 0);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isHidden());
    // Deletion is deferred, which is why a is still alive above. No event loop runs here, so the
    // deletions are delivered by hand; b shows that nested layouts are cleared too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}
