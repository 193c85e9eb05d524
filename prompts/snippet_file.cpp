// Prompt files: the JSON and zip writers and readers.
#include "snippet_collection.h"

#include "atomic_file.h"
#include "prompt_category_scan.h"
#include "prompt_zip.h"
#include "regular_file.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

namespace tl {

namespace {

// Stamped on each prompt serialized here, whatever version the file had when it was read; the
// readers below hand the found version back to their caller and do not compare it with this one.
const QString kFormatVersion = QStringLiteral("2.8");

// The unit rectangle means the whole picture, so the writer leaves such a crop out of the file.
// QRectF compares approximately, so rounding noise around 0 and 1 still counts as the default.
bool isDefaultCrop(const QRectF& r)
{
    return r == QRectF(0, 0, 1, 1);
}

QString entryNameFor(const QString& zipPath)
{
    // baseName stops at the first dot, so "cat.v2.zip" gives "cat.json", not "cat.v2.json". The
    // zip writers and the reader all take the entry name from here; a change in one place only
    // would make them ask for different names.
    return QFileInfo(zipPath).baseName() + QStringLiteral(".json");
}

// A prompt the readers would refuse is not written at all.
bool fitsReaders(const QByteArray& json, const QString& path)
{
    // The JSON reader is given this same limit. The check runs before any write, so a prompt that
    // has grown too large leaves the file already at the path as it was.
    if (json.size() <= prompt_zip::maxEntryBytes())
        return true;
    qWarning() << "Prompt not written: its" << json.size() << "bytes are more than the"
               << prompt_zip::maxEntryBytes() << "a prompt file may have:" << path;
    return false;
}

} // namespace

QString SnippetCollection::generateSnippetUuid()
{
    QString text = QUuid::createUuid().toString();
    // QUuid's text form comes in braces; without them the 38 characters become the 36 that are
    // stored.
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        text = text.mid(1, text.size() - 2);
    return text;
}

void SnippetCollection::ensureSnippetUuid(Snippet& snippet)
{
    // An id that is already there is kept, so rewriting a prompt does not change its identity. The
    // reader sets UUID_NONE for a file without an id, and the next write then replaces it here.
    if (snippet.uuid.trimmed().isEmpty() || snippet.uuid == Snippet::UUID_NONE)
        snippet.uuid = generateSnippetUuid();
}

// The seed is the SHA-1 of the cleaned absolute path as 40 hex digits. It depends on the path
// alone: editing a file in place keeps its seed, while renaming or moving it gives a new one.
// "p/./a.json" and "p/a.json" share a seed because the path is cleaned first.
QString SnippetCollection::seedFromFilePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Builds the whole file content. The images come from the pictures argument alone, so a caller
// rewriting a file must pass in the pictures it wants to keep. The map is used up on the way: its
// base64 texts are empty afterwards.
QByteArray SnippetCollection::serializeSnippetToJsonBytes(const Snippet& snippet, SnippetPictures&& pictures)
{
    QJsonObject root;
    root.insert(QLatin1String("text"), snippet.text);
    root.insert(QLatin1String("name"), snippet.name);
    root.insert(QLatin1String("uuid"), snippet.uuid);
    root.insert(QLatin1String("formatVersion"), kFormatVersion);
    // Empty or invalid optional values are left out instead of being written as blanks.
    // Qt::ISODate has no milliseconds, so 12:00:00.750 comes back as 12:00:00.
    if (snippet.datetime.isValid())
        root.insert(QLatin1String("datetime"), snippet.datetime.toString(Qt::ISODate));
    if (!snippet.category.isEmpty())
        root.insert(QLatin1String("category"), snippet.category);
    if (!snippet.titleDescription.isEmpty())
        root.insert(QLatin1String("titleDescription"), snippet.titleDescription);
    if (!snippet.titlePicture.isEmpty())
        root.insert(QLatin1String("titlePicture"), snippet.titlePicture);

    QJsonArray images;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        SnippetPicture& pic = it.value();
        QJsonObject o;
        o.insert(QLatin1String("ref"), it.key());
        o.insert(QLatin1String("base64image"), std::move(pic.base64image));
        // Lets go of the map's copy at once, whether or not the insert took the text over, so
        // large pictures are not held in both the map and the JSON while the rest are converted.
        pic.base64image = QString();
        o.insert(QLatin1String("slotNumber"), pic.slotNumber);
        o.insert(QLatin1String("active"), pic.active);
        if (!pic.originalFileName.isEmpty())
            o.insert(QLatin1String("originalFileName"), pic.originalFileName);
        if (!pic.variants.isEmpty()) {
            QJsonArray states;
            for (const SnippetPictureVariant& v : pic.variants) {
                QJsonObject s;
                s.insert(QLatin1String("active"), v.active);
                // A state with the default crop is still appended, just without "rectCrop", so the
                // number and order of states survive.
                if (!isDefaultCrop(v.rectCrop)) {
                    QJsonObject r;
                    r.insert(QLatin1String("x"), v.rectCrop.x());
                    r.insert(QLatin1String("y"), v.rectCrop.y());
                    r.insert(QLatin1String("width"), v.rectCrop.width());
                    r.insert(QLatin1String("height"), v.rectCrop.height());
                    s.insert(QLatin1String("rectCrop"), r);
                }
                states.append(s);
            }
            o.insert(QLatin1String("variants"), states);
        }
        images.append(o);
    }
    // Written even when empty, unlike "variants", which is left out when there are none.
    root.insert(QLatin1String("images"), images);

