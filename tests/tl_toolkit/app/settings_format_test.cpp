#include "tl/app/settings_format.h"
#include "tl/app/settings_ini.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace settings_format_test {

QByteArray bytes_of(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every key of an INI file as Qt's own format reads it: from a copy, as Qt
// keeps what it wrote under the name in memory.
QSettings::SettingsMap read_by_qt(QString const& path)
{
    static QTemporaryDir copies;
    static int n = 0;
    QString const copy = copies.filePath(QStringLiteral("%1.ini").arg(++n));
    EXPECT_TRUE(QFile::copy(path, copy));
    QSettings qt(copy, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (QString const& key : qt.allKeys())
        map.insert(key, qt.value(key));
    return map;
}

// The keys a QSettings can look up: a key read as empty, or with an empty
// group, is in the file's map but out of reach of value().
QSettings::SettingsMap reachable(QSettings::SettingsMap map)
{
    for (auto it = map.begin(); it != map.end();) {
        QString const& key = it.key();
        bool const reachable = !key.isEmpty() && !key.startsWith('/') && !key.endsWith('/') && !key.contains("//");
        it = reachable ? std::next(it) : map.erase(it);
    }
    return map;
}

// Keys, types and values, one line each.
std::string describe(QSettings::SettingsMap const& map)
{
    QString text;
    {
        QDebug debug(&text);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            debug << it.key() << "=" << it.value() << "\n";
    }
    return text.toStdString();
}

// The values the program stores and the ones that test every escape.
QSettings::SettingsMap all_kinds()
{
    QString astral;
    astral += QChar(0xd83d);
    astral += QChar(0xdc26);
    return {
        {"plain", "a fox"},
        {"empty", ""},
        {"separators", "a;b,c=d"},
        {"quotes and backslashes", "say \"hi\" \\ there"},
        {"spaces around", "  padded  "},
        {"controls", QString("tab\there\nline\rbell\a") + QChar(0) + "1" + QChar(0x1f) + "f"},
        {"beyond ASCII", QString::fromUtf8("Grüße – 中文 ") + astral},
        {"at sign", "@not a type"},
        {"two at signs", "@@"},
        {"number 1", 42},
        {"number 2", -7},
        {"number 3", qlonglong(1) << 40},
        {"number 4", 4000000000u},
        {"flag", true},
        {"decimal", 0.1},
        {"fraction", 0.3f},
        {"bytes", QByteArray("\0\x01)(\xff\n=;,\"", 11)},
        {"geometry", QByteArray::fromHex("01d9d0cb000300000000")},
        {"list", QStringList{"a", "b, c", " d ", "@e", ""}},
        {"empty list", QStringList{}},
        {"one item list", QStringList{"only"}},
        {"one empty item", QStringList{""}},
        {"values", QVariantList{1, "two", QPoint(3, 4)}},
        {"one value", QVariantList{5}},
        {"rect", QRect(1, -2, 30, 40)},
        {"size", QSize(16, 9)},
        {"point", QPoint(16, 9)},
        {"colour", QColor(64, 64, 128)},
        {"date", QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))},
        {"invalid", QVariant()},
        {"image_system_prompts/selected_id", "id-1"},
        {"group/deeper/key", "nested"},
        {"General/key", "a group named General"},
        {"odd key %=;\" ü 中", "x"},
        {"visualizer_subject_weight", 0.5f},
    };
}

