// Reference pictures of prompt files, read on demand, and their cache.
#include "snippet_collection.h"

#include "prompt_zip.h"
#include "regular_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace tl {

// Shared by all collections and keyed by seed alone. While a seed has an entry, the reading
// methods below return it without touching the prompt file, so a change to the file's pictures
// stays unseen until the entry goes.
QMap<QString, SnippetPictures> SnippetCollection::s_cachedPictures;

// Turns the "images" array into a map keyed by picture reference. Elements may be bare strings or
// objects; unusable ones are skipped, so one bad element does not cost the others.
SnippetPictures SnippetCollection::extractPicturesFromJsonObject(const QJsonObject& object)
{
    SnippetPictures pictures;
    const QJsonValue images = object.value(QLatin1String("images"));
    if (!images.isArray())
        return pictures;
    int position = 0;
    for (const QJsonValue& element : images.toArray()) {
        // Counted before any skip, so a dropped element still uses up its number: ["a", 5, "b"]
        // gives ref1 and ref3, with slots 1 and 3.
        ++position;
        const QString fallbackRef = QStringLiteral("ref%1").arg(position);
        if (element.isString()) {
            SnippetPicture pic;
            pic.base64image = element.toString();
            pic.slotNumber = position;
            pictures.insert(fallbackRef, pic);
            continue;
        }
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        // The image text is the one required field. The optional fields below keep their defaults
        // when missing or of the wrong type.
        if (!o.value(QLatin1String("base64image")).isString())
            continue;
        SnippetPicture pic;
        pic.base64image = o.value(QLatin1String("base64image")).toString();
        const QJsonValue slot = o.value(QLatin1String("slotNumber"));
        pic.slotNumber = slot.isDouble() ? slot.toInt() : position;
        if (o.value(QLatin1String("active")).isBool())
            pic.active = o.value(QLatin1String("active")).toBool();
        if (o.value(QLatin1String("originalFileName")).isString())
            pic.originalFileName = o.value(QLatin1String("originalFileName")).toString();
        const QJsonValue states = o.value(QLatin1String("variants"));
        if (states.isArray()) {
            for (const QJsonValue& s : states.toArray()) {
                if (!s.isObject())
                    continue;
                const QJsonObject so = s.toObject();
                SnippetPictureVariant state;
                if (so.value(QLatin1String("active")).isBool())
                    state.active = so.value(QLatin1String("active")).toBool();
                const QJsonValue crop = so.value(QLatin1String("rectCrop"));
                if (crop.isObject()) {
                    const QJsonObject c = crop.toObject();
                    // A crop is taken only when all four keys are present; a partial one leaves
                    // the default rectangle. A value that is not a number reads as 0.
                    if (c.contains(QLatin1String("x")) && c.contains(QLatin1String("y"))
                        && c.contains(QLatin1String("width")) && c.contains(QLatin1String("height")))
                        state.rectCrop = QRectF(c.value(QLatin1String("x")).toDouble(), c.value(QLatin1String("y")).toDouble(),
                                                c.value(QLatin1String("width")).toDouble(),
                                                c.value(QLatin1String("height")).toDouble());
                }
                // An object without usable fields still adds an entry with defaults, while a
                // non-object adds none. Position matters, because samePicture compares these
                // entries index by index.
                pic.variants.append(state);
            }
        }
        const QJsonValue ref = o.value(QLatin1String("ref"));
        // Inserting under an existing key replaces its picture, so the last one wins: a first
        // element with ref "ref2" is lost when the second element has no ref and falls back to
        // "ref2".
        pictures.insert(ref.isString() ? ref.toString() : fallbackRef, pic);
    }
    return pictures;
}

namespace {

// The bytes of a prompt file's JSON, read as the prompt readers read them.
bool readPromptJsonBytes(const QString& path, bool zip, QByteArray* bytes)
{
    if (zip) {
        *bytes = SnippetCollection::readPromptJsonFromZip(path);
        // The zip reader signals failure by empty bytes, so an empty result counts as unreadable.
        return !bytes->isEmpty();
    }
    QString reason;
    if (!readRegularFile(path, prompt_zip::maxEntryBytes(), bytes, &reason)) {
        qWarning() << "Failed to open JSON file:" << path << reason;
        return false;
    }
    return true;
}

// The pictures of the object the prompt readers take the prompt from: the
// root, or its "data" envelope when only that holds a prompt.
bool readPicturesOfFile(const QString& path, bool zip, SnippetPictures* out)
{
    *out = SnippetPictures();
    QByteArray bytes;
    if (!readPromptJsonBytes(path, zip, &bytes))
        return false;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        if (!zip)
            qWarning().nospace() << "Failed to parse JSON file (error: " << perr.errorString() << ") in: " << path;
        return false;
    }
    // The root is kept if it is a valid prompt itself, and also when neither it nor "data" is.
    // patchPromptFile chooses by the same test, so pictures are read from the object that edits
    // are written to; keep the two in step.
    QJsonObject object = doc.object();
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!SnippetCollection::validatePromptContent(object, nullptr) && data.isObject()
        && SnippetCollection::validatePromptContent(data.toObject(), nullptr))
        object = data.toObject();
    *out = SnippetCollection::extractPicturesFromJsonObject(object);
    // True means the JSON was read, even if it holds no pictures. Callers need this to tell an
    // empty prompt from an unreadable one.
    return true;
}

