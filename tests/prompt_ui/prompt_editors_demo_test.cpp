// The edit-prompt dialog as a person reviews it: three variant tabs, models, ratios
// and reference thumbnails. Offscreen it is grabbed into the build folder; with
// VIREO_DEMO_SECONDS set it stays on screen that long (for a screenshot under Xvfb),
// with VIREO_DEMO_OPEN_RATIOS also set with its aspect-ratio pop-up open.

#include "dialog_edit_prompt.h"
#include "image_bytes.h"
#include "popup_combos.h"
#include "prompt_box.h"
#include "taggable_text_edit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

namespace prompt_editors_demo_test {

// The result is Base64 text of the encoded image, the form that fill() stores in base64image. The
// gradient runs from the top left to the bottom right corner and covers every pixel, which matters
// because a new QImage starts with undefined contents. For a size of 160 by 100 the circle has its
// centre at (80, 50) and a radius of 25.
QString picture(QColor from, QColor to, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() / 4.0, size.height() / 4.0);
    // The painter has to finish before the image is encoded, since it still holds the image as its
    // paint device.
    p.end();
    return QString::fromLatin1(vireo_test::image_bytes(image).toBase64());
}

tl::PromptVariant variant(const QString& text, const QString& model, int w, int h)
{
    tl::PromptVariant v;
    v.text = text;
    v.aiModelId = model;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    return v;
}

// Fills the dialog with three variants that differ in state: the first switches ref3 off, the
// second has a square ratio, and the third is disabled with no model id and a ratio of 0 by 0.
void fill(DialogEditPrompt& dialog)
{
    dialog.setDuplicateButtonInEdit(true);
    dialog.setWindowTitleForEdit();
    // This replaces the "Portraits" category that the test passes to the constructor.
    dialog.setCategoryName("Landscapes");
    dialog.setPromptName("Misty lake at dawn");
    tl::PromptVariant a =
        variant("A misty lake at dawn in the style of @ref1, soft light, the boat from @ref2 in the foreground",
                "model-flux", 16, 9);
    tl::PromptVariant b = variant("Same lake at night under the stars, keep the colours of @ref1", "model-imagen", 1, 1);
    tl::PromptVariant c = variant("Winter version of @main with snow on the shore", "", 0, 0);
    a.pictureStates["ref3"].active = false;
    c.enabled = false;
    dialog.setVariants({a, b, c});
    dialog.setActiveVariantIndex(0);
    dialog.promptBox()->updateReferences({"main", "ref1", "ref2", "ref3"});
    // The map is keyed by reference name. "main" is a known reference but gets no picture, and the
    // test expects three thumbnails for the four names.
    QMap<QString, tl::SnippetPicture> pictures;
    pictures["ref1"].base64image = picture(QColor(40, 90, 160), QColor(230, 170, 90), {160, 100});
    pictures["ref2"].base64image = picture(QColor(30, 120, 80), QColor(200, 220, 120), {90, 120});
    pictures["ref3"].base64image = picture(QColor(150, 40, 60), QColor(240, 200, 200), {100, 100});
    dialog.setReferencePicturesForPreview(pictures);
}

TEST(PromptEditorsDemo, EditPromptDialogWithThreeTabsAndThumbnails)
{
    const QList<DialogEditPrompt::ModelOption> models{
        {"model-flux", "FLUX.1 Kontext"}, {"model-imagen", "Imagen 4"}, {"model-seed", "Seedream 4"}};
    const QList<DialogEditPrompt::AspectRatioOption> ratios{{1, 1}, {16, 9}, {9, 16}, {4, 3}};
    DialogEditPrompt dialog({"Landscapes", "Portraits", "Products"}, "Portraits", true, models, ratios);
    fill(dialog);
    dialog.resize(560, 620);
    dialog.show();

    EXPECT_EQ(dialog.promptBox()->variants().size(), 3);
    EXPECT_EQ(dialog.referenceThumbnails().size(), 3);
    EXPECT_EQ(dialog.windowTitle(), "Edit Prompt");

    const QByteArray seconds = qgetenv("VIREO_DEMO_SECONDS");
    // The value counts in whole seconds, so "5" keeps the dialog up for 5000 ms. Text that is not
    // a number gives 0, and the loop then ends almost at once. This branch returns before the
    // grab, so no image file is written.
    if (!seconds.isEmpty()) {
        dialog.move(40, 40);
        if (qEnvironmentVariableIsSet("VIREO_DEMO_OPEN_RATIOS"))
            QTimer::singleShot(500, dialog.ratioCombo(), &QComboBox::showPopup);
        // The timers fire only while an event loop runs, and this local loop provides it. The
        // pop-up needs 500 ms, so a time of at least one second is needed to see it.
        QEventLoop loop;
        QTimer::singleShot(seconds.toInt() * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    const QString out = QDir(VIREO_BINARY_DIR).filePath("edit_prompt_dialog.png");
    EXPECT_TRUE(dialog.grab().save(out)) << out.toStdString();
}

} // namespace prompt_editors_demo_test
