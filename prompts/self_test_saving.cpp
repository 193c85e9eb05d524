// Saving, lookups, duplicates and Quick Start parity.
#include "prompt_domain_self_test_groups.h"
#include "prompt_library.h"
#include "snippet_collection.h"

namespace tl::self_test {


// Saves prompts into the library and Quick Start collections and checks that tabs, picture states,
// AI model and aspect ratio survive. Most checks take the same path: savePromptRequest returns a
// snippet, its pictures are fetched by seed, and buildPromptVariantsFromSnippetAndPictures joins
// both into tabs again. Names may occur more than once, so lookups and removals take a seed to
// ignore, and an empty seed ignores none. Both functions work on the collections in ctx, and what
// one step saves stays there for later steps.
void savingAndLookups(PromptDomainSelfTestContext& ctx)
{
    SnippetCollection* library = ctx.library;
    const PromptSaveResult created = savePromptRequest(
        library, makeRequest("Animals", "Pet Prompt", {ctx.variantA, ctx.variantB}, ctx.variantA.text, ctx.pictures, true));
    // The rest of the function needs the seed and content of this prompt, so a failed save ends
    // the test here.
    if (!ctx.check(created.success, "savePromptRequest failed for create request"))
        return;

    // The prompt was saved as "Pet Prompt", and the lookup must find it in lower case too.
    ctx.check(promptNameExistsInCollection(library, QStringLiteral("pet prompt"), QString()),
              "Case-insensitive prompt name lookup failed");
    const SnippetPictures fetched = library->fetchReferencePicturesForSnippet(created.snippet.seed);
    ctx.check(!fetched.isEmpty(), "Saved reference pictures were not persisted");
    // The tabs come from two sources: text, model and ratio from the snippet, picture states from
    // the pictures fetched by seed. The rebuilt list is reused for the later saves.
    const QList<PromptVariant> rebuilt = buildPromptVariantsFromSnippetAndPictures(created.snippet, fetched);
    ctx.check(rebuilt.size() == 2, "Variant rebuild did not preserve tab count");
    // A failed size check does not leave the function, so this guard is what keeps at(0) and at(1)
    // within range.
    if (rebuilt.size() >= 2) {
        const PromptVariant& a = rebuilt.at(0);
        const PromptVariant& b = rebuilt.at(1);
        const QString main = QStringLiteral("main");
        ctx.check(a.pictureStates.contains(main) && a.pictureStates.value(main).active, "Tab A visibility map mismatch");
        ctx.check(b.pictureStates.contains(main) && !b.pictureStates.value(main).active, "Tab B visibility map mismatch");
        // The picture is hidden in tab B, yet its crop must still be stored. Hiding a picture must
        // not reset the rectangle.
        ctx.check(rectFuzzyEqual(b.pictureStates.value(main).rectCrop, 0.1, 0.2, 0.7, 0.6), "Tab B crop map mismatch");
        ctx.check(a.aiModelId == ctx.variantA.aiModelId, "Create/save flow lost tab A AI model id");
        ctx.check(a.aspectRatioW == ctx.variantA.aspectRatioW && a.aspectRatioH == ctx.variantA.aspectRatioH,
                  "Create/save flow lost tab A aspect ratio");
        ctx.check(b.aiModelId == ctx.variantB.aiModelId, "Create/save flow lost tab B AI model id");
        ctx.check(b.aspectRatioW == ctx.variantB.aspectRatioW && b.aspectRatioH == ctx.variantB.aspectRatioH,
                  "Create/save flow lost tab B aspect ratio");
    }

    // The copy is made from the rebuilt tabs and fetched pictures, not from the values in ctx. It
    // therefore shows that data read back from storage can be saved again.
    const PromptSaveResult duplicate = savePromptRequest(
        library, makeRequest("Animals", "Pet Prompt Copy", rebuilt, firstText(rebuilt), fetched, true));
    ctx.check(duplicate.success, "Duplicate save request failed");
    ctx.check(promptNameExistsInCollection(library, QStringLiteral("Pet Prompt Copy"), QString()),
              "Duplicate prompt missing in collection");
    // The third argument is the seed to spare, so the prompt created above must survive a removal
    // by its own name.
    removePromptsWithName(library, QStringLiteral("Pet Prompt"), created.snippet.seed);
    ctx.check(promptNameExistsInCollection(library, QStringLiteral("Pet Prompt"), QString()),
              "removePromptsWithName removed ignoreSeed unexpectedly");
    // With an empty seed nothing is spared, and the created prompt goes as well. The rebuilt tabs
    // and fetched pictures are local values and remain usable below.
    removePromptsWithName(library, QStringLiteral("Pet Prompt"), QString());
    ctx.check(!promptNameExistsInCollection(library, QStringLiteral("Pet Prompt"), QString()),
              "removePromptsWithName failed to remove target prompts");

    // The same content goes into the other collection. Its tabs are then compared with those
    // rebuilt from the library, so both must store a prompt alike.
    const PromptSaveResult parity = savePromptRequest(
        ctx.quickStart, makeRequest("Animals", "Pet Prompt Copy", rebuilt, firstText(rebuilt), fetched, true));
    if (ctx.check(parity.success, "Quick Start parity save failed")) {
        const QList<PromptVariant> quick = buildPromptVariantsFromSnippetAndPictures(
            parity.snippet, ctx.quickStart->fetchReferencePicturesForSnippet(parity.snippet.seed));
        ctx.check(quick.size() == rebuilt.size(), "Quick Start/library parity failed for variant count");
        // first() needs a list that is not empty, and equal sizes alone would also hold for two
        // empty lists.
        if (!rebuilt.isEmpty() && quick.size() == rebuilt.size()) {
            ctx.check(quick.first().text == rebuilt.first().text, "Quick Start/library parity failed for variant text");
            ctx.check(quick.first().aiModelId == rebuilt.first().aiModelId,
                      "Quick Start/library parity failed for AI model id");
            ctx.check(quick.first().aspectRatioW == rebuilt.first().aspectRatioW
                          && quick.first().aspectRatioH == rebuilt.first().aspectRatioH,
                      "Quick Start/library parity failed for aspect ratio");
        }
    }

    // Pictures are passed in on purpose while the last argument is false. The save must drop them,
    // so the fetch by seed has to come back empty.
    const PromptSaveResult noRefs =
        savePromptRequest(library, makeRequest("Animals", "NoRefs", rebuilt, QStringLiteral("fallback"), ctx.pictures, false));
    if (ctx.check(noRefs.success, "Save with includeReferenceImages=false failed"))
        ctx.check(library->fetchReferencePicturesForSnippet(noRefs.snippet.seed).isEmpty(),
                  "includeReferenceImages=false unexpectedly persisted references");
}

// Runs the blocks in a fixed order on the same library. The name conflict block leaves one
// "ConflictName" prompt behind, and the rename block needs it as the name already taken.
void legacyConflictsAndRenames(PromptDomainSelfTestContext& ctx)
{
    SnippetCollection* library = ctx.library;
    const PromptVariant& va = ctx.variantA;
    const PromptVariant& vb = ctx.variantB;

    // Legacy rebuild.
    Snippet legacyOne;
    legacyOne.variants.append(promptVariantToSnippetVariant(va));
    SnippetPictures legacyPictures;
    SnippetPicture legacyPicture;
    legacyPicture.slotNumber = -1;
    // No per-tab variants are set on this picture, so the rebuild has to fall back to the flag of
    // the picture itself. False is used so that a default of visible would be noticed.
    legacyPicture.active = false;
    legacyPictures.insert(QStringLiteral("legacyRef"), legacyPicture);
    Snippet legacyTwo;
    // Only the main text is set and the list of variants stays empty. Opening such a snippet must
    // produce one enabled tab that holds this text.
    legacyTwo.text = QStringLiteral("legacy main text only");

    const QList<PromptVariant> legacyRebuilt = buildPromptVariantsFromSnippetAndPictures(legacyOne, legacyPictures);
    ctx.check(!legacyRebuilt.isEmpty(), "Legacy rebuild produced no variants");
    const QList<PromptVariant> opened = buildPromptVariantsForMainUiOpen(legacyTwo, SnippetPictures());
    ctx.check(opened.size() == 1, "buildPromptVariantsForMainUiOpen should synthesize variant A for empty variants list");
    if (!opened.isEmpty()) {
        ctx.check(opened.first().text == QLatin1String("legacy main text only"),
                  "buildPromptVariantsForMainUiOpen should copy sItem into synthesized variant text");
        ctx.check(opened.first().enabled, "buildPromptVariantsForMainUiOpen synthesized variant should be enabled");
    }
    if (!legacyRebuilt.isEmpty()) {
        const auto& states = legacyRebuilt.first().pictureStates;
        ctx.check(states.contains(QStringLiteral("legacyRef")) && !states.value(QStringLiteral("legacyRef")).active,
                  "Legacy fallback did not honor pic.fActive=false");
    }

    // Name conflicts.
    const PromptSaveResult conflictA =
        savePromptRequest(library, makeRequest("Animals", "ConflictName", {va}, va.text, ctx.pictures, true));
    ctx.check(conflictA.success, "Conflict setup A failed");
    // Saving under a name already in use must add a second prompt and not replace the first. Each
    // result has its own seed, which the checks below use to tell the two apart.
    const PromptSaveResult conflictB =
        savePromptRequest(library, makeRequest("Animals", "ConflictName", {vb}, vb.text, ctx.pictures, true));
    ctx.check(conflictB.success, "Conflict setup B failed");
    const QString conflictName = QStringLiteral("ConflictName");
    // Ignoring the first seed leaves the second prompt to be found, and the next check does the
    // reverse. Together they show that both prompts exist.
    ctx.check(promptNameExistsInCollection(library, conflictName, conflictA.snippet.seed),
              "Conflict lookup failed when ignoring first seed");
    ctx.check(promptNameExistsInCollection(library, conflictName, conflictB.snippet.seed),
              "Conflict lookup failed when ignoring second seed");
    // Spares the second prompt and removes the first. The name must then still be found with no
    // seed ignored, but not when the second seed is ignored, so that prompt is the only one left.
    removePromptsWithName(library, conflictName, conflictB.snippet.seed);
    ctx.check(promptNameExistsInCollection(library, conflictName, QString()),
              "Conflict replace removed all prompts unexpectedly");
    ctx.check(!promptNameExistsInCollection(library, conflictName, conflictB.snippet.seed),
              "Conflict replace did not leave only ignored seed");

    // Rename flow of the prompt editor: save under the new name, then drop the old one.
    const PromptSaveResult source =
        savePromptRequest(library, makeRequest("Animals", "Rename Source", {va, vb}, va.text, ctx.pictures, true));
    ctx.check(source.success, "Rename source save failed");
    ctx.check(promptNameExistsInCollection(library, QStringLiteral("Rename Source"), QString()),
              "Rename source prompt missing before rename");
    // A rename passes the prompt's own seed, so that its own entry does not count as a conflict.
    ctx.check(!promptNameExistsInCollection(library, QStringLiteral("Fresh Rename Name"), source.snippet.seed),
              "Rename availability check failed for unique name");
    ctx.check(promptNameExistsInCollection(library, conflictName, source.snippet.seed),
              "Rename conflict check failed for existing name");
    const SnippetPictures sourcePictures = library->fetchReferencePicturesForSnippet(source.snippet.seed);
    const QList<PromptVariant> sourceVariants = buildPromptVariantsFromSnippetAndPictures(source.snippet, sourcePictures);
    // The tabs and pictures are read back from the library, and the source's date and time are
    // handed on so that the request keeps them. Saving before the old entry is removed means that
    // a failed save does not cost the original.
    const PromptSaveResult renamed =
        savePromptRequest(library, makeRequest("Animals", "Fresh Rename Name", sourceVariants, firstText(sourceVariants),
                                               sourcePictures, true, source.snippet.datetime));
    ctx.check(renamed.success, "Rename apply save failed");
    const QList<PromptVariant> renamedVariants = buildPromptVariantsFromSnippetAndPictures(
        renamed.snippet, library->fetchReferencePicturesForSnippet(renamed.snippet.seed));
    ctx.check(renamedVariants.size() == 2, "Rename flow did not preserve variant/tab count");
    if (renamedVariants.size() >= 2) {
        const PromptVariant& a = renamedVariants.at(0);
        const PromptVariant& b = renamedVariants.at(1);
        ctx.check(a.aiModelId == va.aiModelId, "Rename flow lost tab A AI model id");
        ctx.check(a.aspectRatioW == va.aspectRatioW && a.aspectRatioH == va.aspectRatioH,
                  "Rename flow lost tab A aspect ratio");
        ctx.check(b.aiModelId == vb.aiModelId, "Rename flow lost tab B AI model id");
        ctx.check(b.aspectRatioW == vb.aspectRatioW && b.aspectRatioH == vb.aspectRatioH,
                  "Rename flow lost tab B aspect ratio");
    }
    // Removes the old name only after the new prompt has been saved. The seed of the new prompt is
    // spared, so this step cannot delete the result of the rename.
    removePromptsWithName(library, QStringLiteral("Rename Source"), renamed.snippet.seed);
    ctx.check(!promptNameExistsInCollection(library, QStringLiteral("Rename Source"), QString()),
              "Rename flow failed to remove old prompt name");
    ctx.check(promptNameExistsInCollection(library, QStringLiteral("Fresh Rename Name"), QString()),
              "Rename flow did not create new prompt name");

    // Edit-style save with a requested date and time.
    const QDateTime requested = localIso("2026-04-02T10:30:00");
    const PromptSaveResult edited = savePromptRequest(
        ctx.quickStart, makeRequest("Animals", "EditedPrompt", {vb}, vb.text, ctx.pictures, true, requested));
    ctx.check(edited.success, "Edit-style save failed");
    // The value is compared only if it is valid, so a lost date is reported once and not also as a
    // wrong date.
    if (ctx.check(edited.snippet.datetime.isValid(), "Edit-style save did not persist datetime"))
        ctx.check(edited.snippet.datetime == requested, "Edit-style save did not preserve requested datetime");
    const QList<PromptVariant> editedVariants = buildPromptVariantsFromSnippetAndPictures(
        edited.snippet, ctx.quickStart->fetchReferencePicturesForSnippet(edited.snippet.seed));
    // One tab was saved, so exactly one must come back. The rebuild must neither add tabs nor drop
    // the only one.
    ctx.check(editedVariants.size() == 1, "Edit-style save changed variant/tab count unexpectedly");
    if (!editedVariants.isEmpty()) {
        ctx.check(editedVariants.first().aiModelId == vb.aiModelId, "Edit-style save lost tab AI model id");
        ctx.check(editedVariants.first().aspectRatioW == vb.aspectRatioW
                      && editedVariants.first().aspectRatioH == vb.aspectRatioH,
                  "Edit-style save lost tab aspect ratio");
    }

    // Called last with the same ctx, so it starts from collections that already hold what the
    // blocks above have saved.
    categoryAndKeyRenames(ctx);
}

} // namespace tl::self_test
