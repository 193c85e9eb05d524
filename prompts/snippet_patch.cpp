// In-place edits of prompt files: load the object, change keys, write back.
#include "snippet_collection.h"

#include "atomic_file.h"
#include "prompt_zip.h"
#include "regular_file.h"

#include <QFile>
#include <QFileInfo>

namespace tl {

bool SnippetCollection::patchPromptFile(const QString& path, const std::function<void(QJsonObject&)>& edit)
{
    const bool zip = path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    QByteArray original; // the whole zip archive, kept to rewrite its entry
    QByteArray json;
    if (zip) {
        json = readPromptJsonFromZip(path);
        if (json.isEmpty())
            return false;
        // The whole archive is rebuilt in memory; refuse sizes no prompt has.
        if (!readRegularFile(path, prompt_zip::maxArchiveBytes(), &original))
            return false;
    } else if (!readRegularFile(path, prompt_zip::maxEntryBytes(), &json)) {
        return false;
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return false;

    QJsonObject root = doc.object();
    // The readers take the inner "data" object when the root is no prompt;
    // edits must land where they will be read.
    const QJsonValue data = root.value(QLatin1String("data"));
    const bool envelope = !validatePromptContent(root, nullptr) && data.isObject()
                          && validatePromptContent(data.toObject(), nullptr);
    QJsonObject obj = envelope ? data.toObject() : root;
    const QJsonValue uuid = obj.value(QLatin1String("uuid"));
    if (!uuid.isString() || uuid.toString().trimmed().isEmpty() || uuid.toString() == Snippet::UUID_NONE)
        obj.insert(QLatin1String("uuid"), generateSnippetUuid());
    obj.insert(QLatin1String("formatVersion"), QStringLiteral("2.8"));
    if (edit)
        edit(obj);
    if (envelope) {
        root.insert(QLatin1String("data"), obj);
        obj = root;
    }
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    if (bytes.size() > prompt_zip::maxEntryBytes())
        return false;

    if (!zip)
        return writeFileAtomically(path, bytes);

    // The archive is rebuilt in memory and then replaces the file in one
    // rename, so there is no moment at which the prompt file is missing.
    const QByteArray archive = prompt_zip::replacePromptEntry(
        original, QFileInfo(path).baseName() + QStringLiteral(".json"), bytes, nullptr);
    if (archive.isEmpty())
        return false;
    return writeFileAtomically(path, archive);
}

bool SnippetCollection::updateTileMetadata(const QString& path, const QString& titleDescription,
                                           const QString& titlePicture)
{
    return patchPromptFile(path, [&](QJsonObject& o) {
        if (!titleDescription.isNull())
            o.insert(QLatin1String("titleDescription"), titleDescription);
        if (!titlePicture.isNull())
            o.insert(QLatin1String("titlePicture"), titlePicture);
    });
}

bool SnippetCollection::updateTitlePicture(const QString& path, const QString& titlePicture)
{
    return updateTileMetadata(path, QString(), titlePicture);
}

bool SnippetCollection::updateCardTextFields(const QString& path, const QString& name, const QString& titleDescription)
{
    return patchPromptFile(path, [&](QJsonObject& o) {
        o.insert(QLatin1String("name"), name.isNull() ? QStringLiteral("") : name);
        o.insert(QLatin1String("titleDescription"), titleDescription.isNull() ? QStringLiteral("") : titleDescription);
    });
}

} // namespace tl
