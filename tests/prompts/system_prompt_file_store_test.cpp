/*
 * Tests SystemPromptFileStore, which keeps system prompt records as JSON files in a folder, one
 * file per record, named after the record. A store needs setStoragePath and then load before it is
 * used; upsert, remove and moveToTrash then change the files and the list in memory together and
 * announce it through itemsChanged. Many tests write files behind the store's back, or open a
 * second store on the same folder, to see what load and upsert make of them. The rest cover the
 * takeover of records from QSettings, tight memory and failing writes, for which process limits
 * are lowered.
 */
#include "atomic_file.h"
#include "prompt_zip.h"
#include "system_prompt_file_store.h"
#include "trash_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using tl::SystemPromptFileStore;
using tl::SystemPromptRecord;

namespace system_prompt_file_store_test {

// Gives each test an empty, loaded store in a fresh folder. SetUp must run to its end, since
// writeRaw does not create the folder and relies on it being there.
class SystemPromptStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path() + "/systemprompts/general";
        ASSERT_TRUE(store.setStoragePath(folder));
        ASSERT_TRUE(store.load());
    }

    // Sorted by name and limited to .json, so a test can compare the whole folder with a fixed
    // list and notice a leftover or an extra file.
    QStringList files() const
    {
        return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name);
    }

    // Puts a file into the folder without the store knowing; it takes a load before the store sees
    // it. The file is closed on return.
    void writeRaw(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Declared before the store, so the folder is removed after the store is gone.
    QTemporaryDir tmp;
    QString folder;
    SystemPromptFileStore store;
};

TEST(SystemPromptFileNames, SanitisedStemFromName)
{
    // Nine forbidden characters give nine underscores: they are replaced one by one and not
    // merged. The last literal is split in two because "\x01c" would read as a single hexadecimal
    // escape.
    const struct { const char* name; const char* stem; } cases[] = {
        {"Style", "Style"},
        {"  Moody light  ", "Moody light"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"/\\:*?\"<>|", "_________"},
        {"", "system_prompt"},
        {"   ", "system_prompt"},
        {"a\tb\x01" "c\x7f", "a_b_c_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemPromptFileStore::sanitizeNameForFile(c.name), QString(c.stem)) << c.name;
    // The length 3 is passed explicitly, as the text would otherwise end at the NUL.
    EXPECT_EQ(SystemPromptFileStore::sanitizeNameForFile(QString::fromUtf8("a\0b", 3)), "a_b");
}

// A name read from a file may hold NUL: the record keeps its file, under a
// name the file system takes whole.
TEST_F(SystemPromptStore, NamesWithNulKeepTheirFile)
{
    writeRaw("prompt.json", QByteArray(R"({"id":"n1","name":"\u0001\u0000Night","text":"dark"})"));
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.items().size(), 1);
    // The load renamed prompt.json after its record, with one underscore for each of the two
    // control characters.
    EXPECT_EQ(files(), QStringList{"__Night.json"});
    EXPECT_EQ(store.filePathForId("n1"), QDir(folder).absoluteFilePath("__Night.json"));
    // The second load has to find the record under its new file name.
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.itemById("n1").text, "dark");
}

// A long name read from a file: the record's file name stays short enough
// for a later save of the record to be written.
TEST_F(SystemPromptStore, LongNamesReadFromFilesCanBeEditedAndSaved)
{
    // 250 characters plus ".json" make 255, the usual limit for a file name on Linux, which leaves
    // no room for a number or any other suffix.
    const QString name = QString(250, QLatin1Char('n'));
    writeRaw("long.json", QJsonDocument(QJsonObject{{"id", "l1"}, {"name", name}, {"text", "t"}}).toJson());
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.items().size(), 1);
    SystemPromptRecord edited = store.itemById("l1");
    edited.text = "t edited";
    ASSERT_TRUE(store.upsert(edited));
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.itemById("l1").name, name);
    EXPECT_EQ(store.itemById("l1").text, "t edited");
    // The file stem is cut to 200 characters while the name inside the record keeps its 250, as
    // checked above.
    EXPECT_EQ(files(), QStringList{QString(200, QLatin1Char('n')) + ".json"});
}

