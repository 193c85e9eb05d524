/*
 * Opens the visualizer dialog from a real main window, then emits the visualizer widget's signals
 * by hand and checks what the window does with them. The window's answers show up in the dialog's
 * geometry, the customer image, the files in the temporary folder, the prompt box and the message
 * boxes that the fixture collects. Each test calls open_visualizer first, since the tests then use
 * the widget and dialog pointers it sets.
 */
#include "project_window_fixture.h"

#include "image_bytes.h"
#include "prompt_box.h"
#include "visualizer_widget.h"

#include "tl/app/message_box.h"

#include <QDialog>

namespace main_window_visualizer_window_test {

struct VisualizerWindow : ProjectWindowTest
{
    QStringList boxes;
    // Answers each message box with Ok, so a failure path cannot block the test, and keeps
    // "title|text" for the checks. An empty list therefore means that nothing was reported.
    tl::scoped_message_box_answerer answerer{[this](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    }};

    // Centres the dialog's client size in the main window's outer frame. The integer division
    // rounds an odd remainder, so a dialog position worked out in another way may differ by a
    // pixel.
    QPoint centred() const
    {
        QRect const frame = window->frameGeometry();
        QRect const own = window->visualizer_dialog->geometry();
        return {frame.x() + (frame.width() - own.width()) / 2, frame.y() + (frame.height() - own.height()) / 2};
    }

    // Hidden files are listed too, so a picture saved under a name with a leading dot would still
    // be counted.
    QStringList pictures() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(VisualizerWindow, one_non_modal_window_that_a_second_click_centres_again)
{
    window->open_visualizer();
    QDialog* dialog = window->visualizer_dialog;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(window->visualizer);
    EXPECT_EQ(window->visualizer->window(), dialog);
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_EQ(dialog->objectName(), "dialog_visualizer");
    EXPECT_EQ(dialog->windowTitle(), "Visual Inspiration");
    EXPECT_FALSE(dialog->isModal());
    // Qt adds the system menu to a window with a title itself.
    EXPECT_EQ(dialog->windowFlags() & ~Qt::WindowSystemMenuHint,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing must only hide the dialog, because the window keeps the pointer and shows the same
    // object on the next click.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Without this attribute an open visualizer does not keep the application running once the
    // main window is closed.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_QuitOnClose));
    // 840 x 820, wider where the row of action buttons beside the category
    // pane needs more (the walk over the windows checks it is never squeezed).
    EXPECT_GE(dialog->minimumWidth(), 840);
    EXPECT_EQ(dialog->minimumHeight(), 820);
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->pos(), centred());

    // Moves the dialog off centre first, so that the position check after reopening cannot pass by
    // leftover state.
    dialog->move(3, 4);
    dialog->close();
    window->open_visualizer();
    EXPECT_EQ(window->visualizer_dialog, dialog) << "made once";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->pos(), centred());
    // The dialog has no parent, so a search from the main window does not reach it; both trees are
    // added up to find a second widget.
    EXPECT_EQ(window->findChildren<VisualizerWidget*>().size() + dialog->findChildren<VisualizerWidget*>().size(), 1);
}

TEST_F(VisualizerWindow, take_main_image_hands_over_the_image_only_when_there_is_one)
{
    window->open_visualizer();
    emit window->visualizer->takeMainImageClicked();
    EXPECT_TRUE(window->visualizer->customerImage().isNull());

    window->do_load_image(picture("main.png"));
    ASSERT_EVENTUALLY(window->image_current && window->image_current.width() == 48, 5000);
    emit window->visualizer->takeMainImageClicked();
    QSize const handed = window->visualizer->customerImage().size();
    ASSERT_FALSE(handed.isEmpty());
    // Only the proportions are compared, 48 / 32 = 1.5, so a scaled copy passes but a cropped one
    // does not.
    EXPECT_NEAR(double(handed.width()) / handed.height(), 1.5, 0.01) << "the whole 48 x 32 image";
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

TEST_F(VisualizerWindow, a_full_image_asks_for_a_project_folder_and_is_saved_inside_it_under_a_plain_name)
{
    window->open_visualizer();
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray const png = vireo_test::image_bytes(image);

    int asked = 0;
    // Stands in for the folder picker. The empty string is the answer of a user who cancels, which
    // must end the save without a message box.
    window->choose_folder = [&](QWidget*, QString const&, QString const&) {
        ++asked;
        return QString();
    };
    window->dir_save.clear();
    emit window->visualizer->fullImageReady(png, "e1");
    EXPECT_EQ(asked, 1);
    emit window->visualizer->fullImageReady(QByteArray(), "e1");
    EXPECT_EQ(asked, 1) << "empty data is ignored";
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));

    window->dir_save = folder();
    // The ids become file name stems: "e1" stays, "../x" gives "x", "a/b" gives "ab", and ".."
    // leaves nothing usable and becomes "Image".
    for (QString const& id : QStringList{"e1", "../x", "a/b", ".."})
        emit window->visualizer->fullImageReady(png, id);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    QStringList const saved = pictures();
    ASSERT_EQ(saved.size(), 4) << qPrintable(saved.join(" | "));
    QStringList stems;
    for (QString const& name : saved) {
        EXPECT_TRUE(name.endsWith(".png")) << qPrintable(name);
        // The stem ends at the first space; what follows it in the name is not checked here.
        stems << name.section(' ', 0, 0);
    }
    stems.sort();
    EXPECT_EQ(stems, (QStringList{"Image", "ab", "e1", "x"}));

    // Unlike the empty data above, bytes that are present but do not decode must be reported.
    emit window->visualizer->fullImageReady("not an image", "e2");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0],
              "Save Image from Visual Inspiration Tool Failed|The full-size image payload could not be decoded.");
}

TEST_F(VisualizerWindow, prompts_open_in_the_editor_and_failed_downloads_are_reported)
{
    window->open_visualizer();
    emit window->visualizer->promptReady("a castle in fog", "e1");
    ASSERT_EQ(window->prompt_box->variants().size(), 1);
    EXPECT_EQ(window->prompt_box->variants()[0].text, "a castle in fog");
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    EXPECT_TRUE(window->visualizer_dialog->isVisible());

    // The error text is trimmed before it is shown: " timeout " becomes "timeout", while blank or
    // empty text is replaced by a general sentence.
    emit window->visualizer->fullImageFetchFailed("e1", "  ");
    emit window->visualizer->fullImageFetchFailed("e1", " timeout ");
    emit window->visualizer->promptFetchFailed("e1", "");
    EXPECT_EQ(boxes, (QStringList{"Get Image Failed|The image could not be loaded.", "Get Image Failed|timeout",
                                  "Get Prompt Failed|The prompt could not be loaded."}));
}

} // namespace main_window_visualizer_window_test
