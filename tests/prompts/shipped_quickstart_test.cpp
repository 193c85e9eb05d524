/*
 * Checks the Quick Start cards in the source tree and the path they take to the user: found beside
 * the program, copied into a data folder, then loaded as a collection. The first test reads each
 * JSON file directly and again through SnippetCollection, so the raw keys and the loader must
 * agree. The later tests use the build tree's copy and a temporary data folder, which leaves the
 * shipped folder as the source only.
 */
#include "bundle_resources.h"
#include "quick_start_import.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace shipped_quickstart_test {

const QString kShipped = QDir::cleanPath(QStringLiteral(VIREO_TEST_DIR) + "/../resources/quickstart");

// The Quick Start cards we ship: ordinary prompt files, one folder per
// category, each with a stable uuid of its own and an 800x450 card picture.
TEST(ShippedQuickStart, CardsAreCompletePromptFiles)
{
    QSet<QString> uuids;
    int count = 0;
    QDirIterator it(kShipped, {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++count;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_EQ(o.value("formatVersion").toString(), "2.8");
        // A card's category has to equal the name of the folder it lies in, so moving a file means
        // editing this key too.
        EXPECT_EQ(o.value("category").toString(), it.fileInfo().dir().dirName());
        EXPECT_FALSE(o.value("name").toString().isEmpty());
        EXPECT_FALSE(o.value("text").toString().isEmpty());
        EXPECT_EQ(o.value("variants").toArray().size(), 1);

        const QString uuid = o.value("uuid").toString();
        // 36 characters is a uuid without braces: 32 hex digits and 4 hyphens.
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_FALSE(uuids.contains(uuid));
        uuids.insert(uuid);

        const QString picture = o.value("titlePicture").toString();
        const QString prefix = "data:image/jpeg;base64,";
        ASSERT_TRUE(picture.startsWith(prefix));
        // Naming the format makes decoding fail for data that is not JPEG, even when the prefix
        // claims it is.
        const QImage card = QImage::fromData(QByteArray::fromBase64(picture.mid(prefix.size()).toLatin1()), "JPEG");
        EXPECT_EQ(card.size(), QSize(800, 450));

        tl::SnippetCollection reader;
        tl::Snippet prompt;
        QString version;
        EXPECT_TRUE(reader.loadSnippetFromFile(path, prompt, version));
        EXPECT_EQ(prompt.uuid, uuid);
    }
    // Without this floor a wrong or empty folder would pass, since the loop would check nothing.
    EXPECT_GE(count, 4);
}

TEST(ShippedQuickStart, BuildTreeCopyIsFoundBesideTheProgram)
{
    const QString appDir = QStringLiteral(VIREO_BINARY_DIR) + "/app";
    const QString found = platform::bundled_quickstart_dir(appDir);
    EXPECT_EQ(found, QDir::cleanPath(appDir + "/quickstart"));
    EXPECT_TRUE(QDir(found).exists("Portraits/window_light_portrait.json"));
}

TEST(ShippedQuickStart, MergesIntoAnEmptyDataFolderOnce)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    tl::QuickStartExtractStats first;
    ASSERT_TRUE(tl::extractQuickStartPromptsFromDirectory(kShipped, data.path() + "/quickstart", &first));
    EXPECT_GE(first.copied, 4);
    // The destination starts empty, so no examined file may be skipped.
    EXPECT_EQ(first.copied, first.examined);

    tl::QuickStartExtractStats second;
    ASSERT_TRUE(tl::extractQuickStartPromptsFromDirectory(kShipped, data.path() + "/quickstart", &second));
    EXPECT_EQ(second.copied, 0);
    // Existing files are counted and not copied again, so a repeated extraction can run over a
    // folder already filled.
    EXPECT_EQ(second.destinationExisted, first.examined);

    // The merged folder loads as the Quick Start collection, one category per folder.
    tl::SnippetMultiCollection cards;
    cards.loadFromDirectoryLayout(data.path() + "/quickstart", tl::SnippetCollectionOptionListZip,
                                  tl::SnippetLoadDepth::Full);
    // Equal counts show that each copied file became one card and none was dropped or listed
    // twice.
    EXPECT_EQ(cards.totalCount(), first.copied);
    EXPECT_TRUE(cards.keys().contains("Portraits"));
}

} // namespace shipped_quickstart_test
