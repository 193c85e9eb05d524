/*
 * Exercises the dialog that adds or edits a library prompt: category, name, prompt variants in
 * tabs, and a model, aspect ratio and picture visibility for each tab. Tests drive it through its
 * accessors and through real clicks and keys, then read the outcome from getAllVariants, the
 * captions and the result. Switching tabs reloads the choices of the tab now active, so several
 * tests set the active index before they look. Reference pictures are decoded in the background,
 * and showPictures has to wait for them before thumbnails can be checked.
 */
#include "dialog_edit_prompt.h"
#include "image_bytes.h"
#include "tl/widgets/button_round_vireo.h"
#include "popup_combos.h"
#include "prompt_box.h"
#include "qt_print.h"
#include "tl/files/background_picture_reader.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dialog_edit_prompt_test {

using Models = QList<DialogEditPrompt::ModelOption>;
using Ratios = QList<DialogEditPrompt::AspectRatioOption>;

// The blank name of id-b is deliberate: the lists show the id in its place.
const Models kModels{{"id-a", "Model A"}, {"id-b", "  "}, {"id-c", "Model C"}};
// 0:1 has no usable width and must not turn up among the choices, so these four options give three
// entries.
const Ratios kRatios{{16, 9}, {0, 1}, {1, 1}, {2, 3}};

