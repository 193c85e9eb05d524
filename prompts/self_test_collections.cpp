// Save-request edge cases, ordering and pruning of one collection, and the
// counts, seed lookups and key edits of a multi-collection.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <memory>

namespace tl::self_test {

// Covers null collections first, then works on three small collections in folders of their own, so
// that the contents of one cannot influence the counts or the order in another.
void saveRequestEdges(PromptDomainSelfTestContext& ctx)
{
    ctx.check(!promptNameExistsInCollection(nullptr, QStringLiteral("x"), QString()),
              "promptNameExistsInCollection should reject null collection");
    ctx.check(!promptNameExistsInCollection(nullptr, QString(), QString()),
              "promptNameExistsInCollection should reject empty prompt name");
    // There is no result to check: the call only has to return when it is given no collection.
    removePromptsWithName(nullptr, QStringLiteral("x"), QString());

    PromptSaveRequest nullSave;
    nullSave.name = QStringLiteral("NullSave");
    nullSave.uuid = Snippet::UUID_NONE;
    nullSave.fallbackText = QStringLiteral("fallback");
    nullSave.includeReferenceImages = true;
    const PromptSaveResult failed = savePromptRequest(nullptr, std::move(nullSave));
    // An empty seed is the sign of a snippet that was not saved, and the checks below read it the
    // same way.
    ctx.check(!failed.success && failed.snippet.seed.isEmpty(), "savePromptRequest should fail for null collection");
    ctx.check(!savePromptRequestSucceeded(failed), "savePromptRequestSucceeded should reject failed save result");

    SnippetCollection helpers;
    helpers.setStoragePath(ctx.path("/helper_collection"));
    // The variant list is empty, so the fallback text is all the content there is, and the date is
    // an invalid QDateTime.
    const Snippet fallback =
        writePromptToCollection(&helpers, QStringLiteral("Helpers"), QStringLiteral("FallbackPrompt"),
                                Snippet::UUID_NONE, {}, QStringLiteral("fallback only text"), SnippetPictures(), QDateTime());
    if (ctx.check(!fallback.seed.isEmpty(), "writePromptToCollection fallback create failed")) {
        Snippet reloaded;
        QString version;
        // Reads the file back instead of trusting the returned snippet, so the default variant
        // labelled A must really be on disk.
        ctx.check(helpers.loadSnippetFromFile(fallback.filePath, reloaded, version),
                  "writePromptToCollection fallback snippet failed reload");
        ctx.check(!reloaded.variants.isEmpty() && reloaded.variants.first().text == QLatin1String("fallback only text")
                      && reloaded.variants.first().label == QLatin1String("A"),
                  "writePromptToCollection fallback did not create default variant");
    }
    ctx.check(writePromptToCollection(nullptr, QStringLiteral("Helpers"), QStringLiteral("NullPrompt"),
                                      Snippet::UUID_NONE, {}, QStringLiteral("ignored"), SnippetPictures(), QDateTime())
                  .seed.isEmpty(),
              "writePromptToCollection should fail with null collection");
    ctx.check(appendPromptToHistoryCollection(nullptr, QStringLiteral("history text"), {}, SnippetPictures()).seed.isEmpty(),
              "appendPromptToHistoryCollection should fail with null history");

    // Added as B with the later date, then A with the earlier one. The order of adding is thus the
    // reverse of both the name order and the date order, and a sort that does nothing cannot pass
    // as either.
    const QDateTime dateOne = localIso("2026-01-01T00:00:00");
    const QDateTime dateTwo = localIso("2026-01-02T00:00:00");
    SnippetCollection order;
    order.setStoragePath(ctx.path("/order_collection"));
    const Snippet b = order.addSnippet(QStringLiteral("text b"), QStringLiteral("B Name"), QStringLiteral("Order"),
                                       dateTwo, Snippet::UUID_NONE);
    const Snippet a = order.addSnippet(QStringLiteral("text a"), QStringLiteral("A Name"), QStringLiteral("Order"),
                                       dateOne, Snippet::UUID_NONE);
    ctx.check(!a.seed.isEmpty() && !b.seed.isEmpty(), "orderCollection setup failed");
    const QList<Snippet> byName = order.getSortedItems(true);
    ctx.check(byName.size() >= 2 && byName.first().name == QLatin1String("A Name"),
              "getSortedItems(alphabetical) did not sort by name");
    // Ascending by date: A of 1 January must come before B of 2 January. The test only refuses a
    // last item older than the first, so equal dates would pass.
    const QList<Snippet> byTime = order.getSortedItems(false);
    ctx.check(byTime.size() >= 2 && !(byTime.last().datetime < byTime.first().datetime),
              "getSortedItems(time) did not sort by datetime");
    // Two snippets are held at this point, so a result of one shows that the pruning stops after a
    // single removal.
    ctx.check(order.removeOldest().size() == 1, "removeOldest should remove exactly one snippet");

    SnippetCollection dedup;
    dedup.setStoragePath(ctx.path("/dedup_collection"));
    // The two prompts share their text but differ in name and date, so a match has to be made on
    // the text alone.
    const Snippet sameA = dedup.addSnippet(QStringLiteral("same text"), QStringLiteral("Same A"), QStringLiteral("Dedup"),
                                           dateOne, Snippet::UUID_NONE);
    const Snippet sameB = dedup.addSnippet(QStringLiteral("same text"), QStringLiteral("Same B"), QStringLiteral("Dedup"),
                                           dateTwo, Snippet::UUID_NONE);
    ctx.check(!sameA.seed.isEmpty() && !sameB.seed.isEmpty(), "dedup setup failed");
    // The snippet is looked up by seed in the held list, so the removal is given the collection's
    // own version and not the one returned by addSnippet.
    for (const Snippet& held : dedup.items()) {
        if (held.seed == sameA.seed) {
            const Snippet target = held; // the list changes while duplicates go
            ctx.check(!dedup.removeDuplicatesOf(target).isEmpty(),
                      "removeDuplicatesOf should remove duplicate text-only snippet");
            // The loop ends at once, because its iterators belong to a list that the removal may
            // have changed.
            break;
        }
    }
    Snippet missing;
    QString version;
    ctx.check(!dedup.loadSnippetFromFile(QStringLiteral("/definitely/not/existing.json"), missing, version),
              "loadSnippetFromFile should fail for missing path");
    // Called on the class without a collection, so the path is all it has to go by.
    ctx.check(!SnippetCollection::updateTitlePicture(QStringLiteral("/missing/file.json"), QStringLiteral("x")),
              "updateTitlePicture should fail for missing file");
}

// Builds two categories with one prompt each and then looks prompts up by seed. The rejected
// renames come before the removal, while both keys are still present.
void multiCollectionEdges(PromptDomainSelfTestContext& ctx)
{
    auto multi = std::make_unique<SnippetMultiCollection>();
    auto* c1 = new SnippetCollection(multi.get());
    c1->setStoragePath(ctx.path("/multi_edge/c1"));
    const Snippet m1 = c1->addSnippet(QStringLiteral("m1"), QStringLiteral("M1"), QStringLiteral("C1"),
                                      localIso("2026-01-01T00:00:00"), Snippet::UUID_NONE);
    multi->insert(QStringLiteral("C1"), c1);
    auto* c2 = new SnippetCollection(multi.get());
    c2->setStoragePath(ctx.path("/multi_edge/c2"));
    const Snippet m2 = c2->addSnippet(QStringLiteral("m2"), QStringLiteral("M2"), QStringLiteral("C2"),
                                      localIso("2026-01-02T00:00:00"), Snippet::UUID_NONE);
    multi->insert(QStringLiteral("C2"), c2);

    // Filled by both lookups below. Each condition tests the return value first, so the outputs
    // are compared only after a lookup that reported success.
    SnippetCollection* outCollection = nullptr;
    Snippet outSnippet;
    ctx.check(multi->totalCount() >= 2, "SnippetMultiCollection::totalCount mismatch");
    ctx.check(multi->asSnippetList().size() >= 2, "SnippetMultiCollection::asSnippetList mismatch");
    // With the right category as a hint, both the collection pointer and the snippet must match.
    ctx.check(multi->tryGetBySeed(QStringLiteral("C1"), m1.seed, &outCollection, &outSnippet) && outCollection == c1
                  && outSnippet.seed == m1.seed,
              "tryGetBySeed with category hint failed");
    // The hint names a category that does not exist, so m2 can only be found by searching the
    // others. The seed of m2 differs from the one left in outSnippet by the first lookup, so an
    // old result cannot pass.
    ctx.check(multi->tryGetBySeed(QStringLiteral("WrongCategory"), m2.seed, &outCollection, &outSnippet)
                  && outSnippet.seed == m2.seed,
              "tryGetBySeed global fallback failed");
    // Three refusals: an empty old key, a new key equal to the old one, and an old key that is not
    // there. C1 is present and X is not, so the second case can fail only because the names are
    // equal.
    ctx.check(!multi->renameKey(QString(), QStringLiteral("X")) && !multi->renameKey(QStringLiteral("C1"), QStringLiteral("C1"))
                  && !multi->renameKey(QStringLiteral("Missing"), QStringLiteral("X")),
              "renameKey should reject invalid inputs");
    multi->remove(QStringLiteral("C2"));
    ctx.check(!multi->contains(QStringLiteral("C2")), "remove did not erase category");
}

} // namespace tl::self_test
