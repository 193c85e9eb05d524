// Loading prompt files of every accepted shape and reloading one category folder.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tl::self_test {

namespace {

// Result of one load. A new one is made for each file, so no field can carry a value over from the
// file before.
struct Loaded
{
    bool ok = false;
    Snippet snippet;
    QString version;
};

// The function fills the snippet and the version through references, and ok tells whether they may
// be relied on.
Loaded loadWith(SnippetCollection& loader, const QString& path)
{
    Loaded out;
    out.ok = loader.loadSnippetFromFile(path, out.snippet, out.version);
    return out;
}

} // namespace

// Feeds one JSON shape after another to both the validator, which takes the bytes, and the loader,
// which takes a path, since both should accept the same prompts. Each shape differs in where the
// text sits: in the variants, at the root or inside a data object. The last part tests loading one
// category folder by name.
void loadingPromptFiles(PromptDomainSelfTestContext& ctx)
{
    // One loader serves all the fixtures; it gets no storage path because each call names its
    // file.
    SnippetCollection loader;
    QString error;
    QString category;

    // No text at the root: the first variant has to supply it, so the snippet text becomes
    // "variant main" while both variants are kept.
    const QByteArray variantsOnly = R"({"formatVersion":"2.0","variants":[)"
                                    R"({"label":"A","text":"variant main","enabled":true},)"
                                    R"({"label":"B","text":"second tab","enabled":false}]})";
    const QString variantsPath = ctx.writeTextFile(QStringLiteral("variants_only.json"), variantsOnly);
    ctx.check(!variantsPath.isEmpty(), "Could not write variants-only JSON fixture");
    ctx.check(SnippetCollection::validatePromptJson(variantsOnly, &error, nullptr),
              "validatePromptJson rejected variants-only fixture used for load test");
    // A fixture that could not be written has been reported above, so the load is not tried and
    // the same cause is not counted twice.
    if (!variantsPath.isEmpty()) {
        const Loaded l = loadWith(loader, variantsPath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for variants-only JSON")) {
            ctx.check(l.snippet.text == QLatin1String("variant main"),
                      "variants-only load did not promote first variant text to sItem");
            ctx.check(l.snippet.variants.size() == 2, "variants-only load did not preserve variant count");
            // The size is checked again before at(1), because a failed check does not end the
            // function.
            if (l.snippet.variants.size() >= 2)
                ctx.check(l.snippet.variants.at(1).label == QLatin1String("B"),
                          "variants-only load lost second variant label");
            // The tabs for the user interface are built from the snippet and its pictures, and
            // both variants must come through, including the disabled one.
            ctx.check(buildPromptVariantsFromSnippetAndPictures(l.snippet,
                                                                loader.fetchReferencePicturesForSnippet(l.snippet))
                              .size()
                          == 2,
                      "buildPromptVariantsFromSnippetAndPictures failed for variants-only snippet");
        }
    }

    // The whole prompt sits inside data, the format version included. It has a text of its own
    // besides the variants, so the text must be "wrapped text" and not that of the first variant.
    const QByteArray envelope = R"({"data":{"formatVersion":"2.8","category":"WrappedCategory","text":"wrapped text",)"
                                R"("variants":[{"label":"A","text":"wrapped variant one","enabled":true},)"
                                R"({"label":"B","text":"wrapped variant two","enabled":false}]}})";
    const QString envelopePath = ctx.writeTextFile(QStringLiteral("data_envelope.json"), envelope);
    ctx.check(!envelopePath.isEmpty(), "Could not write data-envelope JSON fixture");
    // Cleared so that the name compared below can only come from this call.
    category.clear();
    ctx.check(SnippetCollection::validatePromptJson(envelope, &error, &category),
              "validatePromptJson rejected valid data-envelope payload");
    ctx.check(category == QLatin1String("WrappedCategory"), "validatePromptJson lost category from data envelope");
    if (!envelopePath.isEmpty()) {
        const Loaded l = loadWith(loader, envelopePath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for data-envelope JSON")) {
            ctx.check(l.snippet.text == QLatin1String("wrapped text"), "data-envelope load did not pick up inner text");
            ctx.check(l.snippet.category == QLatin1String("WrappedCategory"),
                      "data-envelope load did not pick up inner category");
            ctx.check(l.snippet.variants.size() == 2, "data-envelope load did not pick up inner variants");
            // The version stands only in the inner object, so reading it from the root would give
            // nothing.
            ctx.check(l.version == QLatin1String("2.8"), "data-envelope load did not pick up inner formatVersion");
        }
    }

    // The smallest envelope: a text and no variants, from which the loader has to build a single
    // variant with the same text.
    const QString dataOnlyPath = ctx.writeTextFile(QStringLiteral("text_in_data_only.json"),
                                                   R"({"data":{"text":"payload in data","formatVersion":"2.8"}})");
    if (!dataOnlyPath.isEmpty()) {
        const Loaded l = loadWith(loader, dataOnlyPath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for minimal data-only envelope")) {
            ctx.check(l.snippet.text == QLatin1String("payload in data"),
                      "data-only envelope load did not pick up inner text");
            ctx.check(l.snippet.variants.size() == 1 && l.snippet.variants.first().text == QLatin1String("payload in data"),
                      "data-only envelope load did not synthesize a single variant");
        }
    }

    // An empty variants array at the root does not count as content, so the loader must still go
    // on to the data object. Treating the mere presence of the key as content would lose "inner
    // only".
    const QByteArray emptyRoot = R"({"formatVersion":"2.8","variants":[],"data":{"text":"inner only"}})";
    ctx.check(SnippetCollection::validatePromptJson(emptyRoot, &error, nullptr),
              "validatePromptJson rejected empty-root-variants envelope with usable data payload");
    const QString emptyRootPath = ctx.writeTextFile(QStringLiteral("empty_root_variants_envelope.json"), emptyRoot);
    if (!emptyRootPath.isEmpty()) {
        const Loaded l = loadWith(loader, emptyRootPath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for empty-root-variants + data envelope")) {
            ctx.check(l.snippet.text == QLatin1String("inner only"),
                      "empty-root-variants envelope load did not unwrap inner text");
            ctx.check(l.snippet.variants.size() == 1,
                      "empty-root-variants envelope load did not synthesize variant from inner text");
        }
    }

    // The opposite case: the root has a usable text, so the data object must not replace it.
    // Together with the fixture above, this fixes the order in which the two places are tried.
    const QString mixedPath = ctx.writeTextFile(
        QStringLiteral("mixed_envelope.json"),
        R"({"formatVersion":"2.8","text":"flat text","data":{"text":"should be ignored"}})");
    if (!mixedPath.isEmpty()) {
        const Loaded l = loadWith(loader, mixedPath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for mixed envelope JSON"))
            ctx.check(l.snippet.text == QLatin1String("flat text"),
                      "mixed envelope load incorrectly preferred inner data over root text");
    }

    // The picture is embedded in the prompt file itself, and its ref value is the key under which
    // it is looked up later.
    const QByteArray withImage = R"({"formatVersion":"2.8","text":"with ref","images":[)"
                                 R"({"ref":"ref1","base64image":"Zm9rZQ==","slotNumber":1,"active":true}]})";
    const QString imagePath = ctx.writeTextFile(QStringLiteral("with_image.json"), withImage);
    ctx.check(SnippetCollection::validatePromptJson(withImage, &error, nullptr),
              "validatePromptJson rejected JSON with embedded images");
    if (!imagePath.isEmpty()) {
        const Loaded l = loadWith(loader, imagePath);
        if (ctx.check(l.ok, "loadSnippetFromFile failed for JSON with embedded image")) {
            // Pictures are fetched in a separate step from the loaded snippet, so the snippet must
            // keep enough to find them.
            const SnippetPictures pictures = loader.fetchReferencePicturesForSnippet(l.snippet);
            ctx.check(pictures.contains(QStringLiteral("ref1")), "fetchReferencePicturesForSnippet missed embedded ref1");
            // The base64 text has to come back exactly as it was written, with no decoding or
            // encoding in between.
            ctx.check(pictures.value(QStringLiteral("ref1")).base64image == QLatin1String("Zm9rZQ=="),
                      "fetchReferencePicturesForSnippet returned wrong base64 payload");
        }
    }

    const QByteArray noContent = R"({"formatVersion":"2.8"})";
    const QString noContentPath = ctx.writeTextFile(QStringLiteral("no_content.json"), noContent);
    // Makes sure that the file exists, so the refusal expected from the loader below is due to the
    // content and not to a missing file.
    ctx.check(!noContentPath.isEmpty(), "Could not write no-content JSON fixture");
    // A version alone is not a prompt: without text, variants or a data object there is nothing to
    // show.
    ctx.check(!SnippetCollection::validatePromptJson(noContent, &error, nullptr),
              "validatePromptJson accepted fixture without text or variants");
    ctx.check(!loadWith(loader, noContentPath).ok, "loadSnippetFromFile should fail when text and variants are both absent");

    // One category folder reloaded on its own.
    const QString root = ctx.path("/quickstart_reload_one");
    // The layout is one folder for each category, and the folder name is the category key, spaces
    // included.
    QDir().mkpath(root + QStringLiteral("/Reload One"));
    QFile reloadFile(root + QStringLiteral("/Reload One/reload_one.json"));
    if (ctx.check(reloadFile.open(QIODevice::WriteOnly | QIODevice::Truncate),
                  "reloadCategoryFromDirectoryLayout test could not open snippet file")) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), QStringLiteral("ReloadOnePrompt"));
        o.insert(QStringLiteral("text"), QStringLiteral("reload prompt text"));
        // Same name as the folder and the key, so the category is the same whichever of them the
        // loader goes by.
        o.insert(QStringLiteral("category"), QStringLiteral("Reload One"));
        o.insert(QStringLiteral("datetime"), QStringLiteral("2026-04-16T12:00:00"));
        o.insert(QStringLiteral("formatVersion"), QStringLiteral("2.8"));
        reloadFile.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
        // Closed before the reload, because buffered data might not have reached the disk yet.
        reloadFile.close();
    }
    // Starts empty, so the category found below must have been created by the reload call.
    auto multi = std::make_unique<SnippetMultiCollection>();
    const QString key = QStringLiteral("Reload One");
    // Takes the root and the key instead of the category's own folder, and has to join the two
    // itself.
    multi->reloadCategoryFromDirectoryLayout(root, key, SnippetCollectionOptionListZip, SnippetLoadDepth::IndexMetadata);
    ctx.check(multi->contains(key), "reloadCategoryFromDirectoryLayout did not create requested category");
    // The cast selects the const operator[], so the lookup cannot go through an overload that
    // changes the map.
    SnippetCollection* reloaded = (*static_cast<const SnippetMultiCollection*>(multi.get()))[key];
    // Guards the calls through the pointer; a null collection is reported and the rest is left
    // out.
    if (ctx.check(reloaded != nullptr, "reloadCategoryFromDirectoryLayout produced null collection")) {
        ctx.check(reloaded->size() >= 1, "reloadCategoryFromDirectoryLayout did not load snippets for category");
        // The reverse lookup goes from the pointer back to the key, and a null pointer must give
        // an empty key, not that of some category.
        ctx.check(multi->keyForCollection(reloaded) == key, "keyForCollection did not return the expected category key");
        ctx.check(multi->keyForCollection(nullptr).isEmpty(), "keyForCollection should return empty for null collection");
    }
}

} // namespace tl::self_test
