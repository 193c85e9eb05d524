/*
 * Runs the window's image saving from start to finish: a test loads or pastes a picture, calls
 * save_image or the raw-bytes save, then judges the file on disk by its name, its pixels and the
 * description embedded in it. The description is read by the exiftool program in a process of its
 * own, so it must be installed for the metadata tests. The window and its project folder come from
 * the fixture. Callbacks for file choosers and message boxes have to be in place before the call
 * that would open them, because they supply the user's answer.
 */
#include "project_window_fixture.h"
#include "image_bytes.h"
#include "wait_until.h"

#include "tl/app/message_box.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>

namespace main_window_saving_test {

using SavingTest = ProjectWindowTest;

// What exiftool itself reads back from the file.
QString description_of(QString const& path)
{
    QProcess exiftool;
    // The option -s3 prints the bare value without a tag name, so the result can be compared with
    // the JSON text directly. If the program cannot be started, the result is an empty string,
    // which matches none of the expected descriptions.
    exiftool.start("exiftool", {"-s3", "-XMP-dc:Description", path});
    exiftool.waitForFinished(30000);
    return QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
}

QStringList saved_files(QString const& folder, QString const& stem, QString const& suffix)
{
    QStringList out;
    // The name must be the stem, a space, a timestamp down to milliseconds, an optional counter
    // and the suffix. With the stem "sky", "sky 2024-01-02 03-04-05-678.png" matches and "sky.png"
    // does not, so a source with a plain name is never counted as a save. The stem is escaped, but
    // the suffix enters the pattern as it is.
    QRegularExpression const pattern("^" + QRegularExpression::escape(stem) +
                                     R"( \d{4}-\d\d-\d\d \d\d-\d\d-\d\d-\d{3}( \d+)?\.)" + suffix + "$");
    for (QString const& name : QDir(folder).entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            out << name;
    return out;
}

TEST_F(SavingTest, save_image_writes_a_new_timestamped_png_with_prompt_and_model)
{
    // The source already carries a timestamp. The save has to replace it: a name with a second
    // timestamp after the first would not match the stem "sky". The source itself does match and
    // is therefore taken out of the list below.
    QString const source = picture("sky 2024-01-02 03-04-05-678.png");
    window->do_load_image(source);
    window->file_prompt = "a \"blue\" sky";
    window->file_model = "Painter 2";
    window->current_ai_model_id = "m1";
    window->ai_models.insert("m1", {});
    window->save_image();

    QStringList saved = saved_files(folder(), "sky", "png");
    saved.removeAll(QFileInfo(source).fileName());
    ASSERT_EQ(saved.size(), 1) << QDir(folder()).entryList().join(", ").toStdString();
    QString const path = dir.filePath(saved[0]);
    EXPECT_EQ(description_of(path), R"({"model":"Painter 2","prompt":"a \"blue\" sky"})");
    EXPECT_EQ(QImage(path).size(), QSize(48, 32));
    // No temporary file remains.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The detector shows the new file.
    EXPECT_EVENTUALLY((window->image_current_path) == (path), 5000);
}

TEST_F(SavingTest, the_saved_file_has_the_pictures_pixels_row_for_row)
{
    // Every pixel differs from its neighbours, so a flipped, shifted or
    // swapped-channel render shows.
    QImage image(37, 23, QImage::Format_ARGB32);
    // The largest red is 36 * 6 = 216 and the largest green 22 * 11 = 242, so neither overflows a
    // byte. A step to the right changes red by 6 and a step down changes green by 11.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 11, (x * 7 + y * 3) % 256));
    QString const source = dir.filePath("rows.png");
    ASSERT_TRUE(image.save(source, "PNG"));
    window->do_load_image(source);
    void const* const pixels = window->image_current.data();
    window->save_image();

    QStringList const saved = saved_files(folder(), "rows", "png");
    ASSERT_EQ(saved.size(), 1);
    // PNG is lossless, so exact equality can be asked for once both images have the same pixel
    // format.
    QImage const back = QImage(dir.filePath(saved[0])).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    // The picture the window holds is the one it held: the save rendered beside it.
    EXPECT_EQ(window->image_current.data(), pixels);
}

TEST_F(SavingTest, a_jpeg_is_written_from_strips_that_join_without_a_seam)
{
    // Strips of two rows, the last of one; the colour follows the row, so a
    // strip out of place or a row written twice shows.
    int const width = 100, height = 7;
    // This makes 800 bytes, two rows of 100 pixels at 4 bytes each, so the seven rows are split 2,
    // 2, 2 and 1. It has to be set before the save, which reads it.
    window->save_strip_bytes = width * 4 * 2;
    QImage image(width, height, QImage::Format_RGB32);
    // Red climbs by 36 a row from 0 to 216 while green falls from 255 to 39. A row in the wrong
    // place is thus off by at least 36, three times the tolerance used at the end.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(y * 36, 255 - y * 36, x % 2 ? 200 : 40));
    QString const source = dir.filePath("wide.jpg");
    ASSERT_TRUE(image.save(source, "JPEG", 100));
    window->do_load_image(source);
    // The reference is the picture as the window decoded it, not the one drawn above, since
    // writing the source as JPEG has already changed its colours a little.
    QImage const shown = window->image_current.to_crossbreed();
    window->save_image();

    QStringList const saved = saved_files(folder(), "wide", "jpeg");
    ASSERT_EQ(saved.size(), 1);
    QImage const back = QImage(dir.filePath(saved[0])).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), image.size());
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only red and green are compared, as they carry the row number; blue depends on the
            // column alone.
            QRgb const a = back.pixel(x, y), b = shown.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))});
        }
    EXPECT_LE(worst, 12);
}

