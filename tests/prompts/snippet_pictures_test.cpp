/*
 * Checks how pictures travel between prompt files and tl::SnippetCollection, and how a category is
 * read from raw JSON bytes. The picture tests write JSON or ZIP prompts into a temporary folder,
 * derive a seed from the path and read the pictures back through several entry points that have to
 * agree. The picture cache is a static member looked up by seed, so it outlives a single
 * collection and the caching test removes its entries by hand. The last test passes bytes straight
 * to peekCategoryFromJsonBytes and needs no files.
 */
#include "prompt_test_util.h"
#include "snippet_collection.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace snippet_pictures_test {
using namespace prompt_test;

// The array mixes full objects, a bare string, an object without image data, a repeated ref and a
// number, so one call shows which entries survive and what stands in for missing or mistyped
// members.
TEST(PromptPictures, ReadFromImagesArray)
{
    const QJsonObject o = QJsonDocument::fromJson(R"({"images":[
        {"ref":"ref1","base64image":"Zm9rZQ==","variants":[{"active":false},{"rectCrop":{"x":0.1,"y":0.2,"width":0.3}},
                                                           "skip",{"rectCrop":{"x":0.1,"y":0.2,"width":0.3,"height":0.4}}]},
        "c3RyaW5n",
        {"ref":"ref9","slotNumber":"x"},
        {"ref":"dup","base64image":"first"},
        {"ref":"dup","base64image":"second","slotNumber":7.5,"active":false},
        12]})").object();
    const tl::SnippetPictures p = tl::SnippetCollection::extractPicturesFromJsonObject(o);
    // The keys come out sorted, not in array order. "ref9" is dropped for want of a base64image,
    // the bare 12 is neither object nor string, and the bare string at index 1 is keyed by its
    // position as "ref2".
    EXPECT_EQ(p.keys(), (QStringList{"dup", "ref1", "ref2"}));
    EXPECT_EQ(p["ref1"].base64image, "Zm9rZQ==");
    EXPECT_EQ(p["ref1"].slotNumber, 1); // not a number: its position
    // Four entries were given; the string "skip" is no object and is dropped, so the crops that
    // follow it move up by one.
    ASSERT_EQ(p["ref1"].variants.size(), 3);
    EXPECT_FALSE(p["ref1"].variants[0].active);
    // This crop has no "height", so the full picture (0, 0, 1, 1) is taken instead of a partly
    // filled rectangle.
    EXPECT_EQ(p["ref1"].variants[1].rectCrop, QRectF(0, 0, 1, 1));
    EXPECT_EQ(p["ref1"].variants[2].rectCrop, QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(p["ref2"].base64image, "c3RyaW5n");
    EXPECT_EQ(p["ref2"].slotNumber, 2);
    // For a repeated ref the later entry wins as a whole, with its own slot and active flag.
    EXPECT_EQ(p["dup"].base64image, "second");
    // 7.5 is a number, so the position (5) does not step in as it did for "x"; it is no whole
    // number, so it reads as 0.
    EXPECT_EQ(p["dup"].slotNumber, 0);
    EXPECT_FALSE(p["dup"].active);
    EXPECT_TRUE(tl::SnippetCollection::extractPicturesFromJsonObject(
                    QJsonDocument::fromJson(R"({"data":{"images":["QQ=="]},"text":"x"})").object())
                    .isEmpty());
}