TEST_F(SystemPromptStore, WritesOneVersionedFilePerRecord)
{
    // The fields of a record are id, name and text, in this order.
    ASSERT_TRUE(store.upsert({"id-1", "Style", "Use warm colours."}));
    ASSERT_EQ(files(), QStringList{"Style.json"});

    QFile f(folder + "/Style.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Also fixes the layout: indented by four spaces, with the version as a quoted string.
    EXPECT_TRUE(bytes.contains("\n    \"formatVersion\": \"1.0\",")) << bytes.constData();
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(o.value("type").toString(), "systemprompt");
    EXPECT_EQ(o.value("id").toString(), "id-1");
    EXPECT_EQ(o.value("name").toString(), "Style");
    EXPECT_EQ(o.value("text").toString(), "Use warm colours.");
    EXPECT_EQ(store.filePathForId("id-1"), QDir::cleanPath(folder + "/Style.json"));

    // A rename that changes only the case leaves one file behind, not two.
    ASSERT_TRUE(store.upsert({"id-1", "STYLE", "Use warm colours."}));
    EXPECT_EQ(files(), QStringList{"STYLE.json"});
}

TEST_F(SystemPromptStore, SameNamesAreNumberedAndTidiedOnLoad)
{
    QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
    ASSERT_TRUE(store.upsert({"a", "Style", "one"}));
    ASSERT_TRUE(store.upsert({"b", "Style", "two"}));
    // The second record of the same name gets "_2" instead of replacing the first.
    EXPECT_EQ(files(), (QStringList{"Style.json", "Style_2.json"}));

    ASSERT_TRUE(store.upsert({"a", "Mood", "one"}));
    // Renaming the first record frees "Style.json", but the other one keeps its numbered file
    // until the next load.
    EXPECT_EQ(files(), (QStringList{"Mood.json", "Style_2.json"}));
    // One signal for each of the three upserts, the rename included.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items().at(0).name, "Mood");

    ASSERT_TRUE(store.load());
    // The load finds the plain name free and drops the number.
    EXPECT_EQ(files(), (QStringList{"Mood.json", "Style.json"}));
    EXPECT_EQ(store.itemById("b").text, "two");
    EXPECT_EQ(changed.count(), 3) << "load does not announce changes";

    ASSERT_TRUE(store.remove("b"));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(files(), QStringList{"Mood.json"});
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.itemById("a").name, "Mood");
    // An unknown id yields a record with an empty id, which is how a caller tells that there was
    // no match.
    EXPECT_TRUE(store.itemById("b").id.isEmpty());
}

