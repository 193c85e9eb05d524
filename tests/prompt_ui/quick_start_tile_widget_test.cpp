#include "quick_start_card_text.h"
#include "quick_start_test_support.h"
#include "quick_start_tile_widget.h"

#include "platform_mime_data.h"
#include "svg_reader_stand_in.h"
#include "tl/files/background_picture_reader.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quick_start_tile_widget_test {

QString dataUrl(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// A prompt card of the given width, shown, as the grid makes it.
struct Card
{
    explicit Card(int width = 300, bool editor = false)
    {
        card.setJsonPath("/quickstart/Portraits/p.json");
        card.setTitle("Window light");
        card.setDescription("Soft light from one side.");
        card.setEditorActionButtonsVisible(editor);
        card.setEditingEnabled(editor);
        card.setFixedSize(width, (width - 16) * 9 / 16 + 70);
        card.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&card));
    }
    QuickStartTileWidget card;
};

QImage thumbnailOf(const QuickStartTileWidget& card)
{
    return card.thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage();
}

// Enter, then drop, as a drag does; whether the drop was taken.
bool dropOn(QuickStartTileWidget& card, QMimeData& mime)
{
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Gives the card a picture and waits for its decode, which runs away from the
// window's thread: the card shows nothing until the picture arrives.
void setPicture(QuickStartTileWidget& card, const QString& path)
{
    QSignalSpy read(card.pictureReader(), &tl::background_picture_reader::read);
    card.setImagePath(path);
    EXPECT_TRUE(thumbnailOf(card).isNull());
    if (path.isEmpty())
        return;
    EXPECT_TRUE(card.pictureReader()->busy());
    ASSERT_TRUE(read.wait(5000)) << path.toStdString();
}

TEST(QuickStartTile, ThumbnailCoversTheCardWidthAt16To9)
{
    Card c(300);
    EXPECT_EQ(c.card.thumbnailLabel()->height(), 159);

    // A 16:9 source is scaled to exactly 284 x 159 (284 * 450 / 800 rounded down).
    QImage wide(1600, 900, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    setPicture(c.card, dataUrl(wide));
    EXPECT_EQ(thumbnailOf(c.card).size(), QSize(284, 159));

    // A portrait source covers the width; the middle rows are cut out.
    QImage tall(900, 1600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    for (int y = 1600 / 3; y < 2 * 1600 / 3; ++y)
        for (int x = 0; x < 900; ++x)
            tall.setPixel(x, y, qRgb(0, 255, 0));
    QTemporaryDir dir;
    const QString file = dir.filePath("tall.png");
    ASSERT_TRUE(tall.save(file));
    setPicture(c.card, file);
    const QImage cut = thumbnailOf(c.card);
    ASSERT_EQ(cut.size(), QSize(284, 159));
    for (QPoint p : {QPoint(0, 0), QPoint(283, 0), QPoint(0, 158), QPoint(283, 158), QPoint(142, 80)})
        EXPECT_EQ(QColor(cut.pixel(p)), QColor(0, 255, 0)) << p.x() << "," << p.y();

    // Sources that do not load leave the thumbnail empty; so do headers that
    // declare a picture their bytes cannot hold, file or data.
    const QString hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    QFile png(hostile + "freeimage-png-16384-square-one-row.png");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QString png_data = "data:image/png;base64," + QString::fromLatin1(png.readAll().toBase64());
    for (const QString& bad : {QString("data:image/png;base64"), QString("data:image/png;base64,!!!!"),
                               dir.filePath("missing.png"), QString(), png_data,
                               hostile + "freeimage-jpeg-16384-square-empty-scan.jpg"}) {
        setPicture(c.card, bad);
        EXPECT_TRUE(thumbnailOf(c.card).isNull()) << bad.toStdString();
    }
}

// A prompt file may name any path as its picture: a FIFO is never opened
// (its open would wait for a writer, with the window frozen).
TEST(QuickStartTile, OnlyRegularFilesAreOpenedAsPictures)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("picture.png"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // A writer that releases a blocked reader, and notes that there was one.
    std::atomic<bool> done{false};
    std::atomic<bool> readerSeen{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerSeen = true;
                ::close(fd);
            }
            std::this_thread::yield();
        }
    });
    Card c(300);
    setPicture(c.card, QFile::decodeName(fifo));
    done = true;
    writer.join();
    EXPECT_FALSE(readerSeen);
    EXPECT_TRUE(thumbnailOf(c.card).isNull());
}