TEST(PromptPictures, CacheOnlyForCachingPrompts)
{
    QTemporaryDir dir;
    tl::SnippetCollection c;
    tl::Snippet s = examplePrompt();
    const QString upper = dir.filePath("pic.ZIP");
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToZip(s, examplePictures(), upper));
    // The serializer only wrote the file; path, seed and options are set here so that the lookups
    // below can find it and may cache it.
    s.filePath = upper;
    s.seed = tl::SnippetCollection::seedFromFilePath(upper);
    s.options = tl::SnippetOptionCachePictures;
    // Both lookups read the suffix as the prompt loader does, without regard to case.
    EXPECT_EQ(c.fetchReferencePicturesForSnippet(s).size(), 2);
    // Without this the entry left by the lookup above could answer the next one, and the file
    // would not have to be read again.
    tl::SnippetCollection::s_cachedPictures.remove(s.seed);
    EXPECT_EQ(tl::SnippetCollection::referencePicturesFromPromptFile(upper).size(), 2);

    const QString json = dir.filePath("pic.json");
    tl::Snippet j = examplePrompt();
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(j, examplePictures(), json));
    j.filePath = json;
    j.seed = tl::SnippetCollection::seedFromFilePath(json);
    EXPECT_EQ(tl::SnippetCollection::readReferencePicturesOfSnippet(j).size(), 2);
    // The option is not set on j yet, so neither of the two reads may leave an entry behind.
    EXPECT_FALSE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    EXPECT_EQ(c.fetchReferencePicturesForSnippet(j).size(), 2);
    EXPECT_FALSE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    j.options = tl::SnippetOptionCachePictures;
    EXPECT_EQ(c.fetchReferencePicturesForSnippet(j).size(), 2);
    EXPECT_TRUE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    // The cache is static and would carry this entry into later tests of the same process.
    tl::SnippetCollection::s_cachedPictures.remove(j.seed);
    EXPECT_TRUE(c.fetchReferencePicturesForSnippet(QStringLiteral("unknown")).isEmpty());
}

// Pictures are read from wherever the prompt loader reads the prompt, and a
// file that cannot be read is told apart from one without pictures.
TEST(PromptPictures, ReadByTheLoaderRules)
{
    QTemporaryDir dir;
    tl::SnippetCollection writer;
    tl::Snippet zipped = examplePrompt();
    ASSERT_TRUE(writer.serializeSnippetWithRefPicturesToZip(zipped, examplePictures(), dir.filePath("Pic.ZIP")));
    // One prompt file with the outcome expected of both readers: whether it could be read, and how
    // many pictures it gave. The two differ for plain.json (readable, 0) and broken.json
    // (unreadable, 0).
    struct Case {
        const char* file;
        QByteArray bytes; // empty: written above, or missing
        bool readable;
        int pictures;
    };
    // In envelope.json both levels hold images; the two under "data" count and the single one
    // beside it is ignored, hence 2 and neither 1 nor 3.
    const Case cases[] = {
        {"Cat.JSON", R"({"text":"a cat","images":[{"ref":"ref1","base64image":"QQ=="}]})", true, 1},
        {"Pic.ZIP", "", true, 2},
        {"envelope.json", R"({"data":{"text":"a cat","images":["QQ==","Qg=="]},"images":["Qw=="]})", true, 2},
        {"plain.json", R"({"text":"no pictures"})", true, 0},
        {"broken.json", R"({"text":"cut off","images":[)", false, 0},
        {"missing.json", "", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = dir.filePath(k.file);
        if (!k.bytes.isEmpty()) {
            ASSERT_TRUE(writeBytes(path, k.bytes));
        }
        tl::SnippetPictures pictures;
        EXPECT_EQ(tl::SnippetCollection::readPicturesOfPromptFile(path, &pictures), k.readable);
        EXPECT_EQ(pictures.size(), k.pictures);
        tl::Snippet s;
        s.filePath = path;
        s.seed = tl::SnippetCollection::seedFromFilePath(path);
        // Starts as the opposite of the expected value, so the check below fails if the call
        // leaves the flag untouched.
        bool readable = !k.readable;
        EXPECT_EQ(tl::SnippetCollection::readReferencePicturesOfSnippet(s, &readable).size(), k.pictures);
        EXPECT_EQ(readable, k.readable);
    }
}

// Changing the tabs rewrites the file with the pictures it holds, and never
// without pictures that could not be read.
TEST(PromptPictures, TabEditsKeepPictures)
{
    QTemporaryDir dir;
    // One prompt has an upper-case suffix and the other is wrapped in "data", so the rewrite must
    // find the pictures in both forms.
    ASSERT_TRUE(writeBytes(dir.filePath("Cat.JSON"),
                           R"({"text":"a cat","images":[{"ref":"ref1","base64image":"QQ=="}]})"));
    ASSERT_TRUE(writeBytes(dir.filePath("envelope.json"),
                           R"({"version":"1.0","data":{"text":"a dog","images":[{"ref":"ref1","base64image":"Qg=="}]}})"));
    tl::SnippetCollection c;
    c.setStoragePath(dir.path());
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full));
    ASSERT_EQ(c.size(), 2);
    tl::SnippetVariant a;
    a.label = "A";
    a.text = "edited";
    tl::SnippetVariant b = a;
    b.label = "B";
    for (const tl::Snippet& s : c.items()) {
        SCOPED_TRACE(s.filePath.toStdString());
        ASSERT_TRUE(c.updateSnippetVariants(s.seed, {a, b}));
        tl::SnippetPictures pictures;
        ASSERT_TRUE(tl::SnippetCollection::readPicturesOfPromptFile(s.filePath, &pictures));
        EXPECT_EQ(pictures.size(), 1);
        EXPECT_EQ(readObject(s.filePath).value("variants").toArray().size(), 2);
    }

    // A file the picture reader refuses since it was loaded (here: cut short
    // by another program) is left as it was.
    const QString path = c.items().first().filePath;
    // The closing brace of the outer object is missing, so the text does not parse although its
    // picture entry looks complete.
    const QByteArray cut = R"({"text":"a cat","images":[{"ref":"ref1","base64image":"QQ=="}])";
    ASSERT_TRUE(writeBytes(path, cut));
    EXPECT_FALSE(c.updateSnippetVariants(c.items().first().seed, {a}));
    EXPECT_EQ(readBytes(path), cut);
}

