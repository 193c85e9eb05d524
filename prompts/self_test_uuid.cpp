// The save-result predicate, uuids of new and edited prompts, and in-place patches of legacy files.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tl::self_test {

namespace {

// An empty uuid and the "0" of UUID_NONE both mean that no identity was given yet.
bool isStableUuid(const QString& uuid) { return !uuid.isEmpty() && uuid != Snippet::UUID_NONE; }

} // namespace

// The steps build on each other: a prompt is added, read back, removed and saved again as an edit;
// then a hand-written older file is patched twice. Throughout, a missing uuid must be filled in
// once and an existing one must survive.
void uuidAndPatches(PromptDomainSelfTestContext& ctx)
{
    ctx.check(!savePromptRequestSucceeded(PromptSaveResult()), "savePromptRequestSucceeded accepted empty result");

    const QString folder = ctx.path("/uuid_coverage");
    QDir().mkpath(folder);
    SnippetCollection collection;
    collection.setStoragePath(folder);
    // UUID_NONE asks for a new identity. The uuid must show in the returned prompt too, not just
    // in the file.
    const Snippet added = collection.addSnippet(QStringLiteral("uuid coverage text"), QStringLiteral("UUIDPrompt"),
                                                QStringLiteral("UUIDCategory"), localIso("2026-04-16T09:00:00"),
                                                Snippet::UUID_NONE);
    // addSnippet returns an empty Snippet on failure, so an empty seed or path means that the
    // setup didn't work.
    ctx.check(!added.seed.isEmpty() && !added.filePath.isEmpty(), "UUID coverage setup failed to create snippet");
    ctx.check(isStableUuid(added.uuid), "New snippet did not receive generated UUID on first write");
    {
        Snippet reloaded;
        QString version;
        // This reads the file itself and not the row held in memory, so a match proves that the
        // uuid reached the disk.
        if (ctx.check(collection.loadSnippetFromFile(added.filePath, reloaded, version),
                      "loadSnippetFromFile failed for UUID round-trip test")) {
            ctx.check(reloaded.uuid == added.uuid, "Snippet UUID was not persisted across save/load");
            ctx.check(version == QLatin1String("2.8"), "Snippet formatVersion should be 2.8 after UUID write");
        }
    }

    PromptVariant edited;
    edited.label = QStringLiteral("A");
    edited.text = QStringLiteral("uuid coverage text edited");
    PromptSaveRequest request;
    request.category = QStringLiteral("UUIDCategory");
    request.name = QStringLiteral("UUIDPrompt");
    // The old row and file are gone by the time of the save, so the identity has to travel in the
    // request.
    request.uuid = added.uuid;
    request.variants = {edited};
    request.fallbackText = edited.text;
    // Fetch the pictures before the removal below, which deletes both the prompt's file and its
    // entry in the picture cache.
    request.pictures = collection.fetchReferencePicturesForSnippet(added.seed);
    request.includeReferenceImages = true;
    request.datetime = added.datetime;
    collection.removeSnippetWithSeed(added.seed);
    // The request is moved from here and must not be read afterwards.
    const PromptSaveResult saved = savePromptRequest(&collection, std::move(request));
    if (ctx.check(saved.success, "Edit-style UUID coverage save failed")) {
        // Equality alone would also hold if both uuids were empty or "0", hence the separate check
        // for a usable value.
        ctx.check(isStableUuid(saved.snippet.uuid), "Edit-style save did not produce stable UUID");
        ctx.check(saved.snippet.uuid == added.uuid, "Edit-style savePromptRequest changed stable UUID identity");
    }

    // This file is written past the collection: it has no row, no uuid and the format version 2.7.
    const QString legacyPath = folder + QStringLiteral("/legacy_no_uuid.json");
    QFile legacy(legacyPath);
    if (ctx.check(legacy.open(QIODevice::WriteOnly | QIODevice::Truncate),
                  "UUID coverage could not write legacy test file")) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), QStringLiteral("LegacyPrompt"));
        o.insert(QStringLiteral("text"), QStringLiteral("legacy text"));
        o.insert(QStringLiteral("category"), QStringLiteral("LegacyCategory"));
        o.insert(QStringLiteral("formatVersion"), QStringLiteral("2.7"));
        legacy.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
        // Closing flushes the buffered text, so the patch below, which opens the file by its path,
        // finds the whole JSON.
        legacy.close();
    }
    ctx.check(SnippetCollection::updateCardTextFields(legacyPath, QStringLiteral("LegacyPromptRenamed"),
                                                      QStringLiteral("Legacy description")),
              "updateCardTextFields failed for legacy UUID upgrade test");
    // Declared outside the block because the tile patch further down compares its uuid with this
    // one.
    Snippet afterCardPatch;
    {
        QString version;
        if (ctx.check(collection.loadSnippetFromFile(legacyPath, afterCardPatch, version),
                      "Failed to reload legacy file after card text patch")) {
            ctx.check(isStableUuid(afterCardPatch.uuid), "Legacy file patch did not assign UUID");
            ctx.check(version == QLatin1String("2.8"), "Legacy file patch did not bump formatVersion to 2.8");
            ctx.check(afterCardPatch.name == QLatin1String("LegacyPromptRenamed"),
                      "updateCardTextFields did not persist renamed prompt title");
        } else {
            // Whatever a failed load put in is dropped, which takes the uuid back to "0" for the
            // later comparison.
            afterCardPatch = Snippet();
        }
    }
    const QString titlePicture = QStringLiteral("data:image/png;base64,ZmFrZQ==");
    // The second patch meets a file that already has a uuid and version 2.8, and must leave both
    // as they are. The picture is compared as text below, never decoded.
    ctx.check(SnippetCollection::updateTileMetadata(legacyPath, QStringLiteral("Tile desc"), titlePicture),
              "updateTileMetadata failed for UUID coverage");
    Snippet afterTilePatch;
    QString version;
    if (ctx.check(collection.loadSnippetFromFile(legacyPath, afterTilePatch, version),
                  "Failed to reload file after tile metadata patch")) {
        ctx.check(afterTilePatch.uuid == afterCardPatch.uuid, "Tile metadata patch unexpectedly changed snippet UUID");
        ctx.check(afterTilePatch.titleDescription == QLatin1String("Tile desc"),
                  "updateTileMetadata did not persist titleDescription");
        ctx.check(afterTilePatch.titlePicture == titlePicture, "updateTileMetadata did not persist titlePicture");
        ctx.check(version == QLatin1String("2.8"), "Tile metadata patch should keep formatVersion at 2.8");
    }
}

} // namespace tl::self_test
