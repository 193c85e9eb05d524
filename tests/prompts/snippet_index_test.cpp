/*
 * Checks the index of a prompt folder: entries come in by upsert or from snippets.index.json, are
 * found by file name or uuid, and are compared with the files on disk to tell whether a prompt
 * must be read again. Size and modification time settle that when they agree; a newer time or a
 * missing stamp leads to a CRC-32 of the bytes. Entries that cannot be relied on are dropped on
 * load, which leaves their files to be parsed afresh.
 */
#include "prompt_test_util.h"
#include "snippet_collection.h"
#include "snippet_index.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <utime.h>

namespace snippet_index_test {
using namespace prompt_test;

tl::SnippetIndexEntry entry(const QString& name, const QString& uuid = QString())
{
    tl::SnippetIndexEntry e;
    e.relativePath = name;
    e.uuid = uuid;
    return e;
}

// ASSERT_EQ returns only from this helper, so the calling test goes on after a failure here.
void setMtime(const QString& path, qint64 seconds)
{
    struct utimbuf t { seconds, seconds };
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &t), 0);
}

TEST(SnippetIndex, Crc32MatchesZlib)
{
    QTemporaryDir dir;
    // The pattern repeats every 256 bytes, as i * 7 is cut to a char; a reader working in blocks
    // must carry the running CRC across them to agree with zlib's single call.
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(writeBytes(dir.filePath("f.bin"), bytes));
    quint32 crc = 1;
    ASSERT_TRUE(tl::computeFileCrc32(dir.filePath("f.bin"), &crc));
    EXPECT_EQ(crc, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))));
    // A failed call sets the result to 0, so the CRC of f.bin does not linger in it; a null result
    // pointer is refused as well.
    EXPECT_FALSE(tl::computeFileCrc32(dir.filePath("missing"), &crc));
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(tl::computeFileCrc32(dir.filePath("f.bin"), nullptr));
}

TEST(SnippetIndex, FileFormat)
{
    QTemporaryDir dir;
    tl::SnippetIndex index;
    EXPECT_FALSE(index.loadFromDirectory(dir.path()));
    EXPECT_EQ(index.findByRelativePath("x.json"), nullptr);

    // Two of the four items survive: the empty relativePath and the bare 5 are skipped, and
    // neither they nor the version 9.9 make the load fail.
    ASSERT_TRUE(writeBytes(dir.filePath("snippets.index.json"),
                           R"({"formatVersion":"9.9","entries":[{"relativePath":"a.json","crc32":305419896},
                              {"relativePath":""},5,{"relativePath":"b.json","crc32":"abcd","fileSize":12,"mtimeMs":99,
                              "datetime":"2026-01-01T10:00:00","unknown":true}]})"));
    ASSERT_TRUE(index.loadFromDirectory(dir.path()));
    ASSERT_EQ(index.entries().size(), 2);
    const tl::SnippetIndexEntry* a = index.findByRelativePath("a.json");
    ASSERT_NE(a, nullptr);
    // A CRC may be a number or hex text: 305419896 is 0x12345678. The -1 and 0 below mean that
    // size and time are unknown; 0 would not do for the size, as an empty file has it.
    EXPECT_EQ(a->crc32, 0x12345678u);
    EXPECT_EQ(a->fileSize, -1);
    EXPECT_EQ(a->mtimeMs, 0);
    EXPECT_EQ(index.findByRelativePath("sub/b.json")->crc32, 0xabcdu);
    EXPECT_TRUE(index.findByRelativePath("b.json")->datetime.isValid());

    const QString nested = dir.filePath("new/folder");
    ASSERT_TRUE(index.saveToDirectory(nested));
    const QJsonObject root = readObject(nested + "/snippets.index.json");
    EXPECT_EQ(root.value("formatVersion").toString(), "1.1");
    const QJsonArray entries = root.value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject().value("crc32").toString(), "12345678");
    // Unknown values are left out rather than written as -1 and 0, so the next load finds them
    // absent again.
    EXPECT_FALSE(entries[0].toObject().contains("fileSize"));
    EXPECT_FALSE(entries[0].toObject().contains("mtimeMs"));
    EXPECT_EQ(entries[1].toObject().value("crc32").toString(), "abcd");
    EXPECT_EQ(entries[1].toObject().value("fileSize").toInt(), 12);
    EXPECT_FALSE(readBytes(nested + "/snippets.index.json").contains('\n'));
}