TEST(PromptCategoryPeek, ScansRawBytes)
{
    // The bytes are a QByteArray and not a C string because one case holds a NUL; its length of 34
    // is given explicitly, or the bytes would end at the NUL.
    struct Case {
        QByteArray bytes;
        const char* category; // null: none
    };
    const Case cases[] = {
        {R"({"category": "Cats", "text": "x"})", "Cats"},
        {"{\"category\":\n\t \"Faces: close-up\"}", "Faces: close-up"},
        // Every escape is undone as JSON defines it: an escaped backslash before n stays a backslash.
        {R"({"category":"say \"hi\"\\n"})", "say \"hi\"\\n"},
        {R"({"category":"Caf\u00e9 \u2615"})", "Caf\u00e9 \u2615"},
        {R"({"category":"ends\\", "text":"x"})", "ends\\"},
        {R"({"name":"category", "variants":[{"category":"Inner"}], "category":"Outer"})", "Outer"},
        {R"({"variants":[{"category":"Inner"}], "text":"category"})", nullptr},
        {R"({"c\u0061tegory":"Escaped key"})", "Escaped key"},
        {QByteArray("{\"category\0x\":\"Not it\",\"text\":\"t\"}", 34), nullptr},
        {R"({"category":"a\nb\tc"})", "a\nb\tc"},
        {R"({"data":{"category":"Inner"}})", "Inner"},
        {R"({"category": 5})", nullptr},
        {R"({"category": "unterminated)", nullptr},
        {R"({"text":"no key"})", nullptr},
        {R"({"category")", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes.constData());
        const QString got = tl::peekCategoryFromJsonBytes(k.bytes);
        // "No category" must be a null string; an empty but non-null result fails here.
        if (k.category)
            EXPECT_EQ(got, QString::fromUtf8(k.category));
        else
            EXPECT_TRUE(got.isNull());
    }
}

} // namespace snippet_pictures_test
