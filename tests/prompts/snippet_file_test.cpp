/*
 * Checks the prompt file format from both sides: what serializing writes to JSON and zip, and what
 * loading accepts. Round trips start from the shared example prompt and pictures and compare the
 * result field by field; other tests write raw bytes or build archives by hand to reach forms the
 * writer does not produce. Saving can change its input, since it fills in a missing uuid and takes
 * over the pictures. Loading returns the prompt and its format version, while reference pictures
 * are fetched by a separate call. Zip listings need the unzip program.
 */
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "snippet_collection.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace snippet_file_test {
using namespace prompt_test;

void expectSamePrompt(const tl::Snippet& a, const tl::Snippet& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.uuid, b.uuid);
    EXPECT_EQ(a.datetime, b.datetime);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.titleDescription, b.titleDescription);
    EXPECT_EQ(a.titlePicture, b.titlePicture);
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper; the calling test runs on.
    ASSERT_EQ(a.variants.size(), b.variants.size());
    for (int i = 0; i < a.variants.size(); ++i) {
        EXPECT_EQ(a.variants[i].label, b.variants[i].label);
        EXPECT_EQ(a.variants[i].text, b.variants[i].text);
        EXPECT_EQ(a.variants[i].enabled, b.variants[i].enabled);
        EXPECT_EQ(a.variants[i].aiModelId, b.variants[i].aiModelId);
        EXPECT_EQ(a.variants[i].aiModelName, b.variants[i].aiModelName);
        EXPECT_EQ(a.variants[i].aspectRatioW, b.variants[i].aspectRatioW);
        EXPECT_EQ(a.variants[i].aspectRatioH, b.variants[i].aspectRatioH);
    }
}

void expectExamplePictures(const tl::SnippetPictures& got)
{
    ASSERT_EQ(got.keys(), (QStringList{"ref1", "ref2"}));
    const tl::SnippetPicture& p1 = got["ref1"];
    EXPECT_EQ(p1.base64image, "Zm9rZQ==");
    EXPECT_EQ(p1.slotNumber, 1);
    EXPECT_TRUE(p1.active);
    EXPECT_EQ(p1.originalFileName, "cat.jpg");
    ASSERT_EQ(p1.variants.size(), 2);
    EXPECT_TRUE(p1.variants[0].active);
    EXPECT_EQ(p1.variants[0].rectCrop, QRectF(0, 0, 1, 1));
    EXPECT_FALSE(p1.variants[1].active);
    // The crop is stored in fractions, x, y, width, height: this one spans 0.25 to 0.75 across and
    // the full height.
    EXPECT_EQ(p1.variants[1].rectCrop, QRectF(0.25, 0, 0.5, 1));
    EXPECT_FALSE(got["ref2"].active);
    EXPECT_EQ(got["ref2"].slotNumber, 2);
    EXPECT_TRUE(got["ref2"].variants.isEmpty());
}

TEST(PromptRecords, Defaults)
{
    tl::Snippet s;
    // "0" stands for "no uuid yet" and is replaced when the prompt is saved.
    EXPECT_EQ(s.uuid, "0");
    EXPECT_EQ(tl::Snippet::UUID_NONE, "0");
    // The date starts invalid, which is how an unset date is told from a real one.
    EXPECT_FALSE(s.datetime.isValid());
    EXPECT_EQ(s.options, 0);
    EXPECT_TRUE(s.variants.isEmpty());
    tl::SnippetVariant v;
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.aspectRatioW, 0);
    EXPECT_EQ(v.aspectRatioH, 0);
    tl::SnippetPicture p;
    EXPECT_EQ(p.slotNumber, -1);
    EXPECT_TRUE(p.active);
    tl::SnippetPictureVariant pv;
    EXPECT_TRUE(pv.active);
    EXPECT_EQ(pv.rectCrop, QRectF(0, 0, 1, 1));
}