// Finds the first button by its exact caption; null when there is none, which one test relies on
// to prove that a button is absent.
QPushButton* button(QWidget& parent, const QString& text)
{
    for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Reads the choices from the combo's popup panel, where each entry is a push button, without
// opening it.
QStringList entries(tl::PromptChoiceCombo* combo)
{
    QStringList out;
    for (QPushButton* b : combo->panel()->findChildren<QPushButton*>())
        out << b->text();
    return out;
}

// Clicking the panel's button takes the same path as a user's choice. A missing entry fails here
// and leaves the choice unchanged.
void choose(tl::PromptChoiceCombo* combo, const QString& entry)
{
    QPushButton* b = button(*combo->panel(), entry);
    ASSERT_NE(b, nullptr) << entry.toStdString();
    b->click();
}

tl::PromptVariant variant(const QString& text)
{
    tl::PromptVariant v;
    v.text = text;
    return v;
}

QString pngBase64(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return QString::fromLatin1(vireo_test::image_bytes(image).toBase64());
}

// A label without an opacity effect is drawn fully opaque, hence 1.0.
double opacity(QLabel* label)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Shows the pictures and waits for their thumbnails, decoded away from the
// window's thread: until one arrives its place shows an ellipsis.
void showPictures(DialogEditPrompt& dialog, const QMap<QString, tl::SnippetPicture>& pictures)
{
    tl::background_picture_reader* reader = dialog.referencePictureReader();
    // The spy is connected before the pictures are handed over, so no read signal can be missed.
    QSignalSpy read(reader, &tl::background_picture_reader::read);
    dialog.setReferencePicturesForPreview(pictures);
    for (QLabel* thumb : dialog.referenceThumbnails())
        EXPECT_EQ(thumb->text(), QString(QChar(0x2026)));
    // With an empty map there is nothing to decode, and the reader must stay idle.
    EXPECT_EQ(reader->busy(), !pictures.isEmpty());
    // Each wait runs an event loop until one read signal arrives; several pictures may need
    // several rounds, so busy is asked again each time. A reader that sends nothing for 5 seconds
    // fails the helper instead of hanging it.
    while (reader->busy())
        ASSERT_TRUE(read.wait(5000));
}

TEST(DialogEditPrompt, InitialCategoryIsTheGivenOneWhenKnownElseTheFirst)
{
    // Columns: the categories, the initial one, the caption shown, the name returned. Matching is
    // case-sensitive, so "b" does not find "B" and falls back to "A". With no categories the
    // caption is a placeholder, which must not leak out as a name.
    const std::tuple<QStringList, QString, QString, QString> cases[] = {
        {{"A", "B"}, "C", "A", "A"},
        {{"A", "B"}, "B", "B", "B"},
        {{"A", "B"}, "", "A", "A"},
        {{"A", "B"}, "b", "A", "A"},
        {{}, "C", "Select Category", ""},
    };
    for (const auto& [categories, initial, shown, name] : cases) {
        DialogEditPrompt dialog(categories, initial, false, kModels, kRatios);
        EXPECT_EQ(dialog.categoryCombo()->text, shown) << initial.toStdString();
        EXPECT_EQ(dialog.categoryName(), name) << initial.toStdString();
        EXPECT_EQ(entries(dialog.categoryCombo()), categories);
    }
    DialogEditPrompt dialog({"A", "B"}, "A", false, kModels, kRatios);
    EXPECT_EQ(dialog.windowTitle(), "Add Prompt to Library");
    choose(dialog.categoryCombo(), "B");
    EXPECT_EQ(dialog.categoryName(), "B");
    // The name is trimmed before the lookup: " C " is new because C is not in the list, while
    // blanks alone are no category at all.
    EXPECT_TRUE(dialog.isNewCategory(" C "));
    EXPECT_FALSE(dialog.isNewCategory("B"));
    EXPECT_FALSE(dialog.isNewCategory("  "));
}

TEST(DialogEditPrompt, OkNamesWhatIsMissingInOrder)
{
    // Nothing is filled in, so the message lists all three fields, in the fixed order category,
    // name, prompt.
    DialogEditPrompt dialog({}, "", false, kModels, kRatios);
    dialog.onOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(dialog.errorLabel()->text(), "Please fill in all required fields: Category, Prompt Name, Prompt");
    EXPECT_EQ(dialog.nameEdit()->styleSheet(), DialogEditPrompt::getInvalidStyleSheet());
    EXPECT_EQ(dialog.promptBox()->validationBorderColor(), QColor(255, 100, 100));

    // The prompt text also fills the automatic name, which is why only the category is still
    // missing at the next OK. The red border goes as soon as the text is there, without waiting
    // for OK.
    dialog.setPromptText("A red fox");
    EXPECT_EQ(dialog.promptBox()->validationBorderColor(), QColor(100, 100, 100));
    dialog.onOkClicked();
    EXPECT_EQ(dialog.errorLabel()->text(), "Please fill in all required fields: Category");

    // Typing a new category is the only way in without categories.
    dialog.toggleButton()->click();
    QTest::keyClicks(dialog.newCategoryEdit(), "Animals");
    EXPECT_EQ(dialog.categoryName(), "Animals");
    dialog.onOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(dialog.promptName(), "A red fox");
    EXPECT_EQ(dialog.promptText(), "A red fox");
}

TEST(DialogEditPrompt, OnlyTheFirstTabsTextCounts)
{
    {
        DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
        // The first tab is empty and the second, which is shown, has text. OK looks at the first
        // one and refuses.
        dialog.setVariants({variant(""), variant("second")});
        dialog.setActiveVariantIndex(1);
        dialog.setPromptName("name");
        dialog.onOkClicked();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.errorLabel()->text(), "Please fill in all required fields: Prompt");
        // The border speaks for the visible tab only, so it stays grey although the message names
        // the prompt as missing.
        EXPECT_EQ(dialog.promptBox()->validationBorderColor(), QColor(100, 100, 100)) << "the shown tab has text";
    }
    DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
    dialog.setVariants({variant("first"), variant("")});
    dialog.setActiveVariantIndex(1);
    dialog.setPromptName("name");
    dialog.onOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // An empty later tab neither blocks OK nor gets dropped from the list.
    EXPECT_EQ(dialog.getAllVariants().size(), 2);
    EXPECT_EQ(dialog.activeVariantIndex(), 1);
}

// Whether the widget draws some of itself in orange, the warning colour.
bool drawsOrange(QWidget* widget)
{
    // grab renders the widget into a pixmap, so the test sees the colours as painted rather than a
    // style setting.
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Loose bounds, since smoothed text edges blend with the background. Pure orange (255,
            // 165, 0) passes; white fails on green and on blue, grey on the red or the green
            // bound.
            if (c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 80)
                return true;
        }
    return false;
}

