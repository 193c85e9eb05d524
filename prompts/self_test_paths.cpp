// Local-path helpers, lookups by file path and tab conversions.
#include "prompt_domain_self_test_groups.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace tl::self_test {

// Checks three kinds of helper through ctx.check: path comparison against a real file, finding a
// stored snippet by its JSON path, and turning tab data into what a snippet and its pictures
// store. Each block builds its own input first and then reads the result back. The variable
// pictures runs through both sync calls, first with no tabs and then with two. Results that could
// be missing or too short are read only inside an if on the check that proves them present.
void pathUtilities(PromptDomainSelfTestContext& ctx)
{
    const QString folder = ctx.path("/path_utils");
    const QString sub = QDir(folder).filePath(QStringLiteral("sub"));
    // QFile::open does not create missing folders, so without this step the file could not be
    // created. mkpath also creates the parent folder used as the root below.
    QDir().mkpath(sub);
    const QString testFile = QDir(sub).filePath(QStringLiteral("same_file.json"));
    QFile file(testFile);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (opened) {
        file.write("{}");
        file.close();
    }
    // QDir::filePath joins without cleaning, so this string still contains "./" and differs from
    // testFile as text. Only a comparison of the files themselves can find them equal.
    const QString equivalent = QDir(sub).filePath(QStringLiteral("./same_file.json"));
    const QString outside = QDir(ctx.tempPath()).filePath(QStringLiteral("outside.json"));

    ctx.check(opened, "Path util setup could not create file");
    ctx.check(localPathsReferToSameFile(testFile, equivalent), "localPathsReferToSameFile failed for equivalent local paths");
    ctx.check(!normalizedExistingLocalPath(testFile).isEmpty(), "normalizedExistingLocalPath returned empty for existing file");
    ctx.check(filePathIsUnderDirectory(testFile, folder), "filePathIsUnderDirectory should accept descendant file");
    ctx.check(filePathIsUnderDirectory(folder, folder), "filePathIsUnderDirectory should treat root as within root");
    ctx.check(!filePathIsUnderDirectory(outside, folder), "filePathIsUnderDirectory should reject non-existing outside file");

    auto multi = std::make_unique<SnippetMultiCollection>();
    auto* lookup = new SnippetCollection(multi.get());
    // The storage path is set before addSnippet, because the filePath of the returned snippet is
    // the key for the lookup below.
    lookup->setStoragePath(ctx.path("/path_lookup_category"));
    const Snippet prompt = lookup->addSnippet(QStringLiteral("lookup text"), QStringLiteral("LookupPrompt"),
                                              QStringLiteral("LookupCategory"), localIso("2026-04-16T11:00:00"),
                                              Snippet::UUID_NONE);
    multi->insert(QStringLiteral("LookupCategory"), lookup);
    ctx.check(!prompt.filePath.isEmpty(), "Path lookup setup failed to create snippet");
    QString foundCategory;
    Snippet found;
    // foundCategory and found are examined only after a successful lookup, so a miss is reported
    // once and not as three failures.
    if (ctx.check(findSnippetByJsonPath(*multi, prompt.filePath, &foundCategory, &found),
                  "findSnippetByJsonPath failed for existing snippet path")) {
        ctx.check(foundCategory == QLatin1String("LookupCategory"), "findSnippetByJsonPath returned wrong category");
        ctx.check(found.seed == prompt.seed, "findSnippetByJsonPath returned wrong snippet");
    }
    ctx.check(!findSnippetByJsonPath(*multi, QDir(ctx.tempPath()).filePath(QStringLiteral("missing.json")), nullptr,
                                     nullptr),
              "findSnippetByJsonPath unexpectedly matched missing file");

    PromptVariant z;
    z.label = QStringLiteral("Z");
    z.text = QStringLiteral("variant text");
    z.enabled = false;
    z.aiModelId = QStringLiteral("edge-model");
    z.aiModelName = QStringLiteral("Edge Model");
    // Width and height differ, so a conversion that swapped them would fail the comparison below.
    z.aspectRatioW = 3;
    z.aspectRatioH = 2;
    const SnippetVariant stored = promptVariantToSnippetVariant(z);
    ctx.check(stored.label == z.label && stored.text == z.text && stored.enabled == z.enabled
                  && stored.aiModelId == z.aiModelId && stored.aiModelName == z.aiModelName
                  && stored.aspectRatioW == z.aspectRatioW && stored.aspectRatioH == z.aspectRatioH,
              "promptVariantToSnippetVariant did not preserve all fields");

    const QString slot = QStringLiteral("ref-a");
    SnippetPictures pictures;
    SnippetPicture picture;
    picture.base64image = QStringLiteral("Zm9v");
    pictures.insert(slot, picture);
    syncReferencePicturesToPromptVariants(pictures, {});
    ctx.check(pictures.value(slot).variants.isEmpty(),
              "syncReferencePicturesToPromptVariants should keep variants empty when tabs are empty");

    PromptVariant first;
    SnippetPictureVariant hidden;
    hidden.active = false;
    hidden.rectCrop = QRectF(0.2, 0.2, 0.5, 0.5);
    first.pictureStates.insert(slot, hidden);
    // The first tab carries a state for ref-a: hidden, with crop 0.2, 0.2, 0.5, 0.5. The second
    // has no entry for that slot and must get the default, active with the full crop 0, 0, 1, 1.
    // The result list follows the order of the tabs.
    syncReferencePicturesToPromptVariants(pictures, {first, PromptVariant()});
    const QList<SnippetPictureVariant> states = pictures.value(slot).variants;
    // The size check guards at(0) and at(1), since QList::at requires an index inside the list.
    if (ctx.check(states.size() == 2, "syncReferencePicturesToPromptVariants did not create per-tab states")) {
        ctx.check(!states.at(0).active && rectFuzzyEqual(states.at(0).rectCrop, 0.2, 0.2, 0.5, 0.5),
                  "syncReferencePicturesToPromptVariants did not apply explicit tab state");
        ctx.check(states.at(1).active && rectFuzzyEqual(states.at(1).rectCrop, 0, 0, 1, 1),
                  "syncReferencePicturesToPromptVariants did not apply default state for missing mask");
    }
}

} // namespace tl::self_test
