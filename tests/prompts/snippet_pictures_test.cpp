#include "prompt_test_util.h"
#include "snippet_collection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace prompt_test;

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
    EXPECT_EQ(p.keys(), (QStringList{"dup", "ref1", "ref2"}));
    EXPECT_EQ(p["ref1"].base64image, "Zm9rZQ==");
    EXPECT_EQ(p["ref1"].slotNumber, 1); // not a number: its position
    ASSERT_EQ(p["ref1"].variants.size(), 3);
    EXPECT_FALSE(p["ref1"].variants[0].active);
    EXPECT_EQ(p["ref1"].variants[1].rectCrop, QRectF(0, 0, 1, 1));
    EXPECT_EQ(p["ref1"].variants[2].rectCrop, QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(p["ref2"].base64image, "c3RyaW5n");
    EXPECT_EQ(p["ref2"].slotNumber, 2);
    EXPECT_EQ(p["dup"].base64image, "second");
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
    s.filePath = upper;
    s.seed = tl::SnippetCollection::seedFromFilePath(upper);
    s.options = tl::SnippetOptionCachePictures;
    // The snippet lookup goes by the exact suffix, the path lookup ignores case.
    EXPECT_TRUE(c.fetchReferencePicturesForSnippet(s).isEmpty());
    EXPECT_EQ(tl::SnippetCollection::referencePicturesFromPromptFile(upper).size(), 2);

    const QString json = dir.filePath("pic.json");
    tl::Snippet j = examplePrompt();
    ASSERT_TRUE(c.serializeSnippetWithRefPicturesToJson(j, examplePictures(), json));
    j.filePath = json;
    j.seed = tl::SnippetCollection::seedFromFilePath(json);
    EXPECT_EQ(tl::SnippetCollection::readReferencePicturesOfSnippet(j).size(), 2);
    EXPECT_FALSE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    EXPECT_EQ(c.fetchReferencePicturesForSnippet(j).size(), 2);
    EXPECT_FALSE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    j.options = tl::SnippetOptionCachePictures;
    EXPECT_EQ(c.fetchReferencePicturesForSnippet(j).size(), 2);
    EXPECT_TRUE(tl::SnippetCollection::s_cachedPictures.contains(j.seed));
    tl::SnippetCollection::s_cachedPictures.remove(j.seed);
    EXPECT_TRUE(c.fetchReferencePicturesForSnippet(QStringLiteral("unknown")).isEmpty());
}

TEST(PromptCategoryPeek, ScansRawBytes)
{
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
        if (k.category)
            EXPECT_EQ(got, QString::fromUtf8(k.category));
        else
            EXPECT_TRUE(got.isNull());
    }
}