TEST(DialogEditPrompt, AutomaticNameFollowsThePromptUntilTheUserTypesOne)
{
    DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
    dialog.show();
    tl::PromptBox* box = dialog.promptBox();
    // The line break and the runs of blanks each become one space, the outer blanks go, and the
    // rest is cut after 40 characters, in the middle of "in".
    box->setPromptText("  A misty\r\nmorning   over the   lake, painted in oils with soft light  ");
    const QString automatic = "A misty morning over the lake, painted i";
    ASSERT_EQ(automatic.size(), 40);
    EXPECT_EQ(dialog.nameEdit()->text(), automatic);
    EXPECT_EQ(dialog.nameCounter()->text(), "40/40");
    EXPECT_TRUE(drawsOrange(dialog.nameCounter())) << "a full name is shown in the warning colour";

    box->setPromptText("Short");
    EXPECT_EQ(dialog.nameEdit()->text(), "Short");
    EXPECT_EQ(dialog.nameCounter()->text(), "5/40");
    EXPECT_FALSE(drawsOrange(dialog.nameCounter()));

    dialog.nameEdit()->setFocus();
    // A real key press marks the name as the user's own; a programmatic prompt change does not.
    QTest::keyClicks(dialog.nameEdit(), "!");
    box->setPromptText("Something else");
    EXPECT_EQ(dialog.nameEdit()->text(), "Short!") << "a typed name is never overwritten";
    dialog.setPromptText("Yet another");
    EXPECT_EQ(dialog.nameEdit()->text(), "Short!");

    // Emptying the field gives the name back to the automatic rule, so the next prompt text fills
    // it again.
    dialog.nameEdit()->clear();
    box->setPromptText("Back to automatic");
    EXPECT_EQ(dialog.nameEdit()->text(), "Back to automatic");

    // Starting from 39 characters leaves room for just one of the three typed keys.
    dialog.nameEdit()->setText(QString(39, 'n'));
    dialog.nameEdit()->end(false);
    QTest::keyClicks(dialog.nameEdit(), "xyz");
    EXPECT_EQ(dialog.nameEdit()->text(), QString(39, 'n') + "x") << "no 41st character";

    // Edit mode: the stored name counts as typed.
    DialogEditPrompt edit({"A"}, "A", false, kModels, kRatios);
    edit.setPromptName("Stored  name\nof the prompt");
    EXPECT_EQ(edit.promptName(), "Stored name of the prompt");
    // Setting the variants brings in a new prompt text, which would replace an automatic name. The
    // name set before it counts as typed and survives.
    edit.setVariants({variant("The prompt text")});
    EXPECT_EQ(edit.nameEdit()->text(), "Stored name of the prompt");
}

