// Reference pictures of prompt files, read on demand, and their cache.
#include "snippet_collection.h"

#include "prompt_zip.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace tl {

QMap<QString, SnippetPictures> SnippetCollection::s_cachedPictures;

SnippetPictures SnippetCollection::extractPicturesFromJsonObject(const QJsonObject& object)
{
    SnippetPictures pictures;
    const QJsonValue images = object.value(QLatin1String("images"));
    if (!images.isArray())
        return pictures;
    int position = 0;
    for (const QJsonValue& element : images.toArray()) {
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
                    if (c.contains(QLatin1String("x")) && c.contains(QLatin1String("y"))
                        && c.contains(QLatin1String("width")) && c.contains(QLatin1String("height")))
                        state.rectCrop = QRectF(c.value(QLatin1String("x")).toDouble(), c.value(QLatin1String("y")).toDouble(),
                                                c.value(QLatin1String("width")).toDouble(),
                                                c.value(QLatin1String("height")).toDouble());
                }
                pic.variants.append(state);
            }
        }
        const QJsonValue ref = o.value(QLatin1String("ref"));
        pictures.insert(ref.isString() ? ref.toString() : fallbackRef, pic);
    }
    return pictures;
}

SnippetPictures SnippetCollection::extractPicturesFromJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly) || file.size() > prompt_zip::kMaxEntryBytes) {
        qWarning() << "Failed to open JSON file:" << path;
        return {};
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().nospace() << "Failed to parse JSON file (error: " << perr.errorString() << ") in: " << path;
        return {};
    }
    return extractPicturesFromJsonObject(doc.object());
}

SnippetPictures SnippetCollection::extractPicturesFromZipFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray bytes = readPromptJsonFromZip(path);
    if (bytes.isEmpty())
        return {};
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return extractPicturesFromJsonObject(doc.object());
}

SnippetPictures SnippetCollection::referencePicturesFromPromptFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return extractPicturesFromZipFile(clean);
    if (clean.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return extractPicturesFromJsonFile(clean);
    return {};
}

SnippetPictures SnippetCollection::readReferencePicturesOfSnippet(const Snippet& snippet)
{
    auto cached = s_cachedPictures.constFind(snippet.seed);
    if (cached != s_cachedPictures.constEnd())
        return cached.value();
    if (snippet.filePath.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QFileInfo(snippet.filePath).absoluteFilePath());
    if (clean.endsWith(QLatin1String(".zip")))
        return extractPicturesFromZipFile(clean);
    if (clean.endsWith(QLatin1String(".json")))
        return extractPicturesFromJsonFile(clean);
    return {};
}

SnippetPictures SnippetCollection::fetchReferencePicturesForSnippet(const Snippet& snippet) const
{
    const bool wasCached = s_cachedPictures.contains(snippet.seed);
    SnippetPictures pictures = readReferencePicturesOfSnippet(snippet);
    if (!wasCached && !pictures.isEmpty() && (snippet.options & SnippetOptionCachePictures))
        s_cachedPictures.insert(snippet.seed, pictures);
    return pictures;
}

SnippetPictures SnippetCollection::fetchReferencePicturesForSnippet(const QString& seed) const
{
    auto cached = s_cachedPictures.constFind(seed);
    if (cached != s_cachedPictures.constEnd())
        return cached.value();
    const int row = m_seedToRow.value(seed, -1);
    if (row < 0 || row >= m_items.size())
        return {};
    return fetchReferencePicturesForSnippet(m_items[row]);
}

} // namespace tl
