/*
 * Turns editor tabs into stored prompts and back, and saves, replaces, moves and looks up prompts
 * in snippet collections. The two sides keep picture states differently: an editor tab maps
 * picture keys to states, while a stored picture lists one state per tab by index, so the tab
 * order ties them together. Saving converts the tabs, syncs the states into the pictures and then
 * hands the pictures over to the collection. A move is a replace followed by a file rename. The
 * rest compares file paths, reads uuids and bounds the history.
 */
#include "prompt_library.h"

#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tl {

namespace {

// Names match trimmed and without regard to case, so " Cat " finds "cat"; a blank name matches
// nothing. An empty seedToIgnore skips no prompt. The walk ends when visit returns false, and
// visit must not add or remove items of the collection being walked.
template<typename Visit>
void forEachOtherPromptNamed(SnippetCollection* collection, const QString& name, const QString& seedToIgnore,
                             Visit visit)
{
    const QString wanted = name.trimmed();
    if (!collection || wanted.isEmpty())
        return;
    for (const Snippet& s : collection->items()) {
        if (!seedToIgnore.isEmpty() && s.seed == seedToIgnore)
            continue;
        if (s.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0 && !visit(s))
            return;
    }
}

// The fields an editor tab and a stored tab share.
template<typename From, typename To>
void copyTabFields(const From& from, To& to)
{
    // Picture states are left out because stored tabs don't carry them;
    // syncReferencePicturesToPromptVariants puts them on the pictures.
    to.label = from.label;
    to.text = from.text;
    to.enabled = from.enabled;
    to.aiModelId = from.aiModelId;
    to.aiModelName = from.aiModelName;
    to.aspectRatioW = from.aspectRatioW;
    to.aspectRatioH = from.aspectRatioH;
}

// Keeps the order, since a stored tab finds its picture states by its index.
QList<SnippetVariant> toSnippetVariants(const QList<PromptVariant>& variants)
{
    QList<SnippetVariant> out;
    for (const PromptVariant& v : variants)
        out.append(promptVariantToSnippetVariant(v));
    return out;
}

} // namespace

bool promptNameExistsInCollection(SnippetCollection* collection, const QString& name, const QString& seedToIgnore)
{
    bool found = false;
    // One match settles it, so the visitor stops the walk at once.
    forEachOtherPromptNamed(collection, name, seedToIgnore, [&](const Snippet&) {
        found = true;
        return false;
    });
    return found;
}

void removePromptsWithName(SnippetCollection* collection, const QString& name, const QString& seedToIgnore)
{
    // Seeds are collected first and removed afterwards, because removing during the walk would
    // change the list being iterated.
    QStringList seeds;
    forEachOtherPromptNamed(collection, name, seedToIgnore, [&](const Snippet& s) {
        seeds << s.seed;
        return true;
    });
    for (const QString& seed : qAsConst(seeds))
        collection->removeSnippetWithSeed(seed);
}

SnippetVariant promptVariantToSnippetVariant(const PromptVariant& variant)
{
    SnippetVariant v;
    copyTabFields(variant, v);
    return v;
}

// Turns the states around, from picture key within a tab to tab index within a picture. With tabs
// A and B, the picture "main" ends up with A's state at 0 and B's at 1. States whose key has no
// picture are dropped. Without tabs the pictures keep the states they had.
void syncReferencePicturesToPromptVariants(SnippetPictures& pictures, const QList<PromptVariant>& variants)
{
    if (pictures.isEmpty() || variants.isEmpty())
        return;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        it.value().variants.clear();
        // A tab that knows nothing of this picture still adds a default state; skipping it would
        // shift the states of later tabs to the wrong index.
        for (const PromptVariant& v : variants)
            it.value().variants.append(v.pictureStates.value(it.key(), SnippetPictureVariant()));
    }
}

Snippet writePromptToCollection(SnippetCollection* collection, const QString& category, const QString& name,
                                const QString& uuid, QList<PromptVariant> variants, const QString& fallbackText,
                                SnippetPictures&& pictures, const QDateTime& datetime)
{
    if (!collection)
        return Snippet();
    // A prompt is stored with at least one tab, which also makes variants.first() below valid.
    if (variants.isEmpty()) {
        PromptVariant a;
        a.label = QStringLiteral("A");
        a.text = fallbackText;
        variants.append(a);
    }
    const QList<SnippetVariant> converted = toSnippetVariants(variants);
    // Has to happen before the pictures are moved into addSnippet.
    syncReferencePicturesToPromptVariants(pictures, variants);
    // Only the prompt's main text is trimmed; the first tab keeps its text as typed.
    const QString mainText = variants.first().text.trimmed();
    return collection->addSnippet(mainText, std::move(pictures), name, category,
                                  datetime.isValid() ? datetime : QDateTime(), uuid, converted);
}