TEST(DialogEditPrompt, CategoryModesAndEditModeButtons)
{
    DialogEditPrompt dialog({"Animals", "Cities"}, "Cities", false, kModels, kRatios);
    // A known name selects its entry in the combo; an unknown one, as below, switches to the field
    // for new categories and puts the name there.
    dialog.setCategoryName("Cities");
    EXPECT_FALSE(dialog.isNewCategoryMode());
    dialog.setCategoryName("Space");
    EXPECT_TRUE(dialog.isNewCategoryMode());
    EXPECT_TRUE(dialog.categoryCombo()->isHidden());
    EXPECT_FALSE(dialog.newCategoryEdit()->isHidden());
    EXPECT_EQ(dialog.categoryName(), "Space");
    EXPECT_EQ(dialog.newCategoryCounter()->text(), "5/40");
    EXPECT_TRUE(dialog.toggleButton()->cancel_mode);

    // In new-category mode the same button works as a cancel: it discards the typed name and its
    // counter and returns to the combo, which still holds "Cities".
    dialog.toggleButton()->click();
    EXPECT_FALSE(dialog.isNewCategoryMode());
    EXPECT_FALSE(dialog.categoryCombo()->isHidden());
    EXPECT_TRUE(dialog.newCategoryEdit()->text().isEmpty());
    EXPECT_TRUE(dialog.newCategoryCounter()->text().isEmpty());
    EXPECT_EQ(dialog.categoryName(), "Cities");

    dialog.setWindowTitleForEdit();
    // The second call must not add another duplicate button; the loop below counts them.
    dialog.setWindowTitleForEdit();
    EXPECT_EQ(dialog.windowTitle(), "Edit Prompt");
    int duplicates = 0;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        duplicates += b->text() == "Duplicate instead of Edit";
    EXPECT_EQ(duplicates, 1);
    QPushButton* duplicate = button(dialog, "Duplicate instead of Edit");
    // At least 180 wide; wider where the caption needs it to stay clear of the rounded ends.
    EXPECT_EQ(duplicate->height(), 30);
    EXPECT_GE(duplicate->width(), 180);
    // The caption has to leave 28 pixels free: at the minimum width of 180 it may take at most
    // 152.
    EXPECT_LE(duplicate->fontMetrics().horizontalAdvance(duplicate->text()), duplicate->width() - 28);
    // Queued before exec, which would otherwise block with nobody to press the button.
    QTimer::singleShot(0, duplicate, &QPushButton::click);
    // Asking for a duplicate ends the dialog as Rejected, just like Cancel, so a caller can tell
    // the two apart only through duplicateRequested.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog.duplicateRequested());

    DialogEditPrompt plain({"Animals"}, "", false, kModels, kRatios);
    // Switched off before edit mode is entered, so the button is not made at all.
    plain.setDuplicateButtonInEdit(false);
    plain.setWindowTitleForEdit();
    EXPECT_EQ(button(plain, "Duplicate instead of Edit"), nullptr);
}

TEST(DialogEditPrompt, ModelAndRatioBelongToTheActiveTab)
{
    DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
    // Both lists begin with "Not saved", which stands for no stored choice.
    EXPECT_EQ(entries(dialog.modelCombo()), (QStringList{"Not saved", "Model A", "id-b", "Model C"}));
    EXPECT_EQ(entries(dialog.ratioCombo()), (QStringList{"Not saved", "16:9", "1:1", "2:3"}));
    // The id is trimmed before it is looked up, and a blank option name gives the id itself. An
    // unknown id gives an empty string.
    EXPECT_EQ(dialog.displayNameForModelId(" id-b "), "id-b");
    EXPECT_EQ(dialog.displayNameForModelId("id-c"), "Model C");
    EXPECT_EQ(dialog.displayNameForModelId("unknown"), "");
    EXPECT_EQ(DialogEditPrompt::aspectRatioLabel(0, 3), "");

    tl::PromptVariant stored = variant("one");
    stored.aiModelId = "id-c"; // no stored name: the option's name is shown
    stored.aspectRatioW = 4;
    stored.aspectRatioH = 5;
    // Setting the variants makes the first tab's values show at once. 4:5 is not among the offered
    // ratios, yet a stored ratio is still displayed.
    dialog.setVariants({stored, variant("two")});
    EXPECT_EQ(dialog.modelCombo()->text, "Model C");
    EXPECT_EQ(dialog.ratioCombo()->text, "4:5");

    dialog.setActiveVariantIndex(1);
    EXPECT_EQ(dialog.modelCombo()->text, "Not saved");
    choose(dialog.modelCombo(), "Model A");
    choose(dialog.ratioCombo(), "16:9");
    // The choices made in the second tab are written to that variant, both the id and the display
    // name, while the first keeps its own.
    QList<tl::PromptVariant> v = dialog.getAllVariants();
    EXPECT_EQ(v[1].aiModelId, "id-a");
    EXPECT_EQ(v[1].aiModelName, "Model A");
    EXPECT_EQ(v[1].aspectRatioW, 16);
    EXPECT_EQ(v[0].aiModelId, "id-c") << "other tabs keep theirs";
    EXPECT_EQ(v[0].aspectRatioW, 4);

    // A new tab becomes the active one and starts without a model or ratio instead of inheriting
    // them from the tab before.
    dialog.promptBox()->addVariant();
    EXPECT_EQ(dialog.modelCombo()->text, "Not saved");
    EXPECT_EQ(dialog.ratioCombo()->text, "Not saved");
    dialog.setActiveVariantIndex(1);
    EXPECT_EQ(dialog.modelCombo()->text, "Model A");
    // "Not saved" clears the stored model id only; the ratio chosen for the tab stays at 16:9.
    choose(dialog.modelCombo(), "Not saved");
    EXPECT_TRUE(dialog.getAllVariants()[1].aiModelId.isEmpty());
    EXPECT_EQ(dialog.getAllVariants()[1].aspectRatioW, 16);
}

