// Overwrite rules of shipped Quick Start files and the uuid scan of a destination tree.
#include "prompt_domain_self_test_groups.h"
#include "quick_start_import.h"

#include <QDir>
#include <QFile>

namespace tl::self_test {

namespace {

// Writes small snippet JSON files and checks when a Quick Start file may replace an existing one,
// and how a folder scan sorts files by uuid. Rows of this struct go through writeAll to disk, and
// the checks then work on the paths. The overwrite cases build on each other: same_src.json,
// same_dst.json and none_src.json are reused by later cases, so their order matters. The two scan
// tests use subfolders of their own, which keeps the overwrite files out of their results.
struct Fixture
{
    const char* file;
    const char* name;
    const char* uuid; // null: no "uuid" key
};

// Writes the rows in order and returns false at the first failure, leaving the files already
// written in place. The text and version are the same for each row, so the files of one call
// differ only in name and uuid.
bool writeAll(const QString& folder, std::initializer_list<Fixture> fixtures)
{
    for (const Fixture& f : fixtures) {
        // A null pointer becomes a null QString, while "0" is passed on as a value. The tests use
        // both forms: a file without the key and a file whose uuid says there is none.
        const QString uuid = f.uuid ? QString::fromLatin1(f.uuid) : QString();
        if (!PromptDomainSelfTestContext::writeSnippetJsonFixture(QDir(folder).filePath(QLatin1String(f.file)),
                                                                  QLatin1String(f.name), QStringLiteral("text"), uuid,
                                                                  QStringLiteral("2.8")))
            return false;
    }
    return true;
}

// Compares by file and not by text, because the scan may spell a path differently from the one
// built in the test.
bool listsSameFile(const QStringList& paths, const QString& file)
{
    for (const QString& p : paths)
        if (localPathsReferToSameFile(p, file))
            return true;
    return false;
}

} // namespace

void quickStartOverwrite(PromptDomainSelfTestContext& ctx)
{
    const QString folder = ctx.path("/qs_overwrite_uuid");
    QDir().mkpath(folder);
    const QDir dir(folder);
    // Both lambdas capture by reference, at refers to dir and overwrite refers to at, so they must
    // not be used beyond this function.
    auto at = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    auto overwrite = [&at](const char* source, const char* destination) {
        return shouldOverwriteQuickStartFileByUuid(at(source), at(destination));
    };

    ctx.check(writeAll(folder, {{"same_src.json", "S1", "11111111-1111-1111-1111-111111111111"}}),
              "Quick Start overwrite test setup failed for equal UUID source");
    // QFile::copy refuses to replace an existing file. If same_dst.json is already there, the
    // first copy fails, and the file is removed and copied again. Copying gives identical bytes
    // and therefore an equal CRC.
    ctx.check(QFile::copy(at("same_src.json"), at("same_dst.json"))
                  || (QFile::remove(at("same_dst.json")) && QFile::copy(at("same_src.json"), at("same_dst.json"))),
              "Quick Start overwrite test setup failed to clone equal CRC destination");
    ctx.check(!overwrite("same_src.json", "same_dst.json"),
              "shouldOverwriteQuickStartFileByUuid should skip when UUID and CRC match");
    // Written directly and not through writeAll, which uses one fixed text. The uuid equals that
    // of same_src.json while the content differs, so only the CRC can decide.
    ctx.check(PromptDomainSelfTestContext::writeSnippetJsonFixture(
                  at("same_uuid_diff_crc.json"), QStringLiteral("S2b"), QStringLiteral("different text body"),
                  QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("2.8")),
              "Quick Start overwrite test setup failed for same UUID different CRC");
    ctx.check(overwrite("same_src.json", "same_uuid_diff_crc.json"),
              "shouldOverwriteQuickStartFileByUuid should copy when UUID matches and CRC differs");
    ctx.check(writeAll(folder, {{"diff_src.json", "D1", "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa"},
                                {"diff_dst.json", "D2", "bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb"}}),
              "Quick Start overwrite test setup failed for different UUID files");
    ctx.check(!overwrite("diff_src.json", "diff_dst.json"),
              "shouldOverwriteQuickStartFileByUuid should reject overwrite for different UUIDs");
    // "0" marks a source without a stable uuid. It must not replace a destination that has a real
    // one.
    ctx.check(writeAll(folder, {{"none_src.json", "N1", "0"}, {"none_dst.json", "N2", "cccccccc-cccc-cccc-cccc-cccccccccccc"}}),
              "Quick Start overwrite test setup failed for UUID_NONE source");
    ctx.check(!overwrite("none_src.json", "none_dst.json"), "shouldOverwriteQuickStartFileByUuid should reject UUID_NONE source");
    ctx.check(writeAll(folder, {{"missing_uuid.json", "M1", nullptr}}),
              "Quick Start overwrite test setup failed for missing UUID file");
    // same_dst.json still holds the uuid made of ones from the first case, so a source with no
    // uuid key must be turned away just like one with "0".
    ctx.check(!overwrite("missing_uuid.json", "same_dst.json"),
              "shouldOverwriteQuickStartFileByUuid should reject missing UUID source when destination has stable UUID");
    ctx.check(writeAll(folder, {{"both_none_dst.json", "N3", "0"}}),
              "Quick Start overwrite test setup failed for both UUID_NONE destination");
    ctx.check(overwrite("none_src.json", "both_none_dst.json"),
              "shouldOverwriteQuickStartFileByUuid should allow overwrite when both UUIDs are UUID_NONE");
    ctx.check(writeAll(folder, {{"destination_missing_uuid.json", "M2", nullptr}}),
              "Quick Start overwrite test setup failed for missing destination UUID");
    // The reverse of the earlier case: the source has a stable uuid and the destination has none,
    // so there is no other identity to protect and the overwrite is allowed.
    ctx.check(overwrite("same_src.json", "destination_missing_uuid.json"),
              "shouldOverwriteQuickStartFileByUuid should allow overwrite when destination UUID is missing");

    const QString scan = dir.filePath(QStringLiteral("uuid_scan"));
    QDir().mkpath(scan);
    // Two files share one uuid and differ only in spaces against underscores. The index yields one
    // path for a uuid, and the check below expects the name with underscores.
    ctx.check(writeAll(scan, {{"source with spaces.json", "ScanSrc", "eeeeeeee-eeee-eeee-eeee-eeeeeeeeeeee"},
                              {"source_with_spaces.json", "ScanDst", "eeeeeeee-eeee-eeee-eeee-eeeeeeeeeeee"},
                              {"other.json", "Other", "ffffffff-ffff-ffff-ffff-ffffffffffff"}}),
              "Quick Start UUID scan setup failed");
    const SnippetUuidInfo sourceInfo = readSnippetUuidInfo(QDir(scan).filePath(QStringLiteral("source with spaces.json")));
    const QuickStartExistingFileIndex index = buildQuickStartExistingFileIndex(scan);
    const QString resolved = index.pathsByUuid.value(sourceInfo.uuid);
    // value() returns an empty string for an unknown uuid, so the emptiness test separates a
    // missing entry from a wrong one.
    ctx.check(!resolved.isEmpty()
                  && localPathsReferToSameFile(resolved, QDir(scan).filePath(QStringLiteral("source_with_spaces.json"))),
              "Quick Start index did not resolve existing same-UUID file");
    ctx.check(writeAll(scan, {{"source_no_uuid.json", "NoUuid", nullptr}}),
              "Quick Start UUID scan setup failed for no-uuid source");
    // The index of the folder as it is now, with the file in it: one built
    // before could never hold it.
    const QString noUuidPath = QDir(scan).filePath(QStringLiteral("source_no_uuid.json"));
    const SnippetUuidInfo noUuid = readSnippetUuidInfo(noUuidPath);
    const QuickStartExistingFileIndex rescanned = buildQuickStartExistingFileIndex(scan);
    // parsed must be true, which shows that the file was readable and merely lacks a uuid. Such a
    // file belongs in filesWithoutStableUuid and must not turn up among the paths found by uuid.
    ctx.check(noUuid.parsed && !noUuid.hasStableUuid && listsSameFile(rescanned.filesWithoutStableUuid, noUuidPath)
                  && !listsSameFile(rescanned.pathsByUuid.values(), noUuidPath),
              "Quick Start index should not resolve source without stable UUID");

    const QString cleanup = dir.filePath(QStringLiteral("unstable_cleanup"));
    QDir().mkpath(cleanup);
    ctx.check(writeAll(cleanup, {{"stable.json", "Stable", "99999999-9999-9999-9999-999999999999"},
                                 {"none.json", "None", "0"},
                                 {"missing.json", "Missing", nullptr}}),
              "Quick Start unstable UUID cleanup setup failed");
    // Both a uuid of "0" and a missing key count as unstable, so none.json and missing.json must
    // be listed while stable.json must not.
    const QStringList unstable = findQuickStartFilesWithoutStableUuid(cleanup);
    const QDir cleanupDir(cleanup);
    ctx.check(!unstable.isEmpty() && listsSameFile(unstable, cleanupDir.filePath(QStringLiteral("none.json")))
                  && listsSameFile(unstable, cleanupDir.filePath(QStringLiteral("missing.json")))
                  && !listsSameFile(unstable, cleanupDir.filePath(QStringLiteral("stable.json"))),
              "findQuickStartFilesWithoutStableUuid did not classify stable/unstable UUID files correctly");
}

} // namespace tl::self_test