TEST(PromptFile, JsonAndZipRoundTrip)
{
    QTemporaryDir dir;
    for (const char* name : {"cat.json", "cat.zip"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        tl::SnippetCollection c;
        // Prompt and pictures are made anew for each format, because saving takes the pictures by
        // move and may write to the prompt.
        tl::Snippet written = examplePrompt();
        tl::SnippetPictures pictures = examplePictures();
        const bool zip = QString(name).endsWith(".zip");
        ASSERT_TRUE(zip ? c.serializeSnippetWithRefPicturesToZip(written, std::move(pictures), path)
                        : c.serializeSnippetWithRefPicturesToJson(written, std::move(pictures), path));
        EXPECT_EQ(written.uuid.size(), 36);

        tl::Snippet read;
        QString version;
        ASSERT_TRUE(c.loadSnippetFromFile(path, read, version));
        EXPECT_EQ(version, "2.8");
        // This compares with the prompt as it stands after saving, so a uuid assigned by the save
        // has to come back from the file too.
        expectSamePrompt(written, read);
        EXPECT_EQ(read.filePath, QDir::cleanPath(path));
        // Path and seed are not file content; they are set from the place the file was loaded
        // from.
        EXPECT_EQ(read.seed, tl::SnippetCollection::seedFromFilePath(path));
        expectExamplePictures(tl::SnippetCollection::referencePicturesFromPromptFile(path));
    }
    // Listed by an outside reader: exactly one entry, named after the file.
    QProcess unzip;
    // The -Z1 option prints bare entry names, one per line, so the output can be compared as a
    // list.
    unzip.start("unzip", {"-Z1", dir.filePath("cat.zip")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), QStringList{"cat.json"});
    QProcess list;
    list.start("unzip", {"-l", dir.filePath("cat.zip")});
    ASSERT_TRUE(list.waitForFinished(30000));
    // The last line of the listing gives the total. The blank required before "1 file" keeps a
    // count such as "11 files" from matching.
    EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(QRegularExpression("\\n\\s*\\d+\\s+1 file")));
}

TEST(PromptFile, WrittenKeysFollowContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    tl::SnippetCollection c;
    tl::Snippet s;
    s.text = "plain";
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, {}, path));
    QJsonObject o = readObject(path);
    EXPECT_EQ(o.value("formatVersion").toString(), "2.8");
    // "images" is written even when empty, whereas the optional keys below are left out when they
    // have no value.
    EXPECT_TRUE(o.value("images").isArray());
    EXPECT_TRUE(o.value("images").toArray().isEmpty());
    for (const char* key : {"variants", "datetime", "category", "titleDescription", "titlePicture"})
        EXPECT_FALSE(o.contains(key)) << key;
    // The indented form with keys in ascending order puts "category" first.
    s.category = "Cats";
    tl::SnippetVariant v;
    v.label = "A";
    v.aspectRatioW = 16; // 16:0 is no ratio
    s.variants = {v};
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, {}, path));
    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.startsWith("{\n    \"category\": \"Cats\",\n"));
    const QJsonObject variant = readObject(path).value("variants").toArray().first().toObject();
    // The ratio is written as a pair or not at all: with a height of 0 the width 16 is dropped
    // too.
    EXPECT_FALSE(variant.contains("aspectRatioW"));
    EXPECT_FALSE(variant.contains("aiModelId"));
}

TEST(PromptFile, UuidRule)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    const QRegularExpression fresh("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    // "0", an empty string and blanks alone all count as missing, and each gets a new lower-case
    // uuid without braces.
    for (const QString& given : {QString("0"), QString(), QString("   ")}) {
        tl::Snippet s;
        s.text = "t";
        s.uuid = given;
        ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, {}, dir.filePath("u.json")));
        EXPECT_TRUE(fresh.match(s.uuid).hasMatch()) << s.uuid.toStdString();
        // The new uuid goes both into the caller's prompt and into the file; if they differed, the
        // next save would change the prompt's identity.
        EXPECT_EQ(readObject(dir.filePath("u.json")).value("uuid").toString(), s.uuid);
    }
    // " 0 " is kept, spaces included: the placeholder is matched exactly, and a given id is
    // neither trimmed nor checked for uuid form.
    for (const QString& kept : {QString(" 0 "), QString("my-id")}) {
        tl::Snippet s;
        s.text = "t";
        s.uuid = kept;
        ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(s, {}, dir.filePath("u.json")));
        EXPECT_EQ(s.uuid, kept);
    }
}

