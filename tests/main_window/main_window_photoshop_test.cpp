/*
 * Drives the window's image exchange with Photoshop from its two buttons, one sending the current
 * image and one adding an image from the editor. The work goes on after the click returns, so the
 * tests poll with EXPECT_EVENTUALLY for a message box, a received image or the overlay going away.
 * Message boxes are answered by a scoped handler that records or refuses them. Where Photoshop has
 * to react, a script runner is swapped in for the test, and the previous one is put back
 * afterwards because the replacement captures locals by reference.
 */
#include "project_window_fixture.h"

#include "photoshop_host.h"
#include "photoshop_waiting_overlay.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"

#include <QDir>

namespace main_window_photoshop_test {

using PhotoshopExchangeTest = ProjectWindowTest;

// The overlay exists from the start but stays hidden, and it covers the whole window, following a
// resize even while hidden.
TEST_F(PhotoshopExchangeTest, buttons_name_the_editor_and_the_overlay_waits_hidden)
{
    EXPECT_EQ(window->button_send_to_editor->text(), "Send to Ps");
    EXPECT_EQ(window->button_add_from_editor->text(), "Add from Ps");
    ASSERT_TRUE(window->photoshop_waiting);
    EXPECT_FALSE(window->photoshop_waiting->isVisible());
    EXPECT_EQ(window->photoshop_waiting->text_top(), "Waiting for Photoshop");
    window->resize(1000, 700);
    EXPECT_EQ(window->photoshop_waiting->geometry(), window->rect());
}

// With numbers 1 and 3 on disk the gap at 2 is filled rather than 4 appended. Numbering is per
// file name pattern, so the GIMP pattern still starts at 1 in the same folder.
TEST_F(PhotoshopExchangeTest, fetched_images_take_the_first_free_number)
{
    picture("From-Photoshop-1.png");
    picture("From-Photoshop-3.png");
    EXPECT_EQ(MainWindow::next_editor_file_path(folder(), "From-Photoshop-%1.png"),
              QDir(folder()).filePath("From-Photoshop-2.png"));
    EXPECT_EQ(MainWindow::next_editor_file_path(folder(), "From-GIMP-%1.png"),
              QDir(folder()).filePath("From-GIMP-1.png"));
    // A link that points nowhere is taken: the editor would write through it.
    ASSERT_TRUE(QFile::link(QDir(folder()).filePath("nowhere.png"), QDir(folder()).filePath("From-GIMP-1.png")));
    // QFile::exists() follows links and reports false for a dangling one, so a plain existence
    // check would hand out number 1 again.
    EXPECT_EQ(MainWindow::next_editor_file_path(folder(), "From-GIMP-%1.png"),
              QDir(folder()).filePath("From-GIMP-2.png"));
}

TEST_F(PhotoshopExchangeTest, send_without_photoshop_warns_while_the_overlay_stays_and_leaves_no_file)
{
    window->load_image(picture("a.png"));
    EXPECT_EVENTUALLY(window->image_current.width() == 48, 5000);
    // A temporary folder of the test's own: other test programs write to the shared one meanwhile.
    QTemporaryDir temp;
    QByteArray const previous_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QStringList boxes;
    bool overlay_up_during_box = false;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        // Sampled inside the handler, while the box is up: by the time the test polls again the
        // overlay may already be gone.
        overlay_up_during_box = window->photoshop_waiting->isVisible();
        return QMessageBox::Ok;
    });
    window->button_send_to_editor->click();
    // Checked right after the click, before events are processed, so the overlay has to be raised
    // by the click itself and not by the later work.
    EXPECT_TRUE(window->photoshop_waiting->isVisible());
    EXPECT_EQ(window->photoshop_waiting->text_bot(), "Sending image to Adobe Photoshop");
    EXPECT_EVENTUALLY(!boxes.isEmpty(), 5000);
    ASSERT_EQ(boxes.size(), 1);
    // The text is compared as a prefix, leaving whatever follows the blank line free.
    EXPECT_TRUE(boxes[0].startsWith("Sending image to Adobe Photoshop failed|Failed to send the image to Adobe "
                                    "Photoshop.\nPlease make sure Adobe Photoshop is running.\n\n"))
        << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("System Settings"));
    EXPECT_TRUE(overlay_up_during_box);
    EXPECT_EVENTUALLY(!window->photoshop_waiting->isVisible(), 2000);
    // The picture written for Photoshop would land in this folder through TMPDIR, so an empty
    // listing shows that the failed send removed it.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList());
    qputenv("TMPDIR", previous_tmpdir);
}

TEST_F(PhotoshopExchangeTest, send_hands_photoshop_the_picture_it_can_open)
{
    window->load_image(picture("a.png"));
    EXPECT_EVENTUALLY(window->image_current.width() == 48, 5000);
    QImage received;
    // Plays Photoshop's part: it takes the path out of the script's new File("...") call, loads
    // the picture, then deletes it. The load must come first, since the file is gone afterwards.
    auto previous = platform::set_photoshop_script_runner([&](QString const&, QString const& script) {
        QRegularExpression const file("new File\\(\"([^\"]+)\"\\)");
        QString const path = file.match(script).captured(1);
        received.load(path);
        QFile::remove(path); // as Photoshop does
        return QStringLiteral("undefined");
    });
    tl::scoped_message_box_answerer answer([&](QMessageBox&) {
        ADD_FAILURE() << "no box expected";
        return QMessageBox::Ok;
    });
    window->button_send_to_editor->click();
    EXPECT_EVENTUALLY(!received.isNull(), 5000);
    platform::set_photoshop_script_runner(previous);
    // The same 48 by 32 as the loaded picture, so the image arrives unscaled.
    EXPECT_EQ(received.size(), QSize(48, 32));
    EXPECT_EVENTUALLY(!window->photoshop_waiting->isVisible(), 2000);
}

TEST_F(PhotoshopExchangeTest, add_without_photoshop_informs_and_writes_nothing)
{
    // A project folder is needed here, or the click would end in the refusal that the next test
    // covers.
    window->dir_save = folder();
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    window->button_add_from_editor->click();
    EXPECT_EVENTUALLY(!boxes.isEmpty(), 5000);
    EXPECT_TRUE(boxes[0].startsWith("Loading from Adobe Photoshop failed|Failed to load an image/layer from Adobe "
                                    "Photoshop.\nPlease make sure Adobe Photoshop is running and a document is "
                                    "open."))
        << boxes[0].toStdString();
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(PhotoshopExchangeTest, add_without_a_project_folder_refuses)
{
    // Without a project folder there is nowhere to put the image, so the click must be refused
    // before any script runs; the counter staying at 0 shows that.
    window->dir_save.clear();
    int scripts = 0;
    auto previous = platform::set_photoshop_script_runner([&](QString const&, QString const&) {
        ++scripts;
        return QStringLiteral("undefined");
    });
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.text();
        return QMessageBox::Ok;
    });
    window->button_add_from_editor->click();
    EXPECT_EVENTUALLY(!boxes.isEmpty(), 5000);
    platform::set_photoshop_script_runner(previous);
    EXPECT_EQ(scripts, 0);
    EXPECT_TRUE(boxes[0].contains("project folder"));
}

} // namespace main_window_photoshop_test