TEST(SnippetIndex, UuidLookup)
{
    tl::SnippetIndex index;
    // The uuid counts trimmed, so both entries have the same one; the first inserted answers until
    // it is removed, then the second.
    index.upsert(entry("one.json", " shared "));
    index.upsert(entry("two.json", "shared"));
    // 0 and blank mean no uuid; if they could be found, unrelated prompts without one would be
    // taken for each other.
    index.upsert(entry("zero.json", "0"));
    index.upsert(entry("blank.json", "   "));
    ASSERT_NE(index.findByUuid("shared"), nullptr);
    EXPECT_EQ(index.findByUuid("shared")->relativePath, "one.json");
    EXPECT_EQ(index.findByUuid("0"), nullptr);
    EXPECT_EQ(index.findByUuid("  "), nullptr);
    index.removeByRelativePath("one.json");
    EXPECT_EQ(index.findByUuid("shared")->relativePath, "two.json");
}

// Linux file names are case-sensitive: Cats.json and cats.json are two files.
TEST(SnippetIndex, NamesDifferingInCaseStayApart)
{
    QTemporaryDir dir;
    tl::SnippetIndex index;
    tl::SnippetIndexEntry upper = entry("Cats.json");
    upper.name = "upper";
    tl::SnippetIndexEntry lower = entry("cats.json");
    lower.name = "lower";
    index.upsert(upper);
    index.upsert(lower);
    EXPECT_EQ(index.entries().size(), 2);
    EXPECT_EQ(index.findByRelativePath("Cats.json")->name, "upper");
    EXPECT_EQ(index.findByRelativePath("cats.json")->name, "lower");
    upper.name = "upper 2";
    index.upsert(upper);
    EXPECT_EQ(index.entries().size(), 2);
    EXPECT_EQ(index.findByRelativePath("Cats.json")->name, "upper 2");
    EXPECT_EQ(index.findByRelativePath("cats.json")->name, "lower");
    // A spelling without an entry of its own falls back to the lower-case entry.
    EXPECT_EQ(index.findByRelativePath("CATS.JSON")->name, "lower");
    index.removeByRelativePath("Cats.json");
    EXPECT_EQ(index.findByRelativePath("cats.json")->name, "lower");
}

TEST(SnippetIndex, LegacyLowerCasedKeyStillAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("Dogs.json"), R"({"text":"dog"})"));
    quint32 crc = 0;
    ASSERT_TRUE(tl::computeFileCrc32(dir.filePath("Dogs.json"), &crc));
    tl::SnippetIndex index;
    tl::SnippetIndexEntry legacy = entry("dogs.json");
    legacy.crc32 = crc;
    index.upsert(legacy);
    tl::SnippetIndexEntry match;
    ASSERT_TRUE(index.unchangedEntryForFile(dir.path(), "Dogs.json", &match));
    // The match bears the name of the real file, not the key that was found, so storing it again
    // corrects the spelling.
    EXPECT_EQ(match.relativePath, "Dogs.json");
    // Once a real dogs.json exists beside it, the entry belongs to that file.
    ASSERT_TRUE(writeBytes(dir.filePath("dogs.json"), R"({"text":"dog"})"));
    // Both files have the same bytes and CRC, so only the presence of dogs.json can cause the
    // refusal. The file system must tell case apart for this.
    EXPECT_FALSE(index.unchangedEntryForFile(dir.path(), "Dogs.json", &match));
    EXPECT_TRUE(index.unchangedEntryForFile(dir.path(), "dogs.json", &match));
}