TEST(PromptFile, EnvelopeAndLegacyVersion)
{
    struct Case {
        const char* json;
        bool ok;
        const char* text;
        const char* version;
        int variants;
    };
    // Text at the top level wins over "data", which is used when the outer object has neither text
    // nor filled variants. The version then comes from the inner object as well, so the third row
    // yields an empty one despite the outer "2.8". "formatVersion" beats the older "version", and
    // a number there gives an empty version with no fallback to "1.0". An empty text is filled
    // from the first variant, "v1". A file with no usable text at all is refused.
    const Case cases[] = {
        {R"({"formatVersion":"2.8","text":"flat text","data":{"text":"should be ignored"}})", true, "flat text", "2.8", 1},
        {R"({"data":{"text":"payload in data","formatVersion":"2.8"}})", true, "payload in data", "2.8", 1},
        {R"({"formatVersion":"2.8","variants":[],"data":{"text":"inner only"}})", true, "inner only", "", 1},
        {R"({"version":"2.5","text":"legacy"})", true, "legacy", "2.5", 1},
        {R"({"formatVersion":"3.0","version":"1.0","text":"new wins"})", true, "new wins", "3.0", 1},
        {R"({"formatVersion":5,"version":"1.0","text":"typed"})", true, "typed", "", 1},
        {R"({"text":"","variants":[{"label":"A","text":"v1"},{"label":"B","text":"v2","enabled":false}]})", true, "v1", "", 2},
        {R"({"text":5})", false, "", "", 0},
        {R"({"name":5,"text":"named"})", true, "named", "", 1},
        {R"({"formatVersion":"2.8"})", false, "", "", 0},
    };
    QTemporaryDir dir;
    tl::SnippetCollection c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        // One path is rewritten for each row, so every load has to take its content from the file
        // and not from an earlier result.
        const QString path = dir.filePath("e.json");
        ASSERT_TRUE(writeBytes(path, k.json));
        tl::Snippet s;
        QString version;
        ASSERT_EQ(c.loadSnippetFromFile(path, s, version), k.ok);
        if (!k.ok)
            continue;
        EXPECT_EQ(s.text, k.text);
        EXPECT_EQ(version, k.version);
        EXPECT_EQ(s.variants.size(), k.variants);
        // Rows without variants of their own must receive one made from the text, labelled "A" and
        // enabled.
        if (k.variants == 1 && QString(k.json).indexOf("variants\":[{") < 0) {
            EXPECT_EQ(s.variants[0].label, "A");
            EXPECT_TRUE(s.variants[0].enabled);
        }
    }
}

TEST(PromptFile, ZipEntryNames)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    tl::Snippet s;
    s.text = "dotted";
    const QString dotted = dir.filePath("Portrait.large.zip");
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToZip(s, {}, dotted));
    QProcess unzip;
    unzip.start("unzip", {"-Z1", dotted});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    // The entry is named from the part before the first dot, so "Portrait.large.zip" holds
    // "Portrait.json". The reader has to accept this shorter name, or dotted prompts could be
    // saved but not opened again.
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).trimmed(), "Portrait.json");
    EXPECT_FALSE(tl::SnippetCollection::readPromptJsonFromZip(dotted).isEmpty());

    // An entry inside a folder is found; an entry of another name is not.
    QString error;
    ASSERT_TRUE(writeBytes(dir.filePath("nested.zip"),
                           tl::prompt_zip::buildSingleEntryArchive("inner/nested.json", R"({"text":"nested"})", &error)));
    tl::Snippet nested;
    QString version;
    ASSERT_TRUE(c.loadSnippetFromFile(dir.filePath("nested.zip"), nested, version));
    EXPECT_EQ(nested.text, "nested");
    ASSERT_TRUE(writeBytes(dir.filePath("named.zip"),
                           tl::prompt_zip::buildSingleEntryArchive("other.json", R"({"text":"x"})", &error)));
    tl::Snippet other;
    // A valid prompt under a foreign name is refused, so renaming an archive from outside can make
    // it unreadable.
    EXPECT_FALSE(c.loadSnippetFromFile(dir.filePath("named.zip"), other, version));
    ASSERT_TRUE(writeBytes(dir.filePath("mac.zip"),
                           tl::prompt_zip::buildSingleEntryArchive("__MACOSX/mac.json", R"({"text":"x"})", &error)));
    // The entry name does match the archive here, so it is the __MACOSX folder, where macOS puts
    // its metadata, that rules it out.
    EXPECT_TRUE(tl::SnippetCollection::readPromptJsonFromZip(dir.filePath("mac.zip")).isEmpty());
}

} // namespace snippet_file_test