// What the program writes, Qt's own format writes byte for byte: every kind
// of value, and keys and texts made of the characters that get escaped.
TEST(SettingsIni, writes_what_qt_writes)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("qt.ini");
    QSettings::SettingsMap map = all_kinds();
    QString const alphabet = QString::fromUtf8("a/Z09_-. ;,=\"\\@%\t\n\x01\x7fü中") + QChar(0) + QChar(0xd83d);
    std::mt19937 random(63);
    auto random_text = [&] {
        QString text;
        for (int n = int(random() % 12); n > 0; --n)
            text += alphabet.at(int(random() % alphabet.size()));
        return text;
    };
    for (int i = 0; i < 200; ++i) {
        QString key = QStringLiteral("random %1 ").arg(i) + random_text();
        key.replace('/', '_');
        map.insert(key, random_text());
    }
    {
        QSettings qt(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    QByteArray const qt_text = bytes_of(path);
    ASSERT_FALSE(qt_text.isEmpty());
    EXPECT_EQ(tl::settings_ini_text(map).toStdString(), qt_text.toStdString());
}

// Each side reads what either side wrote to the same keys, types and values
// as Qt reads what Qt wrote (a one-item list reads back as its item, as ever).
TEST(SettingsIni, reads_and_is_read_as_qt_reads_its_own)
{
    QTemporaryDir dir;
    QSettings::SettingsMap const map = all_kinds();
    QString const qt_file = dir.filePath("qt.ini");
    {
        QSettings qt(qt_file, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    QSettings::SettingsMap const expected = read_by_qt(qt_file);
    ASSERT_EQ(expected.size(), map.size());
    QString const ours = dir.filePath("ours.ini");
    put(ours, tl::settings_ini_text(map));
    EXPECT_EQ(describe(tl::settings_from_ini_text(bytes_of(qt_file))), describe(expected));
    EXPECT_EQ(describe(read_by_qt(ours)), describe(expected));
    EXPECT_EQ(describe(tl::settings_from_ini_text(tl::settings_ini_text(map))), describe(expected));
}

// Files written by hand or by other programs read to the same keys and
// values as with Qt's own reader, including what it passes over.
TEST(SettingsIni, hand_written_files_read_as_qt_reads_them)
{
    QByteArray const texts[] = {
        "a=1\nb = two \n",
        "[General]\r\nx=1\r\n[Group]\r\ny=\"quoted, list\"\r\n",
        "; comment\n  key=after a comment\n# not a comment=1\n",
        "key=value ; trailing comment\nnext=1\n",
        "continued=first \\\nsecond\nquoted=\"spans\nlines\"\n",
        "no equals sign\n[unclosed\nk=v\n",
        "[%General]\nk=group\n[general]\nk=root\n",
        "[s]\nk=1\n[t]\nk=2\n[s]\nk=3\nk=4\n",
        "esc=\\x41zz\\101\\7\\q\\'\\?\\\"\\\\\noct=\\0\\00\\x\nend=\\",
        "list=a, b ,\"c, d\" , @Invalid()\natlist=@@a, b\nbad=@Rect(1 2 3)\nsize=@Size(1 2)\n",
        "nul=@String(a\\0b)\nbytes=@ByteArray(\\xff\\0)\npoint=@Point(1 2)\nnone=@Invalid()\n",
        "\xef\xbb\xbfutf8=Gr\xc3\xbc\xc3\x9f""e\nraw=\xfc\n",
        "latin1=Gr\xfc\xdf""e\nkeys%20with%U4E2Descape=1\npercent%=1\n%zz=2\n",
        "a\\b=slash\n[a]\nb=section wins\n",
        "tail=ends with spaces   \nescaped=space\\x20  \nquoted=\" kept \"  \n",
        "hex=\\x1234567 \\777777\\x\nk = \" a \" , b ;c\n\"quoted key\"=1\n",
        "[a]]b]\nk=1\n[ spaced ]\nk=2\n[a%2Fb]\nk=3\n[]\nk=4\n[%U00e9]\nk=5\n",
        "cr=only\rlines=here\rcontinued=a\\\r\nb\r",
        "",
        "\n\n   \n",
    };
    std::vector<QByteArray> cases(std::begin(texts), std::end(texts));
    // And texts made of the characters the format gives a meaning to.
    char const alphabet[] = "[]=;,\"\\ \t\r\n%Uax0715@()Gg/";
    std::mt19937 random(63);
    for (int i = 0; i < 300; ++i) {
        QByteArray text;
        int const size = int(random() % 40);
        for (int j = 0; j < size; ++j)
            text += alphabet[random() % (sizeof alphabet - 1)];
        cases.push_back(text);
    }
    QTemporaryDir dir;
    int n = 0;
    for (QByteArray const& text : cases) {
        SCOPED_TRACE(text.toStdString());
        QString const path = dir.filePath(QString("hand%1.ini").arg(n++));
        put(path, text);
        QSettings::SettingsMap const by_qt = read_by_qt(path);
        EXPECT_EQ(describe(reachable(tl::settings_from_ini_text(text))), describe(reachable(by_qt)));
    }
}

// What a full disk does: no file may grow past limit bytes, and a write past
// it fails (EFBIG) instead of killing the program.
template <typename Write>
void with_file_size_limit(rlim_t limit, Write const& write)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto const previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit const small{limit, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write();
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
}

// Saved on a full disk, the settings file keeps its old bytes, the save says
// it failed, and nothing is left beside the file; once there is room again,
// the pending change is saved.
TEST(SettingsFormat, a_save_on_a_full_disk_keeps_the_old_file_and_fails)
{
    QString const long_text(2000, QLatin1Char('w'));
    // No room at all, then room for Qt's lock file but not for the settings.
    for (rlim_t const limit : {rlim_t(0), rlim_t(200)}) {
        SCOPED_TRACE(limit);
        QTemporaryDir dir;
        QString const path = dir.filePath("Vireo.conf");
        {
            QSettings settings(path, tl::settings_format());
            settings.setValue("kept", long_text);
            settings.sync();
            ASSERT_EQ(settings.status(), QSettings::NoError);
        }
        QByteArray const before = bytes_of(path);
        ASSERT_TRUE(before.contains(long_text.toLatin1()));
        QSettings settings(path, tl::settings_format());
        with_file_size_limit(limit, [&] {
            settings.setValue("gen_aspect_ratio", QPoint(16, 9));
            settings.sync();
        });
        EXPECT_EQ(settings.status(), QSettings::AccessError);
        EXPECT_EQ(bytes_of(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vireo.conf"});

        QSettings again(path, tl::settings_format());
        again.sync();
        EXPECT_EQ(again.status(), QSettings::NoError);
        QSettings::SettingsMap const by_qt = read_by_qt(path);
        EXPECT_EQ(by_qt.value("gen_aspect_ratio"), QPoint(16, 9));
        EXPECT_EQ(by_qt.value("kept"), long_text);
    }
}

// The check at quit covers the application's file and the organisation's,
// which holds the sign-in.
TEST(SettingsFormat, user_settings_saved_says_whether_both_user_files_hold_what_was_set)
{
    ASSERT_EQ(QSettings().format(), tl::settings_format()) << "the tests use the program's format";
    QSettings organisation(tl::settings_format(), QSettings::UserScope, QCoreApplication::organizationName());
    for (QSettings* settings : {static_cast<QSettings*>(nullptr), &organisation}) {
        QSettings application;
        QSettings& changed = settings ? *settings : application;
        SCOPED_TRACE(changed.fileName().toStdString());
        changed.setValue("saved_test", QString(500, 'b'));
        changed.sync();
        ASSERT_TRUE(tl::user_settings_saved());
        QByteArray const before = bytes_of(changed.fileName());
        // Room for the lock file, none for the settings.
        with_file_size_limit(200, [&] {
            changed.setValue("saved_test", QString(500, 'a'));
            EXPECT_FALSE(tl::user_settings_saved());
        });
        EXPECT_EQ(bytes_of(changed.fileName()), before);
        EXPECT_TRUE(tl::user_settings_saved());
        EXPECT_EQ(read_by_qt(changed.fileName()).value("saved_test"), QString(500, 'a'));
        changed.remove("saved_test");
    }
}

// A file that cannot be read whole is never replaced by a save of what was
// set since: that would drop every key it holds.
TEST(SettingsFormat, a_file_too_large_to_read_is_not_saved_over)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("Vireo.conf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(65 * 1024 * 1024));
    }
    QSettings settings(path, tl::settings_format());
    settings.setValue("new", 1);
    settings.sync();
    EXPECT_NE(settings.status(), QSettings::NoError);
    EXPECT_EQ(QFileInfo(path).size(), 65 * 1024 * 1024);
}

} // namespace settings_format_test
