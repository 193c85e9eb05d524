// Picture lookups and in-place updates of one stored prompt, a multi-collection
// built from a folder layout, and the naming of generated images.
#include "generated_file_names.h"
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <QDir>
#include <QRegExp>

#include <memory>

namespace tl::self_test {

// Checks edits to one saved prompt, loading of category folders, and the building and stripping of
// image names. The prompt is changed by its seed and then read back from its JSON file, so the
// checks see what was written to disk. The folder test writes its files before the load and then
// queries the collection. The naming test uses one timestamp suffix throughout and feeds a built
// name back into the strip function. The three functions share nothing but ctx.
void storedPromptUpdates(PromptDomainSelfTestContext& ctx)
{
    SnippetCollection edge;
    edge.setStoragePath(ctx.path("/snippet_edge"));
    const Snippet prompt = edge.addSnippet(QStringLiteral("edge text"), QStringLiteral("EdgePrompt"),
                                           QStringLiteral("EdgeCategory"), localIso("2026-04-16T13:00:00"),
                                           Snippet::UUID_NONE);
    // A snippet with an empty file path takes the overload that accepts a Snippet, while the
    // missing seed above it takes the one that accepts a string. Both must answer with an empty
    // set of pictures.
    Snippet fileLess;
    fileLess.filePath = QString();
    const QString missing = QStringLiteral("missing-seed");

    ctx.check(!prompt.seed.isEmpty(), "snippet edge setup failed");
    ctx.check(edge.fetchReferencePicturesForSnippet(missing).isEmpty(),
              "fetchReferencePicturesForSnippet(seed) should be empty for missing seed");
    ctx.check(edge.fetchReferencePicturesForSnippet(fileLess).isEmpty(),
              "fetchReferencePicturesForSnippet(snippet) should be empty for missing filename");
    ctx.check(!edge.updateSnippetVariants(missing, {}), "updateSnippetVariants should fail for missing seed");
    ctx.check(!edge.updateSnippetCategory(missing, QStringLiteral("X")), "updateSnippetCategory should fail for missing seed");
    SnippetVariant updated;
    updated.label = QStringLiteral("A");
    updated.text = QStringLiteral("updated edge text");
    ctx.check(edge.updateSnippetVariants(prompt.seed, {updated}), "updateSnippetVariants failed for existing seed");
    // An empty category is a valid request to remove the category, so the call must succeed. The
    // same function fails for the unknown seed above.
    ctx.check(edge.updateSnippetCategory(prompt.seed, QString()), "updateSnippetCategory should support removing category");
    Snippet reloaded;
    QString version;
    // The path comes from the snippet returned before the two updates, so this load also relies on
    // the updates leaving the file where it was. The const prompt still holds the old text and
    // cannot serve for the comparison.
    ctx.check(edge.loadSnippetFromFile(prompt.filePath, reloaded, version), "Failed to reload edge snippet after updates");
    // The contents are compared only when the load filled in a seed. Otherwise an empty default
    // category would look like a successful removal.
    if (!reloaded.seed.isEmpty()) {
        ctx.check(reloaded.category.isEmpty(), "updateSnippetCategory empty value did not remove category");
        ctx.check(!reloaded.variants.isEmpty() && reloaded.variants.first().text == QLatin1String("updated edge text"),
                  "updateSnippetVariants did not persist updated variant text");
    }
}

// Builds two category folders with one prompt file each and loads them through their common root.
// The counts are tested with >= 2, so further entries would not fail the test.
void directoryLayout(PromptDomainSelfTestContext& ctx)
{
    auto multi = std::make_unique<SnippetMultiCollection>();
    ctx.check(multi->isEmpty() && multi->size() == 0, "new SnippetMultiCollection should be empty");

    const QDir root(ctx.path("/load_multi_root"));
    const QString catA = root.filePath(QStringLiteral("CatA"));
    const QString catB = root.filePath(QStringLiteral("CatB"));
    QDir().mkpath(catA);
    QDir().mkpath(catB);
    const bool wroteA = PromptDomainSelfTestContext::writeQuickStartJsonFixture(
        QDir(catA).filePath(QStringLiteral("a1.json")), QStringLiteral("A1"), QStringLiteral("CatA"));
    // The && skips the second file when the first could not be written, so wroteB is true only if
    // both exist.
    const bool wroteB = wroteA
        && PromptDomainSelfTestContext::writeQuickStartJsonFixture(QDir(catB).filePath(QStringLiteral("b1.json")),
                                                                   QStringLiteral("B1"), QStringLiteral("CatB"));
    ctx.check(wroteA && wroteB, "loadFromDirectoryLayout setup failed");

    multi->loadFromDirectoryLayout(root.path(), SnippetCollectionOptionListZip, SnippetLoadDepth::IndexMetadata);
    ctx.check(!multi->isEmpty() && multi->size() >= 2, "loadFromDirectoryLayout did not populate categories");
    ctx.check(multi->totalCount() >= 2, "loadFromDirectoryLayout totalCount mismatch");
    ctx.check(!multi->keys().isEmpty(), "loadFromDirectoryLayout keys should not be empty");
    // Both lookups below must fail, so these outputs are passed along but never read.
    SnippetCollection* outCollection = nullptr;
    Snippet outSnippet;
    // This overload takes two strings before the outputs, and both are empty here. The next call
    // uses the shorter overload with a seed alone.
    ctx.check(!multi->tryGetBySeed(QString(), QString(), &outCollection, &outSnippet),
              "tryGetBySeed should fail for empty seed");
    ctx.check(!multi->tryGetBySeed(QStringLiteral("missing-seed"), &outCollection, &outSnippet),
              "tryGetBySeed overload should fail for missing seed");
    // This collection is never inserted into multi, so the search by pointer has no key to return.
    SnippetCollection stray;
    ctx.check(multi->keyForCollection(&stray).isEmpty(), "keyForCollection should return empty for unknown collection pointer");
}

void imageNaming(PromptDomainSelfTestContext& ctx)
{
    // The suffix is taken once and passed to each build call, so the comparisons below do not
    // depend on the clock moving on between calls.
    const QString suffix = generatedImageTimestampSuffix();
    const QString single = buildGeneratedImageBasename(QStringLiteral("my prompt"), suffix, QString(), 0, 1);
    const QString twoTabs = buildGeneratedImageBasename(QStringLiteral("foto"), suffix, QStringLiteral("B"), 1, 2);

    ctx.check(suffix.startsWith(QLatin1Char(' ')), "generatedImageTimestampSuffix should start with a leading space");
    // Accepts a space, a date, a space and a time with three final digits, for example "
    // 2026-01-01 12-00-00-000". The time uses dashes because a colon is not allowed in Windows
    // file names.
    QRegExp pattern(QStringLiteral("^ \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}$"), Qt::CaseSensitive,
                    QRegExp::RegExp);
    ctx.check(pattern.exactMatch(suffix), "generatedImageTimestampSuffix should match project-folder datetime pattern");
    ctx.check(single.endsWith(suffix), "buildGeneratedImageBasename should append timestamp suffix");
    ctx.check(single.startsWith(QLatin1String("my prompt")), "buildGeneratedImageBasename should preserve stem prefix");
    ctx.check(twoTabs.endsWith(QLatin1String(" [B]")), "multi-tab basename should end with variant marker");
    ctx.check(stripGeneratedImageTimestampAndVariantSuffix(twoTabs) == QLatin1String("foto"),
              "strip should remove datetime even when followed by [B]");
    // Removing the last segment, " 2026-02-02 13-00-00-111 [B]", still leaves "foto 2026-01-01
    // 12-00-00-000 [A]". The strip must go on until no such segment is left and only "foto"
    // remains.
    ctx.check(stripGeneratedImageTimestampAndVariantSuffix(
                  QStringLiteral("foto 2026-01-01 12-00-00-000 [A] 2026-02-02 13-00-00-111 [B]"))
                  == QLatin1String("foto"),
              "strip should remove stacked datetime+[variant] segments");
    ctx.check(stripGeneratedImageTimestampAndVariantSuffix(QStringLiteral("foto 2026-01-01 12-00-00-000"))
                  == QLatin1String("foto"),
              "strip should remove trailing datetime without variant");
    // The old name is stripped before the new one is built, otherwise timestamps and markers would
    // pile up with each edit. Here "foto", the suffix and " [B]" shrink to "foto", which then gets
    // the suffix and " [A]".
    const QString renamed = buildGeneratedImageBasename(stripGeneratedImageTimestampAndVariantSuffix(twoTabs), suffix,
                                                        QStringLiteral("A"), 0, 2);
    ctx.check(renamed == QStringLiteral("foto") + suffix + QStringLiteral(" [A]"),
              "edit rename should replace datetime and use new variant label");
}

} // namespace tl::self_test
