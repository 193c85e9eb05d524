// Prompt files: the JSON reader and the quick category scan, zip prompts
// read and edited in place, a folder's index file, system prompt files and
// the Quick Start folder's record of shipped copies.
#include "fuzz_targets.h"
#include "target_support.h"

#include "prompt_category_scan.h"
#include "prompt_zip.h"
#include "quick_start_import.h"
#include "snippet_collection.h"
#include "snippet_index.h"
#include "system_prompt_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vireo_fuzz {

// Runs the validator, the full reader and the quick scan over the same bytes. The validator's
// verdict is not used, so there only a crash or a sanitizer can report something; the scan alone
// is compared, against Qt's parser.
std::string prompt_json(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytes_of(data, size);
    QString error, category;
    tl::SnippetCollection::validatePromptJson(bytes, &error, &category);
    tl::SnippetCollection collection;
    tl::Snippet snippet;
    QString version;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    if (perr.error == QJsonParseError::NoError)
        collection.deserializeSnippetFromJsonObject(doc, snippet, version);

    // The quick scan agrees with the parsed top level; a member given twice
    // is the one case where the two may pick differently.
    tl::PromptCategoryScan scan;
    scan.feed(bytes.constData(), bytes.size());
    if (scan.finish() == tl::PromptCategoryScan::Result::Found && doc.isObject() && bytes.count("category") < 2
        && !bytes.contains("\\u")) {
        const QJsonValue parsed = doc.object().value(QLatin1String("category"));
        if (!parsed.isString() || parsed.toString() != scan.category())
            return "quick scan found \"" + scan.category().toStdString() + "\", the parser \""
                   + parsed.toString().toStdString() + "\"";
    }
    tl::peekCategoryFromJsonBytes(bytes);
    return {};
}