PromptSaveResult savePromptRequest(SnippetCollection* collection, PromptSaveRequest&& request)
{
    PromptSaveResult result;
    if (!collection)
        return result;
    // Without reference images an empty set is stored, and the request's own pictures stay where
    // they are.
    SnippetPictures pictures = request.includeReferenceImages ? std::move(request.pictures) : SnippetPictures();
    result.snippet = writePromptToCollection(collection, request.category, request.name, request.uuid,
                                             request.variants, request.fallbackText, std::move(pictures),
                                             request.datetime);
    // A snippet that lacks either its file path or its seed counts as not saved.
    result.success = !result.snippet.filePath.isEmpty() && !result.snippet.seed.isEmpty();
    return result;
}

PromptSaveResult replacePromptRequest(SnippetCollection* collection, const QString& seed, PromptSaveRequest&& request)
{
    PromptSaveResult result;
    // Asked before anything is loaded or written, so a file changed elsewhere is not overwritten
    // by this request.
    if (collection && collection->changedOnDiskSinceRead(seed)) {
        result.changedOnDisk = true;
        collection->ensureSnippetFullyLoaded(seed);
        return result;
    }
    // The stored prompt must be fully loaded, as its card texts are carried over into the
    // replacement below.
    if (!collection || !collection->ensureSnippetFullyLoaded(seed))
        return result;
    // Read only until replaceSnippet is called; don't use held after that.
    const Snippet* held = collection->findSnippetWithSeed(seed);
    if (!held)
        return result;
    QList<PromptVariant> variants = request.variants;
    if (variants.isEmpty()) {
        PromptVariant a;
        a.label = QStringLiteral("A");
        a.text = request.fallbackText;
        variants.append(a);
    }
    SnippetPictures pictures = request.includeReferenceImages ? std::move(request.pictures) : SnippetPictures();
    syncReferencePicturesToPromptVariants(pictures, variants);
    // Card texts are not part of a request; the stored ones stay with the prompt.
    Snippet replacement;
    replacement.titleDescription = held->titleDescription;
    replacement.titlePicture = held->titlePicture;
    replacement.text = variants.first().text.trimmed();
    // An unnamed prompt takes the trimmed text of its first tab as its name.
    replacement.name = request.name.isEmpty() ? replacement.text : request.name;
    replacement.category = request.category;
    replacement.uuid = request.uuid;
    // The snippet is filled in directly here, so an invalid date is turned into the current time
    // at this point.
    replacement.datetime = request.datetime.isValid() ? request.datetime : QDateTime::currentDateTime();
    replacement.variants = toSnippetVariants(variants);
    result.snippet = collection->replaceSnippet(seed, replacement, std::move(pictures));
    result.success = !result.snippet.filePath.isEmpty() && !result.snippet.seed.isEmpty();
    return result;
}

// The content is saved first and the file renamed second, so a failed save leaves nothing to move.
// A null target ends after the save and reports that result.
PromptSaveResult movePromptRequest(SnippetCollection* home, const QString& seed, SnippetCollection* target,
                                   PromptSaveRequest&& request)
{
    PromptSaveResult result = replacePromptRequest(home, seed, std::move(request));
    if (!savePromptRequestSucceeded(result) || !target)
        return result;
    // home can't be null here, because replacePromptRequest doesn't succeed without a collection.
    // The seed comes from the saved snippet, not from the caller.
    const Snippet moved = home->moveSnippetFileInto(result.snippet.seed, target);
    // An empty seed means the rename failed. The result then still reports success, with the
    // snippet under its old path.
    if (!moved.seed.isEmpty())
        result.snippet = moved;
    else
        qWarning() << "Prompt saved under its old file name; it could not be renamed:" << result.snippet.filePath;
    return result;
}

// Looks at the snippet as well as the flag, so a result marked successful but without a seed or
// file path is refused.
bool savePromptRequestSucceeded(const PromptSaveResult& result)
{
    return result.success && !result.snippet.seed.isEmpty() && !result.snippet.filePath.isEmpty();
}

// History entries get no name, category or uuid of their own. Unlike writePromptToCollection, this
// passes the text on untrimmed and makes up no tab when variants is empty.
Snippet appendPromptToHistoryCollection(SnippetCollection* history, const QString& text,
                                        QList<PromptVariant> variants, SnippetPictures&& pictures)
{
    if (!history)
        return Snippet();
    const QList<SnippetVariant> converted = toSnippetVariants(variants);
    syncReferencePicturesToPromptVariants(pictures, variants);
    return history->addSnippet(text, std::move(pictures), QString(), QString(), QDateTime(), Snippet::UUID_NONE,
                               converted);
}