TEST_F(SystemPromptStore, BlankNamesFallBackAndAreSkippedOnLoad)
{
    // A name of blanks is accepted by upsert, unlike an empty one, and takes the fallback stem for
    // its file.
    ASSERT_TRUE(store.upsert({"a", "   ", "one"}));
    ASSERT_TRUE(store.upsert({"b", "\t", "two"}));
    EXPECT_EQ(files(), (QStringList{"system_prompt.json", "system_prompt_2.json"}));
    ASSERT_TRUE(store.load());
    // Both files are read but hold no usable name, so load leaves them out of the list.
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(SystemPromptStore, ForeignFilesAreKeptApartOrReadWhenTheyFit)
{
    // A file without "type" is accepted as a system prompt, and the line breaks at the end of its
    // text are trimmed.
    writeRaw("Notes.json", R"({"id":"n1","name":"Notes","text":"Be brief.\n\n\n"})");
    writeRaw("Other.json", R"({"type":"palette","id":"o1","name":"Other","text":"x"})");
    writeRaw("Style.json", R"({"type":"palette","id":"p1","name":"Style","text":"x"})");
    writeRaw("Broken.json", "{ not json");
    // The type is compared without regard to case or surrounding blanks.
    writeRaw("Mixed.json", R"({"type":" SystemPrompt ","id":"m1","name":"Mixed","text":"ok"})");
    ASSERT_TRUE(store.load());

    // Two of five fit: the palettes are of another type and Broken.json does not parse. None of
    // them makes load fail.
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items().at(0).id, "m1");
    EXPECT_EQ(store.itemById("n1").text, "Be brief.");

    // An existing file that no record owns is never overwritten.
    ASSERT_TRUE(store.upsert({"s1", "Style", "mine"}));
    // "Style.json" belongs to the palette, so the new record has to move on to the next free
    // number.
    EXPECT_EQ(store.filePathForId("s1"), QDir::cleanPath(folder + "/Style_2.json"));
    QFile f(folder + "/Style.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("palette"));
}

// A file beyond the prompt file limit is refused unread; the store keeps
// loading the others.
TEST_F(SystemPromptStore, OversizedFilesAreRefusedUnread)
{
    writeRaw("Fine.json", R"({"id":"f1","name":"Fine","text":"ok"})");
    writeRaw("Huge.json", R"({"id":"h1","name":"Huge","text":"x"})");
    QFile huge(folder + "/Huge.json");
    // The file holds a valid record at its start, so it is the size, one byte above the limit,
    // that gets it refused.
    ASSERT_TRUE(huge.resize(tl::prompt_zip::kMaxEntryBytes + 1)); // sparse: no disk space used
    SystemPromptRecord record;
    EXPECT_FALSE(SystemPromptFileStore::deserializeFromFile(huge.fileName(), record));
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().at(0).id, "f1");
}

#if defined(__has_feature)
// Compilers that know __has_feature are asked directly; others may define __SANITIZE_ADDRESS__
// instead, which is why the conditions below test both.
#define VIREO_HAS_ASAN __has_feature(address_sanitizer)
#else
#define VIREO_HAS_ASAN 0
#endif

#if !(defined(__SANITIZE_ADDRESS__) || VIREO_HAS_ASAN)
// Reads the record at path with 64 MB of address space to spare: 0 when
// it reads, 1 when it does not, 2 when the limit cannot be set.
static int readWithLittleRoom(const QString& path)
{
    // Stays 0 when the size cannot be read, which is reported as 2 below and not mistaken for a
    // failed read.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first number in statm is the total size of the process in pages.
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The limit covers what is mapped already plus 64 MB. With 50000 pages of 4096 bytes that is
    // 204800000 + 67108864 = 271908864 bytes.
    const rlimit limit{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20), RLIM_INFINITY};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    SystemPromptRecord record;
    // The text is compared as well, so a read that returns true with wrong content also counts as
    // failed.
    return SystemPromptFileStore::deserializeFromFile(path, record) && record.text == "short" ? 0 : 1;
}
#endif