TEST(SnippetIndex, TellsUnchangedChangedAndNewFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    ASSERT_TRUE(writeBytes(path, "0123456789"));
    // Set before the entry is made, because entryFromSnippet records the size and time the file
    // has then: 10 bytes and 1700000000 s, kept in milliseconds.
    setMtime(path, 1700000000);
    tl::Snippet s;
    s.filePath = path;
    s.text = "t";
    quint32 crc = 0;
    ASSERT_TRUE(tl::computeFileCrc32(path, &crc));
    tl::SnippetIndex index;
    index.upsert(tl::SnippetIndex::entryFromSnippet(s, crc));
    const tl::SnippetIndexEntry e = *index.findByRelativePath("p.json");
    EXPECT_EQ(e.fileSize, 10);
    EXPECT_EQ(e.mtimeMs, 1700000000000LL);

    // Unchanged: size and time agree (the CRC is not even needed).
    tl::SnippetIndexEntry wrongCrc = e;
    // This CRC cannot match the bytes, so a true result shows that size and time decided alone.
    wrongCrc.crc32 = crc + 1;
    EXPECT_TRUE(index.entryMatchesFile(wrongCrc, dir.path()));
    quint32 fromIndex = 0;
    EXPECT_TRUE(index.crc32ForFile(path, &fromIndex));
    EXPECT_EQ(fromIndex, crc);

    // Rewritten with the same bytes but touched: CRC says unchanged.
    ASSERT_TRUE(writeBytes(path, "0123456789"));
    setMtime(path, 1700000100);
    EXPECT_TRUE(index.entryMatchesFile(e, dir.path()));
    // Same size, one byte changed, touched: CRC says changed.
    ASSERT_TRUE(writeBytes(path, "0123456780"));
    setMtime(path, 1700000200);
    EXPECT_FALSE(index.entryMatchesFile(e, dir.path()));
    // An entry without size and time is always checked by CRC.
    tl::SnippetIndexEntry noStamp = e;
    noStamp.fileSize = -1;
    noStamp.mtimeMs = 0;
    // The file still ends in 80, so the missing stamp must not pass for agreement.
    EXPECT_FALSE(index.entryMatchesFile(noStamp, dir.path()));
    // New: a file without an entry.
    ASSERT_TRUE(writeBytes(dir.filePath("new.json"), "x"));
    EXPECT_EQ(index.findByRelativePath("new.json"), nullptr);
    EXPECT_FALSE(index.unchangedEntryForFile(dir.path(), "new.json", nullptr));
    // Gone: the entry's file was deleted.
    QFile::remove(path);
    EXPECT_FALSE(index.entryMatchesFile(e, dir.path()));
}

TEST(SnippetIndex, PreviewAndLightPrompt)
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("line %1 \r\n").arg(i, 2, 10, QLatin1Char('0'));
    const QString preview = tl::SnippetIndex::textPreview(text);
    EXPECT_EQ(preview.size(), 200);
    EXPECT_FALSE(preview.contains('\n'));
    EXPECT_FALSE(preview.contains("  "));

    tl::SnippetIndexEntry e = entry("x.json");
    e.name = "X";
    e.category = "C";
    e.textPreview = "preview";
    // The seed comes from the cleaned path, so two spellings of one file give one seed.
    const tl::Snippet s = tl::SnippetIndex::snippetFromEntry(e, "/a/b/../c/x.json");
    EXPECT_EQ(s.filePath, "/a/c/x.json");
    EXPECT_EQ(s.seed, tl::SnippetCollection::seedFromFilePath("/a/c/x.json"));
    EXPECT_EQ(s.seed.size(), 40);
    EXPECT_EQ(s.uuid, "0");
    EXPECT_EQ(s.text, "preview");
    EXPECT_TRUE(s.variants.isEmpty());
}