TEST(QuickStartTile, DescriptionShowsTwoLinesWithEllipsisAndTheTooltipKeepsEverything)
{
    Card c(300);
    const QString paragraph = "The light falls through a tall window and draws soft shadows across the face, the "
                              "background stays calm and dark while the eyes catch a small highlight.";
    const QString three = paragraph + "\n" + paragraph + "\n\n" + paragraph;
    c.card.setDescription(three);
    QLabel* label = c.card.descriptionLabel();
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width());
    EXPECT_EQ(label->maximumHeight(), 2 * metrics.lineSpacing());

    // The tooltip wraps every paragraph at 360 px and keeps all words and the empty line.
    const QStringList tip = label->toolTip().split('\n');
    for (const QString& line : tip)
        EXPECT_LE(metrics.horizontalAdvance(line), 360);
    EXPECT_TRUE(tip.contains(QString()));
    EXPECT_EQ(label->toolTip().simplified(), three.simplified());

    // One word wider than the label: the first line, elided; no second line.
    const QString word(200, QChar('w'));
    c.card.setDescription(word + " tail");
    EXPECT_FALSE(label->text().contains('\n'));
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(quick_start_card_text::fitTwoLines(word, metrics, 100), metrics.elidedText(word, Qt::ElideRight, 100));

    c.card.setDescription("");
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(label->toolTip().isEmpty());
    // Short texts fit as they are; line breaks become blanks.
    EXPECT_EQ(quick_start_card_text::fitTwoLines("a\r\nb", metrics, 200), "a b");
}

TEST(QuickStartTile, TextsFromPromptFilesAreShownAsTheyAreWritten)
{
    Card c;
    const QString title = "<b>Bold</b> & <img src=\"x.png\">";
    const QString description = "<i>Soft</i> light";
    c.card.setTitle(title);
    c.card.setDescription(description);
    EXPECT_EQ(quick_start_test::shownText(c.card.titleLabel()), title);
    EXPECT_EQ(quick_start_test::shownText(c.card.descriptionLabel()), description);
    // A tool tip takes markup whenever it looks like some.
    EXPECT_EQ(quick_start_test::shownText(c.card.descriptionLabel()->toolTip(), Qt::AutoText), description);

    // Ordinary texts keep their tool tip as it was.
    c.card.setDescription("Soft light from one side.");
    EXPECT_EQ(c.card.descriptionLabel()->toolTip(), "Soft light from one side.");
}

TEST(QuickStartTile, ClicksReportOnceAndOnlyWhereTheyShould)
{
    // Viewing mode: a click anywhere opens the prompt, the thumbnail included, once.
    Card c(300);
    QSignalSpy load(&c.card, &QuickStartTileWidget::loadRequested);
    QTest::mouseClick(c.card.thumbnailLabel(), Qt::LeftButton);
    EXPECT_EQ(load.count(), 1);
    QTest::mouseClick(c.card.titleLabel(), Qt::LeftButton);
    EXPECT_EQ(load.count(), 2);

    // The add card reports addRequested once and never loadRequested.
    QuickStartTileWidget add;
    add.setVisualState(QuickStartTileWidget::AddCard);
    add.setFixedSize(300, 229);
    add.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&add));
    EXPECT_EQ(add.thumbnailLabel()->text(), "+");
    QSignalSpy added(&add, &QuickStartTileWidget::addRequested);
    QSignalSpy addLoad(&add, &QuickStartTileWidget::loadRequested);
    QTest::mouseClick(add.thumbnailLabel(), Qt::LeftButton);
    EXPECT_EQ(added.count(), 1);
    QTest::mouseClick(&add, Qt::LeftButton, {}, QPoint(150, 220));
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(addLoad.count(), 0);

    // Editor mode: only the thumbnail opens; a click on the title edits it.
    Card e(300, true);
    QSignalSpy editLoad(&e.card, &QuickStartTileWidget::loadRequested);
    QTest::mouseClick(e.card.titleLabel(), Qt::LeftButton);
    EXPECT_EQ(editLoad.count(), 0);
    EXPECT_EQ(e.card.inlineField(), QuickStartTileWidget::TitleField);
    QTest::mouseClick(e.card.thumbnailLabel(), Qt::LeftButton);
    EXPECT_EQ(editLoad.count(), 1);
    EXPECT_EQ(e.card.inlineField(), QuickStartTileWidget::NoInlineField); // a press outside the rows cancels

    // The corner buttons sit at the right edge and report the file.
    EXPECT_TRUE(e.card.editButton()->isVisible());
    EXPECT_EQ(e.card.editButton()->geometry(), QRect(268, 10, 22, 22));
    EXPECT_EQ(e.card.revealButton()->pos(), QPoint(268, 34));
    EXPECT_EQ(e.card.revealButton()->toolTip(), "Show in File Manager");
    QSignalSpy reveal(&e.card, &QuickStartTileWidget::revealInFileBrowserRequested);
    QSignalSpy edit(&e.card, &QuickStartTileWidget::editRequested);
    e.card.revealButton()->click();
    e.card.editButton()->click();
    ASSERT_EQ(reveal.count(), 1);
    EXPECT_EQ(reveal.at(0).at(0).toString(), "/quickstart/Portraits/p.json");
    EXPECT_EQ(edit.count(), 1);
}

