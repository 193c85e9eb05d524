// Prompt files: the JSON reader and the quick category scan, zip prompts
// read and edited in place, and a folder's index file.
#include "fuzz_targets.h"

#include "prompt_category_scan.h"
#include "prompt_zip.h"
#include "snippet_collection.h"
#include "snippet_index.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace vireo_fuzz {

namespace {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// One scratch folder per process, emptied before each input.
QString scratch()
{
    static QTemporaryDir dir;
    QDir d(dir.path());
    for (const QString& name : d.entryList(QDir::Files | QDir::Hidden))
        d.remove(name);
    return dir.path();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

std::string prompt_json(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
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
    const QByteArray bytes = bytesOf(data, size);
    const QString folder = scratch();
    const QString path = folder + QStringLiteral("/prompt.zip");
    if (!writeFile(path, bytes))
        return {};
    QString error;
    tl::prompt_zip::readPromptEntry(path, QStringLiteral("prompt.json"), &error);
    const QByteArray content = R"({"text":"replaced"})";
    const QByteArray rebuilt = tl::prompt_zip::replacePromptEntry(bytes, QStringLiteral("prompt.json"), content, &error);
    if (!rebuilt.isEmpty()) {
        const QString again = folder + QStringLiteral("/again.zip");
        if (writeFile(again, rebuilt)
            && tl::prompt_zip::readPromptEntry(again, QStringLiteral("prompt.json"), &error) != content)
            return "replaced entry does not read back: " + error.toStdString();
    }
    tl::SnippetCollection collection;
    tl::Snippet snippet;
    QString version;
    collection.loadSnippetFromFile(path, snippet, version);
    if (tl::SnippetCollection::updateCardTextFields(path, QStringLiteral("Edited"), QStringLiteral("desc"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(tl::SnippetCollection::readPromptJsonFromZip(path));
        const QJsonObject root = doc.object();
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
    if (!writeFile(folder + QLatin1Char('/') + tl::kSnippetIndexFileName, bytesOf(data, size)))
        return {};
    writeFile(folder + QStringLiteral("/a"), "{}");
    tl::SnippetIndex index;
    if (!index.loadFromDirectory(folder))
        return {};
    for (const tl::SnippetIndexEntry& e : index.entries()) {
        index.entryMatchesFile(e, folder);
        tl::SnippetIndexEntry unchanged;
        index.unchangedEntryForFile(folder, e.relativePath, &unchanged);
    }
    index.saveToDirectory(folder);
    return {};
}

} // namespace vireo_fuzz