// Numbers no file has (the hostile index files, and their neighbours) make
// their entry stale: it is left out, so the file is read again; numbers in
// range still load.
TEST(SnippetIndexFile, OutOfRangeNumbersMakeTheEntryStale)
{
    struct Case {
        QByteArray index;
        bool kept;
    };
    QList<Case> cases;
    for (const char* file : {"index-crc32-1e19.json", "index-filesize-1e19.json", "index-mtime-minus-1e19.json"})
        cases.append({readBytes(QStringLiteral(VIREO_TEST_DIR "/data/hostile/") + file), false});
    // 2^32, one more than the field holds; cut to 32 bits it would pass as a CRC of 0.
    cases.append({R"({"entries":[{"relativePath":"a","crc32":4294967296}]})", false});
    cases.append({R"({"entries":[{"relativePath":"a","crc32":-1}]})", false});
    cases.append({R"({"entries":[{"relativePath":"a","fileSize":-5}]})", false});
    cases.append({R"({"entries":[{"relativePath":"a","fileSize":1.5}]})", false});
    cases.append({R"({"entries":[{"relativePath":"a","fileSize":"12"}]})", false});
    // The edges still accepted: 2^32 - 1, then 2^53, up to which a double holds every whole
    // number, and 1 ms before 1970.
    cases.append({R"({"entries":[{"relativePath":"a","crc32":4294967295,"fileSize":9007199254740992,"mtimeMs":-1}]})",
                  true});
    cases.append({R"({"entries":[{"relativePath":"a","crc32":"ffffffff","fileSize":0,"mtimeMs":1700000000000}]})", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index.toStdString());
        ASSERT_FALSE(c.index.isEmpty());
        QTemporaryDir dir;
        ASSERT_TRUE(writeBytes(dir.filePath(tl::kSnippetIndexFileName), c.index));
        tl::SnippetIndex index;
        // A bad number drops its own entry, not the whole index, so the load succeeds in each
        // case.
        ASSERT_TRUE(index.loadFromDirectory(dir.path()));
        EXPECT_EQ(index.findByRelativePath("a") != nullptr, c.kept);
    }
}

// Only an object with an "entries" list is an index, and an entry speaks
// only for a file of its own folder.
TEST(SnippetIndexFile, OnlyBareFileNamesOfAnEntriesList)
{
    const struct { QByteArray bytes; bool loads; } roots[] = {
        {R"({"text":"a prompt under the index's name","images":[]})", false},
        {R"({"entries":{"relativePath":"a.json"}})", false},
        {R"({"entries":[]})", true},
    };
    for (const auto& k : roots) {
        SCOPED_TRACE(k.bytes.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(writeBytes(dir.filePath(tl::kSnippetIndexFileName), k.bytes));
        tl::SnippetIndex index;
        EXPECT_EQ(index.loadFromDirectory(dir.path()), k.loads);
    }

    // Cats/x.json is unchanged, and the other folder's x.json is vouched for
    // by entries that lead out of Cats.
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("Cats/x.json"), R"({"name":"Local","text":"mine"})"));
    ASSERT_TRUE(writeBytes(dir.filePath("Other/x.json"), R"({"name":"Foreign","text":"theirs"})"));
    // Every entry below carries this CRC and no size or time, so one that was followed into Other
    // would match there.
    quint32 crc = 0;
    ASSERT_TRUE(tl::computeFileCrc32(dir.filePath("Other/x.json"), &crc));
    QJsonArray entries;
    // On Linux a backslash is an ordinary character, so a check for / alone would take the second
    // path for a bare name.
    for (const char* path : {"./x.json", "..\\Other\\x.json", ".", "..", "../Other/x.json"}) {
        QJsonObject e;
        e.insert("relativePath", path);
        e.insert("crc32", QString::number(crc, 16));
        e.insert("name", "Foreign");
        entries.append(e);
    }
    ASSERT_TRUE(writeBytes(dir.filePath("Cats/" + tl::kSnippetIndexFileName),
                           QJsonDocument(QJsonObject{{"entries", entries}}).toJson()));
    tl::SnippetIndex index;
    ASSERT_TRUE(index.loadFromDirectory(dir.filePath("Cats")));
    EXPECT_TRUE(index.entries().isEmpty());
    tl::SnippetCollection cats;
    cats.setStoragePath(dir.filePath("Cats"));
    // No entry is left to use, so Cats/x.json is parsed even at this depth.
    ASSERT_TRUE(cats.loadSnippets(tl::SnippetLoadDepth::IndexMetadata));
    ASSERT_EQ(cats.size(), 1);
    EXPECT_EQ(cats.items().first().name, "Local");
}

} // namespace snippet_index_test
