// Index-based folder loading, full loading on demand and change detection by CRC-32.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tl::self_test {

namespace {

// Text of the first held snippet, or an empty string for an empty collection, since first() needs
// at least one item.
QString firstHeldText(const SnippetCollection& collection)
{
    return collection.items().isEmpty() ? QString() : collection.items().first().text;
}

} // namespace

// Writes one prompt and reads the folder through a new collection for each question, so that what
// a reader holds comes from disk and not from an earlier step. The last part changes the prompt
// file behind the collection's back and expects the next load to notice.
void indexLoading(PromptDomainSelfTestContext& ctx)
{
    // Inside the run's own folder; without it nothing of this group runs.
    QTemporaryDir temp(ctx.tempPath() + QStringLiteral("/index-XXXXXX"));
    // The folder must exist before anything else runs, because the paths below are all built on
    // it.
    if (!ctx.check(temp.isValid(), "snippet index temp dir invalid"))
        return;
    const QString folder = temp.path() + QStringLiteral("/idx_col");
    QDir().mkpath(folder);
    // The sentence has 55 characters and the padding 220, so the text is 275 long. The checks
    // below need the index preview to be shorter than this but to keep the words at the start.
    const QString fullText =
        QStringLiteral("full prompt text for index preview and later full load ") + QString(220, QLatin1Char('x'));
    const QString missing = QStringLiteral("missing-seed");
    const auto depth0 = SnippetLoadDepth::IndexMetadata;

    SnippetCollection writer;
    writer.setStoragePath(folder);
    const Snippet indexed = writer.addSnippet(fullText, QStringLiteral("Indexed Prompt"), QStringLiteral("CatA"),
                                              QDateTime::currentDateTimeUtc(),
                                              QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
    ctx.check(!indexed.seed.isEmpty() && QFileInfo::exists(indexed.filePath), "index test failed to create snippet file");

    SnippetCollection reader;
    reader.setStoragePath(folder);
    ctx.check(reader.loadSnippets(depth0), "index loadSnippets failed");
    ctx.check(reader.size() == 1, "index loadSnippets should list one entry");
    // The preview checks have to come before ensureSnippetFullyLoaded, which replaces the short
    // text held by this reader with the whole one.
    ctx.check(!reader.isSnippetFullyLoaded(indexed.seed), "index load should not mark snippet fully loaded");
    ctx.check(!reader.items().isEmpty() && reader.items().first().name == QLatin1String("Indexed Prompt"),
              "index load should restore name from index");
    ctx.check(!reader.items().isEmpty() && firstHeldText(reader).contains(QLatin1String("full prompt text")),
              "index load should restore text preview");
    ctx.check(!reader.items().isEmpty() && firstHeldText(reader) != fullText, "index load should keep truncated text preview");
    ctx.check(reader.ensureSnippetFullyLoaded(indexed.seed), "ensureSnippetFullyLoaded should succeed");
    ctx.check(reader.isSnippetFullyLoaded(indexed.seed), "snippet should be marked fully loaded after ensure");
    ctx.check(!reader.items().isEmpty() && firstHeldText(reader) == fullText, "ensureSnippetFullyLoaded should restore full text");

    // A second reader is needed because the first now holds the full text and could no longer show
    // a truncated preview.
    SnippetCollection editReader;
    editReader.setStoragePath(folder);
    ctx.check(editReader.loadSnippets(depth0), "edit-path reload IndexMetadata failed");
    const Snippet copy = editReader.items().isEmpty() ? Snippet() : editReader.items().first();
    ctx.check(!editReader.items().isEmpty() && copy.text != fullText, "index preview should be truncated before full load");
    Snippet edited;
    // The full snippet arrives in edited, while copy still has the preview; building tabs from
    // copy would put a cut text into the editor.
    ctx.check(editReader.tryGetFullyLoadedSnippet(copy.seed, &edited), "tryGetFullyLoadedSnippet should succeed for edit path");
    ctx.check(edited.text == fullText, "tryGetFullyLoadedSnippet should return full text for edit");
    const QList<PromptVariant> tabs = buildPromptVariantsForMainUiOpen(edited, SnippetPictures());
    ctx.check(!tabs.isEmpty() && tabs.first().text == fullText,
              "edit variants after tryGetFullyLoadedSnippet must use full text");
    ctx.check(!reader.ensureSnippetFullyLoaded(missing), "ensureSnippetFullyLoaded should fail silently for missing seed");
    // The output pointer is null here, so the unknown seed must be refused without writing a
    // result.
    ctx.check(!reader.tryGetFullyLoadedSnippet(missing, nullptr),
              "tryGetFullyLoadedSnippet should fail silently for missing seed");

    quint32 crcBefore = 0;
    quint32 crcAfter = 0;
    // Taken while the file is still as the collection wrote it; after the rewrite there would be
    // nothing to compare with.
    ctx.check(computeFileCrc32(indexed.filePath, &crcBefore), "computeFileCrc32 failed before mutate");
    QFile file(indexed.filePath);
    ctx.check(file.open(QIODevice::ReadOnly), "could not read snippet before mutate");
    const QByteArray bytes = file.readAll();
    file.close();
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
    ctx.check(parsed.isObject(), "snippet JSON should parse before mutate");
    QJsonObject object = parsed.object();
    // Only the text is replaced; the seed, name and other fields stay, so the changed content is
    // what the reload has to pick up.
    object.insert(QStringLiteral("text"), QStringLiteral("mutated prompt text for crc change"));
    const bool reopened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ctx.check(reopened, "could not rewrite snippet to mutate");
    if (reopened) {
        // Written straight to the file, past the collection, so the index still describes the old
        // content.
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
        // Closing flushes the buffered bytes; a checksum taken earlier could read an incomplete
        // file.
        file.close();
    }
    ctx.check(computeFileCrc32(indexed.filePath, &crcAfter) && crcAfter != crcBefore, "mutating snippet should change CRC");

    SnippetCollection changeReader;
    changeReader.setStoragePath(folder);
    ctx.check(changeReader.loadSnippets(depth0), "reload after CRC change failed");
    ctx.check(changeReader.size() == 1, "reload after CRC change should still find one snippet");
    // Index depth was asked for, yet the snippet must be fully loaded: a checksum that no longer
    // matches makes the index entry unusable.
    ctx.check(!changeReader.items().isEmpty() && changeReader.isSnippetFullyLoaded(changeReader.items().first().seed),
              "CRC mismatch should force full parse on load");
    ctx.check(!changeReader.items().isEmpty()
                  && firstHeldText(changeReader) == QLatin1String("mutated prompt text for crc change"),
              "CRC mismatch reload should pick up mutated text");
}

} // namespace tl::self_test