// A prompt file's picture whose header declares more than its bytes hold
// is not decoded: it shows as a picture that does not load.
TEST(DialogEditPrompt, ReferencePicturesThatCannotHoldTheirSizeAreNotDecoded)
{
    DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
    dialog.setVariants({variant("one")});
    QFile jpeg(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-16384-square-empty-scan.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    QMap<QString, tl::SnippetPicture> pictures;
    // A picture may come as a data URL with its prefix or as bare base64; the two entries here use
    // one form each.
    pictures["ref1"].base64image = "data:image/jpeg;base64," + QString::fromLatin1(jpeg.readAll().toBase64());
    pictures["ref2"].base64image = pngBase64(Qt::blue, {20, 40});
    showPictures(dialog, pictures);
    const QMap<QString, QLabel*> thumbs = dialog.referenceThumbnails();
    ASSERT_EQ(thumbs.keys(), (QStringList{"ref1", "ref2"}));
    EXPECT_EQ(thumbs["ref1"]->text(), QString(QChar(0x2026)));
    // Thumbnails fit a square of 52 and are enlarged if need be: 20 by 40 is scaled by 1.3 to 26
    // by 52. It also shows that the bad picture did not stop the good one.
    EXPECT_EQ(thumbs["ref2"]->pixmap(Qt::ReturnByValue).size(), QSize(26, 52));
}

// Model names that share their first words: the drop-down shortens a name
// too long for it so that the part that tells it apart (here the size) shows,
// and gives the whole name in its tool tip.
TEST(DialogEditPrompt, ModelNameTooLongForItsBoxKeepsWhatTellsItApart)
{
    // The two names differ only in their last two characters, so a plain cut at the end would make
    // them look the same.
    const Models models{{"id-1k", "Nano Banana Pro Ultra Preview Edition 2 1K"}, {"id-4k", "Nano Banana Pro Ultra Preview Edition 2 4K"}};
    DialogEditPrompt dialog({"A"}, "A", false, models, kRatios);
    dialog.show();
    // The combo gets its real width from the layout, which must be done before text is measured
    // against it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QStringList shown;
    for (const QString& name : {QStringLiteral("Nano Banana Pro Ultra Preview Edition 2 1K"), QStringLiteral("Nano Banana Pro Ultra Preview Edition 2 4K")}) {
        choose(dialog.modelCombo(), name);
        tl::PromptChoiceCombo* combo = dialog.modelCombo();
        EXPECT_EQ(combo->toolTip(), name);
        // Guards the test itself: if the name fitted, the checks on shortening would prove
        // nothing.
        ASSERT_GT(combo->fontMetrics().horizontalAdvance(name), combo->width()) << "a name too long for the box";
        const QString caption = dialog.shownCaption(combo);
        // 51 pixels of the box are not available to the caption: in a box 200 wide it may take
        // 149.
        EXPECT_LE(combo->fontMetrics().horizontalAdvance(caption), combo->width() - 51) << caption.toStdString();
        EXPECT_TRUE(caption.contains(QChar(0x2026))) << caption.toStdString();
        // The cut falls in the middle: the start stays, and so do the last three characters, here
        // a space and the size.
        EXPECT_TRUE(caption.startsWith("Nano") && caption.endsWith(name.right(3))) << caption.toStdString();
        shown << caption;
    }
    EXPECT_NE(shown[0], shown[1]);
}

TEST(DialogEditPrompt, ReferenceThumbnailsShowAndToggleEachTabsVisibility)
{
    DialogEditPrompt dialog({"A"}, "A", false, kModels, kRatios);
    tl::PromptVariant first = variant("one");
    // Only ref2 has a stored state in the first tab; a picture without one counts as visible.
    first.pictureStates["ref2"].active = false;
    dialog.setVariants({first, variant("two")});
    QMap<QString, tl::SnippetPicture> pictures;
    // Twice as wide as high, so the thumbnail is halved to 52 by 26 while its label stays square.
    pictures["ref1"].base64image = pngBase64(Qt::red, {104, 52});
    pictures["ref2"].base64image = "data:image/png;base64," + pngBase64(Qt::blue, {20, 40});
    pictures["ref3"].base64image = "not a picture";
    showPictures(dialog, pictures);

    const QMap<QString, QLabel*> thumbs = dialog.referenceThumbnails();
    ASSERT_EQ(thumbs.keys(), (QStringList{"ref1", "ref2", "ref3"}));
    EXPECT_EQ(thumbs["ref1"]->size(), QSize(52, 52));
    EXPECT_EQ(thumbs["ref1"]->pixmap(Qt::ReturnByValue).size(), QSize(52, 26));
    EXPECT_EQ(thumbs["ref2"]->pixmap(Qt::ReturnByValue).size(), QSize(26, 52));
    EXPECT_EQ(thumbs["ref3"]->text(), QString(QChar(0x2026)));

    // Without "Include Reference Images" everything is dim and clicks do nothing.
    for (QLabel* t : thumbs)
        EXPECT_DOUBLE_EQ(opacity(t), 0.35);
    EXPECT_TRUE(thumbs["ref1"]->toolTip().startsWith("ref1\nEnable \"Include Reference Images\""));
    // The click must change nothing. value() returns a default state, which is active, when no
    // entry exists, so this holds whether or not one was made.
    QTest::mouseClick(thumbs["ref1"], Qt::LeftButton);
    EXPECT_TRUE(dialog.getAllVariants()[0].pictureStates.value("ref1").active);

    dialog.includeCheckBox()->setChecked(true);
    // Dimming now follows each picture's own state: ref2 is hidden in this tab, and ref3 counts as
    // visible although it could not be decoded.
    EXPECT_DOUBLE_EQ(opacity(thumbs["ref1"]), 1.0);
    EXPECT_DOUBLE_EQ(opacity(thumbs["ref2"]), 0.35);
    EXPECT_DOUBLE_EQ(opacity(thumbs["ref3"]), 1.0);
    EXPECT_EQ(thumbs["ref1"]->toolTip(), "ref1\nClick to toggle visibility for the current variant tab.");
    EXPECT_EQ(thumbs["ref1"]->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(thumbs["ref1"], Qt::LeftButton); // no state yet: becomes hidden
    QTest::mouseClick(thumbs["ref2"], Qt::LeftButton); // hidden: becomes visible
    const auto states = dialog.getAllVariants()[0].pictureStates;
    EXPECT_FALSE(states.value("ref1").active);
    // The first toggle creates the state, and its crop has to be the whole picture in relative
    // units, not an empty rectangle.
    EXPECT_EQ(states.value("ref1").rectCrop, QRectF(0, 0, 1, 1));
    EXPECT_TRUE(states.value("ref2").active);
    EXPECT_DOUBLE_EQ(opacity(thumbs["ref1"]), 0.35);
    EXPECT_DOUBLE_EQ(opacity(thumbs["ref2"]), 1.0);

    // A press that ends outside the thumbnail is no click.
    QTest::mousePress(thumbs["ref3"], Qt::LeftButton);
    // (80, 80) lies outside the 52 by 52 label, so the press is abandoned and no state is created
    // for ref3.
    QTest::mouseRelease(thumbs["ref3"], Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_FALSE(dialog.getAllVariants()[0].pictureStates.contains("ref3"));

    dialog.setActiveVariantIndex(1);
    for (QLabel* t : thumbs)
        EXPECT_DOUBLE_EQ(opacity(t), 1.0) << "the second tab hides nothing";

    // An empty map removes the thumbnails of the pictures shown before.
    dialog.setReferencePicturesForPreview({});
    EXPECT_TRUE(dialog.referenceThumbnails().isEmpty());
}

} // namespace dialog_edit_prompt_test
