// Corrupt, truncated and hostile prompt files are refused with a reason and
// change nothing on the disk.
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"

#include <QTemporaryDir>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

namespace hostile_files_test {
using namespace prompt_test;

// Stores the value low byte first, whatever the byte order of the machine: 5000 is 0x1388 and
// becomes 88 13 00 00. The four bytes at the offset must already exist, as they are overwritten
// and the array keeps its length.
void putLe32(QByteArray& bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// Rewrites the uncompressed size that the local and central headers claim.
QByteArray withClaimedSize(QByteArray zip, quint32 size)
{
    // The first match of each signature is taken, which suits an archive of one entry. Both must
    // be present, since indexOf gives -1 for none and the offsets below would then hit other
    // bytes.
    const int local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    // In the zip format the uncompressed size is at byte 22 of a local header and at byte 24 of a
    // central one. Both are changed so that the two headers still agree.
    putLe32(zip, local + 22, size);
    putLe32(zip, central + 24, size);
    return zip;
}

TEST(HostilePromptFiles, RejectedWithReasonNothingChanges)
{
    QTemporaryDir dir;
    // Incompressible padding keeps the deflated data long enough to damage.
    QByteArray pad;
    // A fixed seed gives the same padding in each run. The multiplication wraps modulo 2^32, which
    // is defined for unsigned values, and the letters a to z need no escaping in JSON.
    quint32 x = 12345;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1103515245u + 12345u;
        pad += char('a' + (x >> 16) % 26);
    }
    auto archive = [&](const char* zipName) {
        QString error;
        const QByteArray zip = tl::prompt_zip::buildSingleEntryArchive(
            QFileInfo(zipName).baseName() + ".json", QByteArray(R"({"text":"hello","pad":")") + pad + "\"}", &error);
        EXPECT_FALSE(zip.isEmpty()) << error.toStdString();
        return zip;
    };
    QByteArray truncated = archive("truncated.zip");
    // A zip keeps its central directory at the end, so cutting off the second half removes it.
    truncated.truncate(truncated.size() / 2);
    QByteArray flipped = archive("corrupt.zip");
    // The local header is 30 bytes plus the entry name, here 12, so bytes 100 to 129 lie in the
    // compressed data and the headers stay intact.
    for (int i = 100; i < 130; ++i)
        flipped[i] = char(flipped[i] ^ 0x5a);

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason; // part of the reason
    };
    // The real entry is 4025 bytes: 4000 of padding and 25 of JSON around it. A claim of 5000 is
    // therefore plausible but wrong, while 200 MiB is more than deflate could pack into an archive
    // of a few kilobytes.
    const Case cases[] = {
        {"huge.zip", withClaimedSize(archive("huge.zip"), 0xFFFFFFF0u), "more than"},
        {"liar.zip", withClaimedSize(archive("liar.zip"), 200u * 1024 * 1024), "impossible size"},
        {"truncated.zip", truncated, "not a readable zip"},
        {"corrupt.zip", flipped, "corrupt"},
        {"short.zip", withClaimedSize(archive("short.zip"), 5000), "entry"},
        {"empty.zip", QByteArray(), "not a readable zip"},
        {"text.zip", QByteArray("this is not a zip at all"), "not a readable zip"},
    };
    for (const Case& k : cases)
        ASSERT_TRUE(writeBytes(dir.filePath(k.name), k.bytes));
    ASSERT_TRUE(writeBytes(dir.filePath("broken.json"), R"({"text": "unterminated)"));
    ASSERT_TRUE(writeBytes(dir.filePath("array.json"), "[1,2,3]"));
    ASSERT_TRUE(writeBytes(dir.filePath("deep.json"), QByteArray(100000, '[') + QByteArray(100000, ']')));
    // Listed only after all the bad files are written, so the comparison at the end shows anything
    // added or removed by the calls in between.
    const QStringList files = listAll(dir.path());

    tl::SnippetCollection c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QString reason;
        EXPECT_TRUE(tl::SnippetCollection::readPromptJsonFromZip(dir.filePath(k.name), &reason).isEmpty());
        EXPECT_TRUE(reason.contains(k.reason)) << reason.toStdString();
        tl::Snippet s;
        QString version;
        EXPECT_FALSE(c.loadSnippetFromFile(dir.filePath(k.name), s, version));
        EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(dir.filePath(k.name), "x", "y"));
        EXPECT_TRUE(tl::SnippetCollection::referencePicturesFromPromptFile(dir.filePath(k.name)).isEmpty());
        EXPECT_EQ(readBytes(dir.filePath(k.name)), k.bytes);
    }
    for (const char* name : {"broken.json", "array.json", "deep.json"}) {
        SCOPED_TRACE(name);
        const QByteArray before = readBytes(dir.filePath(name));
        tl::Snippet s;
        QString version;
        EXPECT_FALSE(c.loadSnippetFromFile(dir.filePath(name), s, version));
        EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(dir.filePath(name), "x", "y"));
        QString reason;
        // The array is valid JSON and the deep file is balanced, yet both must give the same
        // reason as the unterminated text.
        EXPECT_FALSE(tl::SnippetCollection::validatePromptJson(before, &reason, nullptr));
        EXPECT_EQ(reason, "Invalid prompt file: could not parse JSON.");
        EXPECT_EQ(readBytes(dir.filePath(name)), before);
    }
    EXPECT_EQ(listAll(dir.path()), files);
}

#if defined(__GLIBC__)
// Bytes that are no archive are refused without keeping memory: each failed
// open used to leave its buffer source behind.
TEST(HostilePromptFiles, RefusedArchivesLeaveNoMemoryBehind)
{
    const QByteArray notAZip("this is not a zip archive");
    auto refuse = [&] {
        QString error;
        EXPECT_TRUE(tl::prompt_zip::replacePromptEntry(notAZip, "p.json", "{}", &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    };
    // These calls let allocations that happen only once take place before the baseline is
    // measured.
    for (int i = 0; i < 100; ++i)
        refuse();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 5000; ++i)
        refuse();
    // The sizes are unsigned, so the difference is taken only when memory grew. The 64 KiB allowed
    // is about 13 bytes for each of the 5000 calls.
    const size_t after = mallinfo2().uordblks;
    // A leak of even one small block per call would exceed this many times over.
    EXPECT_LT(after > before ? after - before : 0, size_t(64 * 1024)) << "bytes still allocated";
}
#endif

} // namespace hostile_files_test