TEST(QuickStartTile, InlineEditingSavesTrimmedNamesAndEmptyDescriptions)
{
    Card c(300, true);
    QSignalSpy saved(&c.card, &QuickStartTileWidget::cardTextSaveRequested);

    // Blanks only: the name is not saved, the button stays disabled.
    c.card.switchToInlineEdit(QuickStartTileWidget::TitleField);
    EXPECT_TRUE(c.card.titleEditor()->isVisible());
    EXPECT_FALSE(c.card.titleLabel()->isVisible());
    c.card.titleEditor()->setText("   ");
    EXPECT_FALSE(c.card.saveNameButton()->isEnabled());
    QTest::keyClick(c.card.titleEditor(), Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(c.card.inlineField(), QuickStartTileWidget::TitleField);

    // A name is trimmed and saved with the stored description.
    c.card.titleEditor()->setText("  North light ");
    EXPECT_TRUE(c.card.saveNameButton()->isEnabled());
    QTest::keyClick(c.card.titleEditor(), Qt::Key_Enter);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0), (QList<QVariant>{"North light", "Soft light from one side."}));
    EXPECT_EQ(c.card.title(), "North light");
    EXPECT_EQ(c.card.inlineField(), QuickStartTileWidget::NoInlineField);

    // An emptied description is saved as typed.
    c.card.switchToInlineEdit(QuickStartTileWidget::DescriptionField);
    c.card.descriptionEditor()->clear();
    EXPECT_TRUE(c.card.saveDescriptionButton()->isEnabled());
    QTest::keyClick(c.card.descriptionEditor(), Qt::Key_Return);
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(1), (QList<QVariant>{"North light", ""}));

    // Escape gives the stored text back.
    c.card.switchToInlineEdit(QuickStartTileWidget::TitleField);
    c.card.titleEditor()->setText("draft");
    QTest::keyClick(c.card.titleEditor(), Qt::Key_Escape);
    EXPECT_EQ(c.card.inlineField(), QuickStartTileWidget::NoInlineField);
    EXPECT_EQ(c.card.titleEditor()->text(), "North light");
    EXPECT_EQ(saved.count(), 2);

    // A card that is not editable never opens an editor.
    c.card.setEditingEnabled(false);
    c.card.switchToInlineEdit(QuickStartTileWidget::TitleField);
    EXPECT_EQ(c.card.inlineField(), QuickStartTileWidget::NoInlineField);
    EXPECT_FALSE(c.card.titleEditor()->isVisible());
}

TEST(QuickStartTile, DropsTakePicturesByCaseInsensitiveSuffix)
{
    struct Case
    {
        const char* file;
        bool accepted;
    };
    for (const Case& k :
         {Case{"x.PNG", true}, Case{"x.Jpeg", true}, Case{"x.tif", true}, Case{"x.heic", false}, Case{"png", false}}) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString("/tmp/") + k.file)});
        EXPECT_EQ(QuickStartTileWidget::mimeCarriesImage(&mime), k.accepted) << k.file;
    }
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/x.png")});
    EXPECT_FALSE(QuickStartTileWidget::mimeCarriesImage(&remote));

    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QString file = dir.filePath("shot.PNG");
    ASSERT_TRUE(picture.save(file, "PNG"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});

    Card c(300, true);
    QSignalSpy changed(&c.card, &QuickStartTileWidget::thumbnailChangeRequested);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c.card, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(c.card.thumbnailLabel()->styleSheet().contains("dashed"));
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c.card, &drop);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QImage>().size(), QSize(40, 30));
    EXPECT_FALSE(c.card.thumbnailLabel()->styleSheet().contains("dashed"));

    // Dropped picture data goes through the size check; a file whose header
    // declares more than its bytes hold is ignored, and so is a vector picture.
    vireo_test::install_svg_reader_stand_in();
    for (const char* name : {"freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp", "freeimage-svg-named-png-16384-square.png"}) {
        QFile hostile(QStringLiteral(VIREO_TEST_DIR "/data/hostile/") + name);
        ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
        vireo_test::platform_mime_data data(QString(name).endsWith(".bmp") ? "image/bmp" : "image/svg+xml",
                                            hostile.readAll());
        EXPECT_FALSE(dropOn(c.card, data)) << name;
        EXPECT_EQ(data.pictures_decoded, 0) << name;
    }
    QMimeData hostileFile;
    hostileFile.setUrls({QUrl::fromLocalFile(
        QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp"))});
    EXPECT_FALSE(dropOn(c.card, hostileFile));
    EXPECT_EQ(changed.count(), 1);

    // Viewing mode refuses the drag.
    Card v(300, false);
    QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v.card, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

} // namespace quick_start_tile_widget_test