// A small file is read with room for its own bytes, not for the largest
// file allowed.
TEST_F(SystemPromptStore, SmallFilesReadWithoutRoomForTheLimit)
{
#if defined(__SANITIZE_ADDRESS__) || VIREO_HAS_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any address-space limit";
#else
    writeRaw("Small.json", R"({"id":"s1","name":"Small","text":"short"})");
    // The call runs in a child process, so the lowered limit ends with it and does not reach the
    // other tests. _Exit hands over the result as the exit code without running exit handlers
    // under that limit.
    EXPECT_EXIT(std::_Exit(readWithLittleRoom(folder + "/Small.json")), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(SystemPromptStore, IncompleteRecordsAndUnknownIdsAreRefused)
{
    QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
    // In turn the text, the id and the name are empty; a record needs all three.
    EXPECT_FALSE(store.upsert({"a", "Style", ""}));
    EXPECT_FALSE(store.upsert({"", "Style", "x"}));
    EXPECT_FALSE(store.upsert({"a", "", "x"}));
    EXPECT_FALSE(store.remove("nobody"));
    // A refused call leaves no file behind and sends no signal.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SystemPromptStore, TrashedRecordsGoToTheDesktopTrash)
{
    ASSERT_TRUE(store.upsert({"t1", "Keep me", "Some text."}));
    ASSERT_TRUE(store.upsert({"t2", "Other", "More text."}));
    // The trash is shared with whatever else was put there, so only files added after this point
    // are looked at.
    const QStringList before = vireo_test::trashed_files();
    QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);

    EXPECT_TRUE(store.moveToTrash("t1"));
    EXPECT_EQ(files(), QStringList{"Other.json"});
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().at(0).id, "t2");
    EXPECT_EQ(changed.count(), 1);
    const QStringList added = vireo_test::trashed_since(before);
    ASSERT_EQ(added.size(), 1);
    SystemPromptRecord trashed;
    // The trashed file is still a complete record that can be read back.
    ASSERT_TRUE(SystemPromptFileStore::deserializeFromFile(added.first(), trashed));
    EXPECT_EQ(trashed.id, "t1");
    EXPECT_EQ(trashed.text, "Some text.");

    // The id is gone from the store, so a second call fails and must not announce a change.
    EXPECT_FALSE(store.moveToTrash("t1"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SystemPromptStore, LegacySettingsAreTakenOverOnce)
{
    QSettings settings(tmp.path() + "/legacy.ini", QSettings::IniFormat);
    const QString key = "image_system_prompts/items";
    QVariantList legacy;
    // Three kinds of record: one with blanks around id and text, which are trimmed, a plain one,
    // and one whose text is blank and is not taken over.
    legacy << QVariantMap{{"id", " g1 "}, {"name", "Warm"}, {"text", "Use warm colours. "}}
           << QVariantMap{{"id", "g2"}, {"name", "Cold"}, {"text", "Use cold colours."}}
           << QVariantMap{{"id", "g3"}, {"name", "Empty"}, {"text", "   "}};
    settings.setValue(key, legacy);

    // Null settings or an empty key mean nothing to migrate; the call returns 0 and the records in
    // the settings stay for the real call below.
    EXPECT_EQ(store.migrateFromLegacyQSettings(nullptr, key), 0);
    EXPECT_EQ(store.migrateFromLegacyQSettings(&settings, ""), 0);
    EXPECT_EQ(store.migrateFromLegacyQSettings(&settings, key), 2);
    // The key is removed even though the third record was skipped, as a record without text does
    // not count as lost.
    EXPECT_FALSE(settings.contains(key));
    EXPECT_EQ(files(), (QStringList{"Cold.json", "Warm.json"}));
    EXPECT_EQ(store.itemById("g1").text, "Use warm colours.");

    // With records present the settings are left alone.
    settings.setValue(key, legacy);
    EXPECT_EQ(store.migrateFromLegacyQSettings(&settings, key), 0);
    EXPECT_TRUE(settings.contains(key));

    // A new store counts its records only after load; run on the same folder, it finds two and
    // leaves the settings alone.
    SystemPromptFileStore reopened;
    ASSERT_TRUE(reopened.setStoragePath(folder));
    ASSERT_TRUE(reopened.load());
    EXPECT_EQ(reopened.items().size(), 2);
    EXPECT_EQ(reopened.migrateFromLegacyQSettings(&settings, key), 0);
}

// The settings are the only other copy of a legacy record: they go only when
// every complete record has its file, and a repeated id overwrites nothing.
TEST(SystemPromptMigration, NoRecordIsLost)
{
    // This record's text is more than the file-size limit in force while
    // migrating (a full disk, as the world makes one): its write fails.
    const QString blocked = "Blocked";
    // 256 KB, four times the 64 KB limit set further down, while the other records stay far below
    // it.
    const QString tooLarge(256 * 1024, QLatin1Char('x'));
    // "migrated" is the number of records written and "keyKept" whether the settings must survive.
    // They survive in the middle row, where one complete record has no file.
    const struct {
        const char* label;
        QVariantList legacy;
        int migrated;
        bool keyKept;
        QStringList files;
    } cases[] = {
        {"repeated id",
         {QVariantMap{{"id", "g1"}, {"name", "Warm"}, {"text", "warm"}},
          QVariantMap{{"id", "g1"}, {"name", "Also warm"}, {"text", "also warm"}},
          QVariantMap{{"id", "g2"}, {"name", "Cold"}, {"text", "cold"}}},
         3, false, {"Also warm.json", "Cold.json", "Warm.json"}},
        {"one write fails",
         {QVariantMap{{"id", "g1"}, {"name", "Warm"}, {"text", "warm"}},
          QVariantMap{{"id", "g2"}, {"name", blocked}, {"text", tooLarge}},
          QVariantMap{{"id", "g3"}, {"name", "Cold"}, {"text", "cold"}}},
         2, true, {"Cold.json", "Warm.json"}},
        {"incomplete records do not count",
         {QVariantMap{{"id", "g1"}, {"name", "Warm"}, {"text", "warm"}},
          QVariantMap{{"id", "g2"}, {"name", "Empty"}, {"text", " "}}},
         1, false, {"Warm.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        QSettings settings(tmp.path() + "/legacy.ini", QSettings::IniFormat);
        const QString key = "image_system_prompts/items";
        settings.setValue(key, c.legacy);
        SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(tmp.path() + "/general"));
        ASSERT_TRUE(store.load());
        rlimit unlimited{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // Only the soft limit is lowered; the hard one keeps its value, so the old limit can be
        // restored without special rights.
        const rlimit small{64 * 1024, unlimited.rlim_max};
        // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the store can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int migrated = store.migrateFromLegacyQSettings(&settings, key);
        // Limit and handler are restored before the checks, so that nothing else in the process
        // writes under the small limit.
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(migrated, c.migrated);
        EXPECT_EQ(settings.contains(key), c.keyKept);
        EXPECT_EQ(QDir(tmp.path() + "/general").entryList({"*.json"}, QDir::Files, QDir::Name), c.files);
        QStringList texts;
        for (const SystemPromptRecord& r : store.items())
            texts << r.text;
        // A second store reads the folder afresh, which shows that the records are on disk and not
        // just in the first one's memory.
        SystemPromptFileStore reopened;
        ASSERT_TRUE(reopened.setStoragePath(tmp.path() + "/general"));
        ASSERT_TRUE(reopened.load());
        QStringList reread;
        for (const SystemPromptRecord& r : reopened.items())
            reread << r.text;
        // Sorted because the order of records in the two stores is not part of this test.
        texts.sort();
        reread.sort();
        EXPECT_EQ(reread, texts);
        // For the repeated id this demands three records after a load, so the second "g1" cannot
        // have kept an id that makes it one record with the first.
        EXPECT_EQ(reread.size(), c.migrated);
    }
}

TEST(SystemPromptFileStorePaths, EmptyFolderIsRefused)
{
    SystemPromptFileStore store;
    // The store stays without a folder after the refusal, so load and upsert have to fail too
    // instead of writing to some default place.
    EXPECT_FALSE(store.setStoragePath(""));
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(store.upsert({"a", "b", "c"}));
}

TEST_F(SystemPromptStore, AReplacingWriteRefusesAFileChangedOnDiskSinceItWasRead)
{
    ASSERT_TRUE(store.upsert({"s1", "Style", "Use warm colours."}));
    ASSERT_TRUE(store.upsert({"s2", "Mood", "Quiet evening."}));
    // Created after the two setup writes, so their signals are not in the count at the end.
    QSignalSpy changed(&store, &SystemPromptFileStore::itemsChanged);
    // Another copy of the program on the same folder edits a record: in
    // place, or renamed.
    const struct
    {
        SystemPromptRecord theirs;
        SystemPromptRecord mine;
    } cases[] = {{{"s1", "Style", "Use cold colours."}, {"s1", "Style", "Use soft colours."}},
                 {{"s2", "Evening", "Loud evening."}, {"s2", "Mood", "Still evening."}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mine.id.toStdString());
        // A second store on the same folder plays the other program; the first store does not hear
        // of its write.
        SystemPromptFileStore other;
        ASSERT_TRUE(other.setStoragePath(folder));
        ASSERT_TRUE(other.load());
        ASSERT_TRUE(other.upsert(c.theirs));

        // The store last saw an older state of the file, so it refuses, reads the record again and
        // shows the other version. The same call made again then succeeds, as the state on disk is
        // now known.
        EXPECT_FALSE(store.upsert(c.mine));
        EXPECT_TRUE(store.lastError().contains("was changed by another program")) << store.lastError().toStdString();
        EXPECT_EQ(store.itemById(c.mine.id).name, c.theirs.name) << "read again";
        EXPECT_EQ(store.itemById(c.mine.id).text, c.theirs.text) << "read again";
        SystemPromptRecord onDisk;
        ASSERT_TRUE(SystemPromptFileStore::deserializeFromFile(store.filePathForId(c.mine.id), onDisk));
        EXPECT_EQ(onDisk.text, c.theirs.text);
        // Saved again, knowing: the user's version replaces theirs.
        EXPECT_TRUE(store.upsert(c.mine));
        EXPECT_TRUE(store.lastError().isEmpty());
        EXPECT_EQ(store.itemById(c.mine.id).text, c.mine.text);
    }
    // The other store had renamed "Mood" to "Evening"; saving over it brings the old name back and
    // leaves no Evening.json.
    EXPECT_EQ(files(), (QStringList{"Mood.json", "Style.json"}));
    // Two signals per case, one for the record read again and one for the second save: 2 x 2 = 4.
    EXPECT_EQ(changed.count(), 4);

    // Its own writes never count as another's.
    EXPECT_TRUE(store.upsert({"s1", "Style", "Use soft, warm colours."}));
    // A rename gives the record a new file, and the edit after it must be checked against that
    // file and not the old one.
    EXPECT_TRUE(store.upsert({"s1", "Palette", "Use soft, warm colours."}));
    EXPECT_TRUE(store.upsert({"s1", "Palette", "Use soft colours."}));
}

TEST_F(SystemPromptStore, TwoFilesOfOneRecordLoadAsTheNewerOne)
{
    // What an older version left when it was stopped between writing the
    // renamed record and removing its old file; the old name sorts first.
    ASSERT_TRUE(store.upsert({"z1", "Alpha", "the old text"}));
    ASSERT_TRUE(store.upsert({"z2", "Other", "stays"}));
    // Written by the static function, past the store, so that two files carry the id "z1".
    SystemPromptFileStore::serializeToFile({"z1", "Zeta", "the new text"}, folder + "/Zeta.json");
    const QDateTime base = QDateTime::currentDateTimeUtc();
    // The files were written moments apart, so their times are set by hand: Alpha.json is 60
    // seconds old and Zeta.json 1 second.
    for (const auto& [name, age] : {std::pair{"Alpha.json", 60}, {"Zeta.json", 1}}) {
        QFile f(folder + "/" + name);
        // Opened for reading and writing because setFileTime needs an open file and WriteOnly
        // alone would empty it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(base.addSecs(-age), QFileDevice::FileModificationTime));
    }
    const QStringList trashedBefore = vireo_test::trashed_files();

    ASSERT_TRUE(store.load());
    // Three files but two records, as both "z1" files count as one.
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.itemById("z1").name, "Zeta");
    EXPECT_EQ(store.itemById("z1").text, "the new text");
    EXPECT_EQ(files(), (QStringList{"Other.json", "Zeta.json"}));
    // The older copy is in the trash, not gone.
    const QStringList added = vireo_test::trashed_since(trashedBefore);
    ASSERT_EQ(added.size(), 1);
    SystemPromptRecord trashed;
    ASSERT_TRUE(SystemPromptFileStore::deserializeFromFile(added.first(), trashed));
    EXPECT_EQ(trashed.text, "the old text");

    // A later rename keeps the plain name: no "Zeta_2.json" whose edits are never shown.
    ASSERT_TRUE(store.upsert({"z1", "Zeta", "edited again"}));
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.itemById("z1").text, "edited again");
    EXPECT_EQ(files(), (QStringList{"Other.json", "Zeta.json"}));
}

} // namespace system_prompt_file_store_test
