// Category folder renames and key renames of a multi-collection.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <QFileInfo>

#include <memory>

namespace tl::self_test {

namespace {

// Compares both numbers of the ratio, so 16:9 and 32:18 would count as different.
bool sameAspectRatio(const SnippetVariant& stored, const PromptVariant& expected)
{
    return stored.aspectRatioW == expected.aspectRatioW && stored.aspectRatioH == expected.aspectRatioH;
}

} // namespace

// Runs two separate scenarios. The first renames a category on disk and reads the prompt back to
// see that its tabs survived; the second changes only the key under which a collection is held.
// Failed checks are recorded and the run goes on, so later steps guard themselves against missing
// results.
void categoryAndKeyRenames(PromptDomainSelfTestContext& ctx)
{
    const PromptVariant& va = ctx.variantA;
    const PromptVariant& vb = ctx.variantB;

    // The multi-collection does not own what is inserted into it.
    auto ownedOldCategory = std::make_unique<SnippetCollection>();
    // The raw pointer is what the multi-collection gets, while the unique_ptr keeps the ownership.
    // The owner is declared first, so it also outlives the multi-collection if the function is
    // left early.
    SnippetCollection* oldCategory = ownedOldCategory.get();
    auto categories = std::make_unique<SnippetMultiCollection>();
    oldCategory->setStoragePath(ctx.path("/OldCategory"));
    categories->insert(QStringLiteral("OldCategory"), oldCategory);
    // Two variants are saved so that the rename can be checked for losing or swapping tabs.
    const PromptSaveResult setup = savePromptRequest(
        oldCategory, makeRequest("OldCategory", "CategoryMovePrompt", {va, vb}, va.text, ctx.pictures, true));
    ctx.check(setup.success, "Category setup save failed");
    const QString newPath =
        categories->renameCategory(QStringLiteral("OldCategory"), QStringLiteral("NewCategory"), ctx.tempPath());
    ctx.check(!newPath.isEmpty(), "Category rename returned empty path");
    ctx.check(QFileInfo::exists(newPath), "Category rename path does not exist");
    ctx.check(categories->contains(QStringLiteral("NewCategory")), "Category rename did not update multicollection key");
    ctx.check(!categories->contains(QStringLiteral("OldCategory")), "Category rename left old multicollection key");

    // The call names no folder, so it reads from wherever the collection now points. Finding the
    // prompt again therefore shows that the collection followed the rename.
    oldCategory->loadSnippets(SnippetLoadDepth::IndexMetadata);
    const Snippet* moved = nullptr;
    for (const Snippet& s : oldCategory->items()) {
        if (s.name == QLatin1String("CategoryMovePrompt")) {
            moved = &s;
            break;
        }
    }
    Snippet hydrated;
    if (ctx.check(moved != nullptr, "Category rename lost prompt during category move")) {
        ctx.check(moved->category == QLatin1String("NewCategory"), "Category rename did not update snippet category");
        // The seed is copied because moved points into the collection's own list, which the full
        // load may rewrite.
        const QString seed = moved->seed;
        ctx.check(oldCategory->tryGetFullyLoadedSnippet(seed, &hydrated), "Category rename ensureSnippetFullyLoaded failed");
    } else {
        // Records the load as failed too when the prompt was not found, since it could not be
        // tried.
        ctx.check(false, "Category rename ensureSnippetFullyLoaded failed");
    }
    // These checks also run when hydrated was never filled; its default state then fails them
    // instead of hiding the loss.
    ctx.check(hydrated.category == QLatin1String("NewCategory"), "Category rename hydrated snippet lost NewCategory");
    ctx.check(hydrated.variants.size() == 2, "Category rename did not preserve variant/tab count");
    // Guards the two at() calls, which need both variants to exist.
    if (hydrated.variants.size() >= 2) {
        const SnippetVariant& a = hydrated.variants.at(0);
        const SnippetVariant& b = hydrated.variants.at(1);
        ctx.check(a.text == va.text, "Category rename changed tab A text");
        ctx.check(b.text == vb.text, "Category rename changed tab B text");
        ctx.check(a.aiModelId == va.aiModelId, "Category rename changed tab A AI model id");
        ctx.check(sameAspectRatio(a, va), "Category rename changed tab A aspect ratio");
        ctx.check(b.aiModelId == vb.aiModelId, "Category rename changed tab B AI model id");
        ctx.check(sameAspectRatio(b, vb), "Category rename changed tab B aspect ratio");
    }
    // Dropped before its collection, which is still alive in ownedOldCategory, so no dangling
    // pointer is left in the map.
    categories.reset();

    auto ownedRenameKeyCollection = std::make_unique<SnippetCollection>();
    SnippetCollection* renameKeyCollection = ownedRenameKeyCollection.get();
    auto keys = std::make_unique<SnippetMultiCollection>();
    renameKeyCollection->setStoragePath(ctx.path("/RenameKeyCategory"));
    renameKeyCollection->addSnippet(QStringLiteral("rename-key smoke text"), QStringLiteral("RenameKeyPrompt"),
                                    QStringLiteral("RenameKeyCategory"), QDateTime::currentDateTime(),
                                    Snippet::UUID_NONE);
    // The key differs on purpose from the category stored in the snippet, which shows that the key
    // is a label of its own.
    keys->insert(QStringLiteral("OldUiCategory"), renameKeyCollection);
    ctx.check(keys->contains(QStringLiteral("OldUiCategory")), "renameKey setup missing old category");
    ctx.check(!keys->contains(QStringLiteral("NewUiCategory")), "renameKey setup unexpectedly has new category");
    ctx.check(keys->renameKey(QStringLiteral("OldUiCategory"), QStringLiteral("NewUiCategory")),
              "renameKey failed for valid old/new category names");
    ctx.check(!keys->contains(QStringLiteral("OldUiCategory")), "renameKey did not remove old category key");
    ctx.check(keys->contains(QStringLiteral("NewUiCategory")), "renameKey did not insert new category key");
    SnippetCollection* held = (*keys.get())[QStringLiteral("NewUiCategory")];
    // The same object must sit under the new key; a rebuilt collection with equal content would
    // not pass.
    ctx.check(held == renameKeyCollection, "renameKey did not preserve SnippetCollection pointer");
    // A null pointer gives an empty list here, so a lost collection is reported by the next check
    // instead of crashing the run.
    const QList<Snippet> sorted = held ? held->getSortedItems(false) : QList<Snippet>();
    if (ctx.check(!sorted.isEmpty(), "Collection became unusable after renameKey"))
        ctx.check(sorted.first().name == QLatin1String("RenameKeyPrompt"),
                  "Collection content changed unexpectedly after renameKey");
}

} // namespace tl::self_test