TEST_F(SavingTest, metadata_settings_off_write_an_empty_object_and_jpeg_sources_save_as_jpeg)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QString const source = dir.filePath("photo.jpg");
    ASSERT_TRUE(image.save(source, "JPEG"));
    window->do_load_image(source);
    window->file_prompt = "hidden";
    QSettings().setValue("metadata_save_prompt", false);
    QSettings().setValue("metadata_save_ai_model", false);
    window->save_image();
    // The second save follows at once and must still get a name of its own instead of replacing
    // the first file.
    window->save_image();

    QStringList const saved = saved_files(folder(), "photo", "jpeg");
    ASSERT_EQ(saved.size(), 2);
    for (QString const& name : saved)
        EXPECT_EQ(description_of(dir.filePath(name)), "{}");
    // Prompt on, model unknown: only the prompt, empty when the image had none.
    QSettings().setValue("metadata_save_prompt", true);
    // The model setting is still off from above, so the description may hold no model key. An
    // empty prompt is written as an empty string and not left out.
    window->file_prompt.clear();
    window->save_image();
    QStringList const third = saved_files(folder(), "photo", "jpeg");
    ASSERT_EQ(third.size(), 3);
    for (QString const& name : third)
        if (!saved.contains(name)) {
            EXPECT_EQ(description_of(dir.filePath(name)), R"({"prompt":""})");
        }
}

TEST_F(SavingTest, without_any_project_folder_the_user_chooses_the_file)
{
    paste_picture();
    ASSERT_TRUE(window->image_current_path.isEmpty());

    QString filter;
    // The chooser captures this by reference: while it is empty the chooser acts as cancelled, and
    // once it is set below the same callback returns a path.
    QString answer;
    window->choose_save_file = [&](QWidget*, QString const& title, QString const&, QString const& f) {
        EXPECT_EQ(title, "Save Image");
        filter = f;
        return answer;
    };
    window->save_image(); // cancelled: nothing written
    EXPECT_TRUE(filter.endsWith(";;Targa (*.tga *.tagra)"));
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());

    answer = dir.filePath("chosen.png");
    window->save_image();
    EXPECT_EQ(QImage(answer).size(), QSize(20, 10));
    // A file chosen by hand becomes the current picture, and its folder becomes the project
    // folder.
    EXPECT_EQ(window->image_current_path, answer);
    EXPECT_EQ(window->dir_save, folder());
}

TEST_F(SavingTest, a_pasted_image_with_a_gone_project_folder_never_lands_in_the_working_directory)
{
    QTemporaryDir gone;
    window->do_load_image(picture("a.png", Qt::red, gone.path()));
    gone.remove();
    // The paste says the folder is gone and offers a chooser: cancelled.
    tl::scoped_message_box_answerer answer([](QMessageBox&) { return QMessageBox::Ok; });
    // An empty folder name stands for a cancelled chooser, so the window gets no replacement for
    // the removed folder.
    window->choose_folder = [](QWidget*, QString const&, QString const&) { return QString(); };
    paste_picture();
    // Without a path of its own the picture offers no other folder to save into, and the save has
    // to ask for a file, exactly once.
    window->image_current_path.clear();
    int asked = 0;
    window->choose_save_file = [&](QWidget*, QString const&, QString const&, QString const&) {
        ++asked;
        return QString();
    };
    QStringList const before = QDir::current().entryList(QDir::Files);
    window->save_image();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
}