    if (!snippet.variants.isEmpty()) {
        QJsonArray variants;
        for (const SnippetVariant& v : snippet.variants) {
            QJsonObject o;
            o.insert(QLatin1String("label"), v.label);
            o.insert(QLatin1String("text"), v.text);
            o.insert(QLatin1String("enabled"), v.enabled);
            if (!v.aiModelId.isEmpty())
                o.insert(QLatin1String("aiModelId"), v.aiModelId);
            if (!v.aiModelName.isEmpty())
                o.insert(QLatin1String("aiModelName"), v.aiModelName);
            // The ratio is stored as a pair or not at all: 16 and 9 are both written, 16 and 0
            // leave out both. The reader applies the same rule.
            if (v.aspectRatioW >= 1 && v.aspectRatioH >= 1) {
                o.insert(QLatin1String("aspectRatioW"), v.aspectRatioW);
                o.insert(QLatin1String("aspectRatioH"), v.aspectRatioH);
            }
            variants.append(o);
        }
        root.insert(QLatin1String("variants"), variants);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool SnippetCollection::serializeSnippetWithRefPicturesToJson(Snippet& snippet, SnippetPictures&& pictures,
                                                              const QString& path)
{
    // Must come before serializing so that the id gets into the file. The snippet is the caller's
    // own object, so it keeps the new id even if the write then fails.
    ensureSnippetUuid(snippet);
    const QByteArray bytes = serializeSnippetToJsonBytes(snippet, std::move(pictures));
    if (!fitsReaders(bytes, path))
        return false;
    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        qWarning() << "Failed to write all data to JSON file:" << path << error;
        return false;
    }
    return true;
}

bool SnippetCollection::serializeSnippetWithRefPicturesToZip(Snippet& snippet, SnippetPictures&& pictures,
                                                             const QString& path)
{
    ensureSnippetUuid(snippet);
    const QByteArray json = serializeSnippetToJsonBytes(snippet, std::move(pictures));
    if (!fitsReaders(json, path))
        return false;
    QString error;
    // The archive is built afresh around this one entry. To update a zip whose other entries must
    // stay, use rewritePromptEntryOfZip instead.
    const QByteArray archive = prompt_zip::buildSingleEntryArchive(entryNameFor(path), json, &error);
    if (archive.isEmpty()) {
        qWarning().noquote() << error;
        return false;
    }
    if (!writeFileAtomically(path, archive, &error)) {
        qWarning() << "Failed to write zip file:" << path << error;
        return false;
    }
    return true;
}

bool SnippetCollection::rewritePromptEntryOfZip(Snippet& snippet, SnippetPictures&& pictures, const QString& path)
{
    // The whole archive is rebuilt in memory; refuse sizes no prompt has.
    QByteArray original;
    QString reason;
    // Reading comes first, so an unreadable archive ends the call before the snippet gets an id or
    // the pictures are used up.
    if (!readRegularFile(path, prompt_zip::maxArchiveBytes(), &original, &reason)) {
        qWarning() << "Failed to read zip file for rewriting:" << path << reason;
        return false;
    }
    ensureSnippetUuid(snippet);
    const QByteArray json = serializeSnippetToJsonBytes(snippet, std::move(pictures));
    if (!fitsReaders(json, path))
        return false;
    QString error;
    const QByteArray archive = prompt_zip::replacePromptEntry(original, entryNameFor(path), json, &error);
    // The order of the two tests matters: an empty archive means the rebuild failed, and it must
    // not reach the write, which would put zero bytes over the existing file.
    if (archive.isEmpty() || !writeFileAtomically(path, archive, &error)) {
        qWarning() << "Failed to write zip file:" << path << error;
        return false;
    }
    return true;
}

QByteArray SnippetCollection::readPromptJsonFromZip(const QString& path, QString* error)
{
    // Empty bytes are what deserializeSnippetFile takes as failure, with the reason in error.
    return prompt_zip::readPromptEntry(path, entryNameFor(path), error);
}

// Accepts an object with non-blank text of its own or in at least one variant. When "variants" is
// present its structure is checked even if the main text is fine, so {"text":"cat","variants":"x"}
// is refused, while {"text":"cat","variants":[]} passes.
bool SnippetCollection::validatePromptContent(const QJsonObject& object, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString missing = QStringLiteral(
        "Invalid prompt file: must include non-empty \"text\" or a non-empty \"variants\" array.");
    const QJsonValue text = object.value(QLatin1String("text"));
    const bool hasText = text.isString() && !text.toString().trimmed().isEmpty();
    bool ok = hasText;
    if (!object.contains(QLatin1String("variants"))) {
        if (!hasText)
            return fail(missing);
    } else {
        const QJsonValue variants = object.value(QLatin1String("variants"));
        if (!variants.isArray())
            return fail(QStringLiteral("Invalid prompt file: \"variants\" must be an array."));
        const QJsonArray array = variants.toArray();
        if (array.isEmpty() && !hasText)
            return fail(missing);
        for (const QJsonValue& v : array) {
            if (!v.isObject())
                return fail(QStringLiteral("Invalid prompt file: each entry in \"variants\" must be an object."));
            const QJsonObject o = v.toObject();
            // A variant may lack "text" altogether; it just does not count towards the one
            // non-blank text that is needed.
            if (o.contains(QLatin1String("text"))) {
                const QJsonValue vt = o.value(QLatin1String("text"));
                if (!vt.isString())
                    return fail(QStringLiteral("Invalid prompt file: variant \"text\" must be a string."));
                if (!vt.toString().trimmed().isEmpty())
                    ok = true;
            }
        }
        if (!ok)
            return fail(QStringLiteral("Invalid prompt file: must include non-empty \"text\" or at least one "
                                       "variant with non-empty \"text\"."));
    }
    // Cleared on success, so a message left from an earlier call cannot be taken for this one's.
    if (error)
        *error = QString();
    return true;
}

// Fills the snippet field by field. filePath must be set beforehand, since the seed is derived
// from it. Pass a fresh snippet: absent fields keep what it held, and variants are appended to its
// list. After a false return it may be partly filled.
bool SnippetCollection::deserializeSnippetFromJsonObject(const QJsonDocument& doc, Snippet& snippet, QString& version)
{
    if (!doc.isObject()) {
        qWarning() << "JSON document is not an object";
        return false;
    }
    QJsonObject obj = doc.object();
    // The prompt may sit inside a "data" object, as in {"data":{"text":"cat"}}. The envelope is
    // opened only when the top level is no valid prompt and its content is; from then on the outer
    // fields, a version included, are ignored. If neither is valid, the top level is kept and the
    // checks below decide, which are more lenient about field types.
    if (!validatePromptContent(obj, nullptr)) {
        const QJsonValue data = obj.value(QLatin1String("data"));
        if (data.isObject() && validatePromptContent(data.toObject(), nullptr))
            obj = data.toObject();
    }

    // "formatVersion" wins over the "version" key by being present: with a wrong type it is warned
    // about and "version" is not tried, so the caller's initial value stays.
    if (obj.contains(QLatin1String("formatVersion"))) {
        const QJsonValue v = obj.value(QLatin1String("formatVersion"));
        if (v.isString())
            version = v.toString();
        else
            qWarning() << "Invalid 'formatVersion' field type in JSON";
    } else if (obj.contains(QLatin1String("version"))) {
        const QJsonValue v = obj.value(QLatin1String("version"));
        if (v.isString())
            version = v.toString();
        else
            qWarning() << "Invalid 'version' field type in JSON";
    }

    if (obj.contains(QLatin1String("text"))) {
        const QJsonValue v = obj.value(QLatin1String("text"));
        // A wrong type here rejects the file, whereas the other fields are skipped and the prompt
        // still loads.
        if (!v.isString()) {
            qWarning() << "Invalid 'text' field type in JSON";
            return false;
        }
        snippet.text = v.toString();
    }
    if (obj.contains(QLatin1String("name"))) {
        const QJsonValue v = obj.value(QLatin1String("name"));
        if (v.isString())
            snippet.name = v.toString();
        else
            qWarning() << "Invalid 'name' field type in JSON";
    }
    snippet.seed = seedFromFilePath(snippet.filePath);
    // Marks a prompt without a usable id, which ensureSnippetUuid recognises on the next write.
    snippet.uuid = Snippet::UUID_NONE;
    if (obj.contains(QLatin1String("uuid"))) {
        const QJsonValue v = obj.value(QLatin1String("uuid"));
        if (v.isString())
            snippet.uuid = v.toString();
        else
            qWarning() << "Invalid 'uuid' field type in JSON";
    }
    if (obj.contains(QLatin1String("datetime"))) {
        const QJsonValue v = obj.value(QLatin1String("datetime"));
        if (v.isString()) {
            const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
            // A bad date leaves the value as it was; deserializeSnippetFile resets it to an
            // invalid one beforehand, and the writer then omits it.
            if (dt.isValid())
                snippet.datetime = dt;
            else
                qWarning() << "Invalid datetime format in JSON";
        } else {
            qWarning() << "Invalid 'datetime' field type in JSON";
        }
    }
    if (obj.contains(QLatin1String("category"))) {
        const QJsonValue v = obj.value(QLatin1String("category"));
        if (v.isString())
            snippet.category = v.toString();
        else
            qWarning() << "Invalid 'category' field type in JSON";
    }
    if (obj.value(QLatin1String("titleDescription")).isString())
        snippet.titleDescription = obj.value(QLatin1String("titleDescription")).toString();
    if (obj.value(QLatin1String("titlePicture")).isString())
        snippet.titlePicture = obj.value(QLatin1String("titlePicture")).toString();

    if (obj.contains(QLatin1String("variants"))) {
        const QJsonValue v = obj.value(QLatin1String("variants"));
        if (v.isArray()) {
            // Entries that are not objects are skipped, so later variants move up. Fields missing
            // or of the wrong type keep the defaults of SnippetVariant.
            for (const QJsonValue& e : v.toArray()) {
                if (!e.isObject())
                    continue;
                const QJsonObject o = e.toObject();
                SnippetVariant sv;
                if (o.value(QLatin1String("label")).isString())
                    sv.label = o.value(QLatin1String("label")).toString();
                if (o.value(QLatin1String("text")).isString())
                    sv.text = o.value(QLatin1String("text")).toString();
                if (o.value(QLatin1String("enabled")).isBool())
                    sv.enabled = o.value(QLatin1String("enabled")).toBool();
                if (o.value(QLatin1String("aiModelId")).isString())
                    sv.aiModelId = o.value(QLatin1String("aiModelId")).toString();
                if (o.value(QLatin1String("aiModelName")).isString())
                    sv.aiModelName = o.value(QLatin1String("aiModelName")).toString();
                if (o.contains(QLatin1String("aspectRatioW")) && o.contains(QLatin1String("aspectRatioH"))) {
                    // toInt gives 0 for text, fractions and other values that are not whole
                    // numbers, so "16" with 9 fails the test below and the pair is dropped.
                    const int w = o.value(QLatin1String("aspectRatioW")).toInt();
                    const int h = o.value(QLatin1String("aspectRatioH")).toInt();
                    if (w > 0 && h > 0) {
                        sv.aspectRatioW = w;
                        sv.aspectRatioH = h;
                    }
                }
                snippet.variants.append(sv);
            }
        } else {
            qWarning() << "Invalid 'variants' field type in JSON";
        }
    }

    // A successful load leaves at least one variant. A file with only text gets a single variant
    // "A" holding that text; one with neither is refused.
    if (snippet.variants.isEmpty()) {
        if (snippet.text.trimmed().isEmpty()) {
            qWarning() << "Missing 'text' and 'variants' in JSON";
            return false;
        }
        SnippetVariant a;
        a.label = QStringLiteral("A");
        a.text = snippet.text;
        snippet.variants.append(a);
        return true;
    }
    // The main text is filled from the first variant when blank: variants "cat" and "dog" give the
    // text "cat".
    if (snippet.text.trimmed().isEmpty())
        snippet.text = snippet.variants.first().text;
    return true;
}

// Shared by both file kinds; they differ in how the bytes are fetched and in the wording of
// warnings. The zip flag comes from the caller and is not checked against the content here.
bool SnippetCollection::deserializeSnippetFile(const QString& path, Snippet& snippet, QString& version, bool zip)
{
    if (!QFileInfo::exists(path)) {
        qWarning() << (zip ? "Zip file does not exist:" : "JSON file does not exist:") << path;
        return false;
    }
    // Set before parsing, because deserializeSnippetFromJsonObject computes the seed from it.
    snippet.filePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    snippet.datetime = QDateTime();
    version = QStringLiteral("");
    QByteArray bytes;
    QString reason;
    if (zip) {
        bytes = readPromptJsonFromZip(path, &reason);
        if (bytes.isEmpty()) {
            qWarning() << "Failed to read JSON from zip:" << path << reason;
            return false;
        }
    } else if (!readRegularFile(path, prompt_zip::maxEntryBytes(), &bytes, &reason)) {
        qWarning() << "Failed to open JSON file:" << path << reason;
        return false;
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    // An array such as [1] parses without an error, so being an object is tested separately.
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().nospace() << (zip ? "Failed to parse JSON from zip (error: " : "Failed to parse JSON file (error: ")
                             << perr.errorString() << ") in: " << path;
        return false;
    }
    return deserializeSnippetFromJsonObject(doc, snippet, version);
}

bool SnippetCollection::deserializeSnippetFromJsonFile(const QString& path, Snippet& snippet, QString& version)
{
    return deserializeSnippetFile(path, snippet, version, false);
}

bool SnippetCollection::deserializeSnippetFromZipFile(const QString& path, Snippet& snippet, QString& version)
{
    return deserializeSnippetFile(path, snippet, version, true);
}

bool SnippetCollection::loadSnippetFromFile(const QString& path, Snippet& snippet, QString& version)
{
    // The suffix alone picks the reader, in either case: "CAT.ZIP" is read as an archive, any
    // other name as plain JSON.
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return deserializeSnippetFromZipFile(path, snippet, version);
    return deserializeSnippetFromJsonFile(path, snippet, version);
}

QString peekCategoryFromJsonBytes(const QByteArray& bytes)
{
    PromptCategoryScan scan;
    scan.feed(bytes.constData(), bytes.size());
    // When the scan is certain, the answer comes without building a JSON document, which matters
    // for files full of base64 pictures.
    switch (scan.finish()) {
    case PromptCategoryScan::Result::Found:
        return scan.category();
    case PromptCategoryScan::Result::Absent:
        return {};
    default:
        break;
    }
    // Unsure: the parsed file decides, the top level first, then a "data" envelope.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // A top-level category that is not a string falls through to the one in "data", but an empty
    // string there ends the search. Bytes that do not parse give an empty object and so a null
    // result.
    for (const QJsonValue& c : {root.value(QLatin1String("category")),
                                root.value(QLatin1String("data")).toObject().value(QLatin1String("category"))})
        if (c.isString())
            return c.toString();
    return {};
}

} // namespace tl