std::string prompt_zip(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytes_of(data, size);
    const QString folder = scratch();
    const QString path = folder + QStringLiteral("/prompt.zip");
    if (!write_file(path, bytes))
        return {};
    QString error;
    tl::prompt_zip::readPromptEntry(path, QStringLiteral("prompt.json"), &error);
    const QByteArray content = R"({"text":"replaced"})";
    const QByteArray rebuilt = tl::prompt_zip::replacePromptEntry(bytes, QStringLiteral("prompt.json"), content, &error);
    // An empty result means the archive was refused, which is fine for arbitrary bytes. A rebuilt
    // one must give back the new content byte for byte.
    if (!rebuilt.isEmpty()) {
        const QString again = folder + QStringLiteral("/again.zip");
        if (write_file(again, rebuilt)
            && tl::prompt_zip::readPromptEntry(again, QStringLiteral("prompt.json"), &error) != content)
            return "replaced entry does not read back: " + error.toStdString();
    }
    tl::SnippetCollection collection;
    tl::Snippet snippet;
    QString version;
    collection.loadSnippetFromFile(path, snippet, version);
    // This edits the first file, which still holds the input, since the rebuilt archive went to
    // another name. A refused edit is accepted; one reported as done must show up when the prompt
    // is read again.
    if (tl::SnippetCollection::updateCardTextFields(path, QStringLiteral("Edited"), QStringLiteral("desc"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(tl::SnippetCollection::readPromptJsonFromZip(path));
        const QJsonObject root = doc.object();
        // A root with "data" and no "text" is taken as a card whose fields sit one level down, so
        // {"data":{"name":"Edited"}} passes through the inner object. The name is accepted at
        // either level, and the check fails only when both lack it.
        const QJsonObject edited = root.contains(QLatin1String("data")) && !root.contains(QLatin1String("text"))
                                       ? root.value(QLatin1String("data")).toObject()
                                       : root;
        if (edited.value(QLatin1String("name")).toString() != QLatin1String("Edited")
            && root.value(QLatin1String("name")).toString() != QLatin1String("Edited"))
            return "an edit reported as done is not in the archive";
    }
    return {};
}

std::string prompt_index(const std::uint8_t* data, std::size_t size)
{
    const QString folder = scratch();
    if (!write_file(folder + QLatin1Char('/') + tl::kSnippetIndexFileName, bytes_of(data, size)))
        return {};
    // Gives an index entry whose path is "a" a real file to be compared with; other paths mostly
    // exercise the lookup of a file that is not there.
    write_file(folder + QStringLiteral("/a"), "{}");
    tl::SnippetIndex index;
    if (!index.loadFromDirectory(folder))
        return {};
    for (const tl::SnippetIndexEntry& e : index.entries()) {
        // The answers are dropped on purpose of the check: with arbitrary entries either one is
        // right, and the calls matter for the paths and values they have to cope with.
        index.entryMatchesFile(e, folder);
        tl::SnippetIndexEntry unchanged;
        index.unchangedEntryForFile(folder, e.relativePath, &unchanged);
    }
    index.saveToDirectory(folder);
    return {};
}

std::string system_prompt(const std::uint8_t* data, std::size_t size)
{
    const QString folder = scratch() + QStringLiteral("/system");
    QDir().mkpath(folder);
    if (!write_file(folder + QStringLiteral("/prompt.json"), bytes_of(data, size)))
        return {};
    tl::SystemPromptFileStore store;
    store.setStoragePath(folder);
    // The folder exists, so loading must succeed even when the one file in it is malformed; such a
    // file may give no records, and then the loop has nothing to check.
    if (!store.load())
        return "a store that cannot load its own folder";
    for (const tl::SystemPromptRecord& record : store.items()) {
        // The file follows the record's name and stays in the folder.
        const QString path = store.filePathForId(record.id);
        // The parent folder is compared exactly, so a record name that leads to a subfolder fails
        // just like one that climbs out with "..".
        if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath() || !QFileInfo::exists(path))
            return "a record's file left the folder: " + path.toStdString();
        tl::SystemPromptRecord again;
        if (!tl::SystemPromptFileStore::deserializeFromFile(path, again) || again.id != record.id
            || again.name != record.name || again.text != record.text)
            return "a record's file reads back different";
        // The edit is made on a copy and changes only the text, so the id still finds the record
        // afterwards.
        tl::SystemPromptRecord edited = record;
        edited.text += QStringLiteral(" edited");
        if (!store.upsert(edited) || store.itemById(record.id).text != edited.text)
            return "an edit of a read record was not kept";
    }
    return {};
}

std::string quick_start_manifest(const std::uint8_t* data, std::size_t size)
{
    const QString root = scratch();
    const QString shipped = root + QStringLiteral("/shipped"), user = root + QStringLiteral("/quickstart");
    QDir().mkpath(shipped + QStringLiteral("/Portraits"));
    QDir().mkpath(user + QStringLiteral("/Portraits"));
    // The four files set up different cases for the merge: a.json is in both folders with one uuid
    // but different text, b.json is only in the shipped folder and has no uuid, and old.json is
    // only in the user's folder.
    const QByteArray card = R"({"formatVersion":"2.8","name":"Card","text":"shipped","images":[],)"
                            R"("uuid":"11111111-0000-4000-8000-000000000001"})";
    const QByteArray edited = R"({"formatVersion":"2.8","name":"Card","text":"edited","images":[],)"
                              R"("uuid":"11111111-0000-4000-8000-000000000001"})";
    write_file(shipped + QStringLiteral("/Portraits/a.json"), card);
    write_file(shipped + QStringLiteral("/Portraits/b.json"), R"({"name":"Plain","text":"shipped"})");
    write_file(user + QStringLiteral("/Portraits/a.json"), edited);
    write_file(user + QStringLiteral("/Portraits/old.json"), R"({"name":"Old","text":"old"})");
    const QString manifest = user + QLatin1Char('/') + tl::kQuickStartShippedManifestFileName;
    write_file(manifest, bytes_of(data, size));
    tl::QuickStartExtractStats stats;
    // The manifest holds the fuzzed bytes, and no content of it may stop the merge. Afterwards
    // a.json and b.json must exist; which text a.json ends up with is not checked, nor is what
    // became of old.json.
    if (!tl::extractQuickStartPromptsFromDirectory(shipped, user, &stats))
        return "the merge stopped part-way";
    if (!QFileInfo::exists(user + QStringLiteral("/Portraits/a.json"))
        || !QFileInfo::exists(user + QStringLiteral("/Portraits/b.json")))
        return "a shipped prompt is missing after the merge";
    // A record the merge rewrote is one it reads again.
    QFile file(manifest);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray written = file.readAll();
        // A record left as it was passes even when it is garbage. One that differs from the input
        // was written by the merge and needs a "files" object: {"files":{}} passes, {"files":[]}
        // does not.
        if (written != bytes_of(data, size) && !QJsonDocument::fromJson(written).object().value("files").isObject())
            return "the merge wrote a record it cannot read";
    }
    return {};
}

} // namespace vireo_fuzz