// The reverse of syncReferencePicturesToPromptVariants: each tab collects its state from every
// picture by index. A snippet stored without tabs gives an empty list.
QList<PromptVariant> buildPromptVariantsFromSnippetAndPictures(const Snippet& snippet, const SnippetPictures& pictures)
{
    QList<PromptVariant> tabs;
    for (int i = 0; i < snippet.variants.size(); ++i) {
        const SnippetVariant& v = snippet.variants[i];
        PromptVariant tab;
        copyTabFields(v, tab);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
            const SnippetPicture& pic = it.value();
            SnippetPictureVariant state;
            // With two stored states and three tabs, tabs 0 and 1 get their own and tab 2 gets a
            // default one. Only a picture with no states at all falls back to its single flag,
            // which then applies to each tab.
            if (pic.variants.size() > i)
                state = pic.variants[i];
            else if (pic.variants.isEmpty())
                state.active = pic.active; // older files keep one flag per picture
            tab.pictureStates.insert(it.key(), state);
        }
        tabs.append(tab);
    }
    return tabs;
}

QList<PromptVariant> buildPromptVariantsForMainUiOpen(const Snippet& snippet, const SnippetPictures& pictures)
{
    QList<PromptVariant> tabs = buildPromptVariantsFromSnippetAndPictures(snippet, pictures);
    // The editor needs a tab to show, so a prompt stored without tabs opens as one tab "A" with
    // the main text and no picture states.
    if (tabs.isEmpty()) {
        PromptVariant a;
        a.label = QStringLiteral("A");
        a.text = snippet.text;
        tabs.append(a);
    }
    return tabs;
}

// For an existing file, symbolic links and ".." are resolved, so different spellings of one file
// give the same string. A missing file has no canonical path, and its absolute path is used with
// links unresolved.
QString normalizedExistingLocalPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return info.absoluteFilePath();
}

bool localPathsReferToSameFile(const QString& a, const QString& b)
{
    return normalizedExistingLocalPath(a) == normalizedExistingLocalPath(b);
}

// The first match in key order wins. Either output pointer may be null, and both targets stay
// untouched when nothing matches.
bool findSnippetByJsonPath(const SnippetMultiCollection& multi, const QString& path, QString* outCategory,
                           Snippet* outSnippet)
{
    for (const QString& key : multi.keys()) {
        const SnippetCollection* c = multi[key];
        if (!c)
            continue;
        for (const Snippet& s : c->items()) {
            if (localPathsReferToSameFile(s.filePath, path)) {
                if (outCategory)
                    *outCategory = key;
                if (outSnippet)
                    *outSnippet = s;
                return true;
            }
        }
    }
    return false;
}

// Both paths must exist, since otherwise they can't be resolved. The folder counts as being under
// itself.
bool filePathIsUnderDirectory(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists() || !folderInfo.isDir() || !QFileInfo::exists(path))
        return false;
    // Resolving both sides keeps a link inside the folder that leads elsewhere from counting as
    // inside.
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    // A relative path avoids the trap of comparing prefixes, where "/lib" would seem to contain
    // "/library/a.json". Here that gives "../library/a.json" and is refused, while "/lib/a.json"
    // gives "a.json".
    const QString relative = QDir(canonicalFolder).relativeFilePath(canonicalPath);
    if (relative == QLatin1String("."))
        return true;
    if (relative.isEmpty() || relative.startsWith(QLatin1String("..")))
        return false;
    // On Windows a path on another drive can't be made relative and comes back absolute.
    return QDir::isRelativePath(relative);
}

SnippetUuidInfo readSnippetUuidInfo(const QString& path)
{
    SnippetUuidInfo info;
    // A throwaway collection serves as the parser, so the caller's collections aren't touched.
    SnippetCollection reader;
    Snippet s;
    QString version;
    info.parsed = reader.loadSnippetFromFile(path, s, version);
    const QString uuid = s.uuid.trimmed();
    // The placeholder uuid counts as none, also with blanks around it. info.uuid is filled only
    // when the uuid is stable.
    info.hasStableUuid = info.parsed && !uuid.isEmpty() && uuid != Snippet::UUID_NONE;
    if (info.hasStableUuid)
        info.uuid = uuid;
    return info;
}

int promptHistoryLimitFromSettings(const QSettings& settings)
{
    // ok turns false for a value that isn't a number. So "50" gives 50, while "abc", "0" and "-3"
    // give the default of 200.
    bool ok = false;
    const int limit = settings.value(QLatin1String(kPromptHistoryLimitSetting), kPromptHistoryLimitDefault).toInt(&ok);
    // Below 1 every send would delete the oldest entry.
    return ok && limit >= 1 ? limit : kPromptHistoryLimitDefault;
}

QSet<QString> pruneHistoryAfterAppend(SnippetCollection* history, const Snippet& appended, int limit)
{
    if (!history)
        return {};
    // Duplicates go before the trim. With a limit of 200, a full history and a new prompt that
    // repeats one entry, 201 shrinks to 200 and nothing more is lost; trimming first would also
    // cost the oldest entry.
    QSet<QString> removed = history->removeDuplicatesOf(appended);
    // Trimmed to the limit, not by one: a history left longer (a crash between
    // append and trim, a lowered limit) comes back to it.
    removed += history->removeOldestBeyond(limit);
    return removed;
}

} // namespace tl