// A shared or synced folder may hold links at the names a save uses: the save
// never writes through them and leaves a regular file.
TEST_F(SavingTest, save_image_never_writes_through_links_planted_in_the_folder)
{
    paste_picture();
    QTemporaryDir outside;
    QString const victim = outside.filePath("victim.png");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("outside") == 7);
    file.close();
    QString const chosen = dir.filePath("chosen.png");
    // Both names lead to the outside file: the hidden one used while the save is being written,
    // and the final one. Writing through either would change the text "outside", which is read
    // back below.
    ASSERT_TRUE(QFile::link(victim, dir.filePath(".chosen.saving.png")));
    ASSERT_TRUE(QFile::link(victim, chosen));
    window->choose_save_file = [&](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
    window->save_image();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "outside");
    EXPECT_FALSE(QFileInfo(chosen).isSymLink());
    EXPECT_EQ(QImage(chosen).size(), QSize(20, 10));
}

// ExifTool writes through its own longer name beside the file: names up to
// the limit still save, with their metadata.
TEST_F(SavingTest, save_image_of_a_long_name_keeps_its_metadata)
{
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    // The saved name is 222 + 1 for the space + 23 for the timestamp + 4 for ".png" = 250 bytes.
    // Common Linux file systems allow 255, so only five are left for anything a tool appends to
    // the name while it rewrites the file.
    QString const stem(222, QLatin1Char('n'));
    window->do_load_image(picture(stem + ".png"));
    window->file_prompt = "long";
    window->save_image();

    QStringList const saved = saved_files(folder(), stem, "png");
    ASSERT_EQ(saved.size(), 1) << boxes.join(", ").toStdString();
    EXPECT_EQ(saved[0].toUtf8().size(), 250);
    EXPECT_EQ(description_of(dir.filePath(saved[0])), R"({"prompt":"long"})");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
}

// The metadata are the reason to save through the program: a save without
// them says so, and the model the picture came with is kept even while the
// model list is not loaded.
TEST_F(SavingTest, metadata_that_cannot_be_written_is_reported_and_the_model_is_kept)
{
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    paste_picture();
    // ExifTool does not write BMP files, which makes the metadata step fail after the image itself
    // was written. The image must stay, and exactly one message must name it.
    QString const bitmap = dir.filePath("chosen.bmp");
    window->choose_save_file = [&](QWidget*, QString const&, QString const&, QString const&) { return bitmap; };
    window->save_image();
    EXPECT_EQ(QImage(bitmap).size(), QSize(20, 10));
    EXPECT_EQ(boxes, QStringList{"Metadata Not Saved|The image was saved to:\n\n" + bitmap +
                                 "\n\nbut its prompt and model could not be written into it."});

    boxes.clear();
    window->do_load_image(picture("painted.png"));
    window->file_prompt = "p";
    window->file_model = "Painter 2";
    // With an empty model list the name can only come from file_model, which the description must
    // still carry.
    window->ai_models.clear();
    window->save_image();
    QStringList const saved = saved_files(folder(), "painted", "png");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(description_of(dir.filePath(saved[0])), R"({"model":"Painter 2","prompt":"p"})");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
}

TEST_F(SavingTest, raw_bytes_go_through_a_part_file_and_bad_ones_are_refused)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray const png = vireo_test::image_bytes(image);

    QString saved, error;
    window->dir_save.clear();
    EXPECT_FALSE(window->save_raw_image_bytes_to_workspace(png, "x", &saved, &error));
    EXPECT_EQ(error, "The project folder does not exist and could not be created:\n\n");

    // Neither of the two folders exists yet. Bytes that do not decode are refused before any
    // folder is created, so a failed call leaves nothing behind.
    window->dir_save = dir.filePath("new/sub");
    EXPECT_FALSE(window->save_raw_image_bytes_to_workspace("garbage", "x", &saved, &error));
    EXPECT_EQ(error, "The full-size image payload could not be decoded.");
    EXPECT_FALSE(QFileInfo::exists(window->dir_save));

    // The label is trimmed, so the name starts with "visual", and the missing folders are created
    // on the way. The error text left by the refused call has to be emptied on success.
    ASSERT_TRUE(window->save_raw_image_bytes_to_workspace(png, "  visual  ", &saved, &error));
    EXPECT_TRUE(error.isEmpty());
    QRegularExpression const name(R"(/new/sub/visual \d{4}-\d\d-\d\d \d\d-\d\d-\d\d-\d{3}\.png$)");
    EXPECT_TRUE(name.match(saved).hasMatch())
        << saved.toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the very bytes passed in; encoding the image again could change them.
    EXPECT_EQ(file.readAll(), png);
    EXPECT_FALSE(QFileInfo::exists(saved + ".part"));
    // Both result pointers are optional.
    EXPECT_TRUE(window->save_raw_image_bytes_to_workspace(png, "visual", nullptr, nullptr));
}

} // namespace main_window_saving_test