bool isZipPath(const QString& path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

} // namespace

// The read result is dropped here, so a missing file, a broken one and one without pictures all
// give an empty map. Use readPicturesOfPromptFile where the difference matters.
SnippetPictures SnippetCollection::extractPicturesFromJsonFile(const QString& path)
{
    SnippetPictures pictures;
    if (QFileInfo::exists(path))
        readPicturesOfFile(path, false, &pictures);
    return pictures;
}

SnippetPictures SnippetCollection::extractPicturesFromZipFile(const QString& path)
{
    SnippetPictures pictures;
    if (QFileInfo::exists(path))
        readPicturesOfFile(path, true, &pictures);
    return pictures;
}

// Returns whether the file could be read and always overwrites out, leaving it empty on failure.
// An empty path, a directory or a missing file fails before any read is tried.
bool SnippetCollection::readPicturesOfPromptFile(const QString& path, SnippetPictures* out)
{
    SnippetPictures pictures;
    // Any suffix but zip is read as JSON, as the prompt loader does.
    const bool ok = !path.isEmpty() && QFileInfo(path).isFile()
                    && readPicturesOfFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), isZipPath(path), &pictures);
    if (out)
        *out = pictures;
    return ok;
}

// Stricter than readPicturesOfPromptFile: a suffix other than .zip or .json, in any letter case,
// gives an empty map without opening the file.
SnippetPictures SnippetCollection::referencePicturesFromPromptFile(const QString& path)
{
    if (!isZipPath(path) && !path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return {};
    SnippetPictures pictures;
    readPicturesOfPromptFile(path, &pictures);
    return pictures;
}

// Looks in the cache but never fills it, so comparing many prompts in
// compareEqualIncludingPictures does not leave their image data in memory. A cache hit reports
// readable as true without checking the file.
SnippetPictures SnippetCollection::readReferencePicturesOfSnippet(const Snippet& snippet, bool* readable)
{
    auto cached = s_cachedPictures.constFind(snippet.seed);
    if (cached != s_cachedPictures.constEnd()) {
        if (readable)
            *readable = true;
        return cached.value();
    }
    SnippetPictures pictures;
    const bool ok = readPicturesOfPromptFile(snippet.filePath, &pictures);
    if (readable)
        *readable = ok;
    return pictures;
}

SnippetPictures SnippetCollection::fetchReferencePicturesForSnippet(const Snippet& snippet, bool* readable) const
{
    const bool wasCached = s_cachedPictures.contains(snippet.seed);
    SnippetPictures pictures = readReferencePicturesOfSnippet(snippet, readable);
    // Empty results are not cached, since they may come from a failed read; the next call tries
    // the file again. Caching also needs the option set on the snippet itself.
    if (!wasCached && !pictures.isEmpty() && (snippet.options & SnippetOptionCachePictures))
        s_cachedPictures.insert(snippet.seed, pictures);
    return pictures;
}

SnippetPictures SnippetCollection::fetchReferencePicturesForSnippet(const QString& seed, bool* readable) const
{
    // The cache is asked before the row lookup, so a seed that this collection does not hold can
    // still return pictures cached through another one.
    auto cached = s_cachedPictures.constFind(seed);
    if (cached != s_cachedPictures.constEnd()) {
        if (readable)
            *readable = true;
        return cached.value();
    }
    const int row = m_seedToRow.value(seed, -1);
    // An unknown seed gives row -1; the upper bound keeps a row beyond the list from being used as
    // an index.
    if (row < 0 || row >= m_items.size()) {
        if (readable)
            *readable = false;
        return {};
    }
    return fetchReferencePicturesForSnippet(m_items[row], readable);
}

} // namespace tl
