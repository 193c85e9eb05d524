/*
 * Runs the window's file writers while a hook replaces their temporary file with a symbolic link
 * at the moment of publishing. Each case prepares its folder, a snapshot is taken, the hook is
 * set, the writer runs, and the folder is compared with the snapshot. Writers report in different
 * ways, by a bool, an empty path or a message box, and each case turns that into one bool that is
 * true on success. The cases share one folder, one window and one list of box titles, so what a
 * case leaves behind is still there for the next.
 */
#include "project_window_fixture.h"

#include "ai_result.h"
#include "atomic_file.h"
#include "system_prompt_file_store.h"

#include "tl/app/message_box.h"
#include "tl/files/exiftool.h"
#include "tl/files/new_file.h"
#include "widget_reference.h"

#include <QBuffer>

#include <cstdio>

#include <unistd.h>

namespace writers_race_test {

using WritersWithALinkSwappedIn = ProjectWindowTest;

// Every entry of a folder with its bytes, or where a link points.
QMap<QString, QByteArray> snapshot(QString const& folder)
{
    QMap<QString, QByteArray> entries;
    QDir const dir(folder);
    for (QString const& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFileInfo const info(dir.filePath(name));
        QFile f(info.filePath());
        // A link is recorded by its target and not followed, otherwise it would look like a plain
        // file with the victim's bytes. What cannot be opened for reading, such as a subfolder, is
        // recorded as "?".
        entries.insert(name, info.isSymLink() ? "link to " + QFile::encodeName(info.symLinkTarget())
                                              : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?")));
    }
    return entries;
}

// The ASSERT macros return from this helper alone; the test that called it goes on after recording
// the failure.
void put(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray png_of(QImage const& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each writer of the window, with another program putting a link to a file
// outside in place of its temporary file just before it is published: the
// writer reports the failure, the file outside is untouched, and the folder
// holds what it held, old file and all, besides the link put there.
TEST_F(WritersWithALinkSwappedIn, every_writer_reports_the_failure_and_publishes_no_link)
{
    QStringList boxes;
    // Answers each box at once and keeps its title, so a writer that reports by a modal box does
    // not wait for a user.
    tl::scoped_message_box_answerer answerer([&boxes](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    // A folder of its own, so that the victim is in none of the snapshots.
    QTemporaryDir outside;
    QString const victim = outside.filePath("victim.png");
    put(victim, "outside");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray const picture_bytes = png_of(image);
    QString const others = QDir(folder()).filePath("others");
    QDir().mkpath(others);
    QString const chosen_image = QDir(others).filePath("chosen.png");
    // Stands in for the save dialog and returns the path whose old content the case prepares.
    window->choose_save_file = [&](QWidget*, QString const&, QString const&, QString const&) {
        return chosen_image;
    };
    tl::SystemPromptFileStore store;
    QString const system_prompts = QDir(folder()).filePath("system");
    vireo::result_image const result{tl::image_unified<tl::image_crossbreed>(image)};

    struct Case
    {
        char const* writer;
        QString folder;
        // Runs before the snapshot and without the hook, so the files it makes count as the old
        // state.
        std::function<void()> prepare;
        std::function<bool()> write;
    };
    std::vector<Case> const cases = {
        {"prompt file", others, [&] { put(QDir(others).filePath("prompt.json"), "{\"old\":1}"); },
         [&] { return tl::writeFileAtomically(QDir(others).filePath("prompt.json"), "{\"new\":1}"); }},
        {"system prompt edit", system_prompts,
         [&] {
             ASSERT_TRUE(store.setStoragePath(system_prompts));
             ASSERT_TRUE(store.load());
             // Saved normally first, so the failing write has an older entry to preserve.
             ASSERT_TRUE(store.upsert({"id-1", "Style", "old"}));
         },
         [&] { return store.upsert({"id-1", "Style", "new"}); }},
        {"Save Image to a chosen file", others,
         [&] {
             put(chosen_image, "old picture");
             window->do_load_image(picture("shown.png"));
             window->project_folder_previous.clear();
         },
         [&] {
             // The outcome of save_image is read from the boxes: one more than before means it
             // reported a failure.
             int const shown = boxes.size();
             window->save_image();
             return boxes.size() == shown;
         }},
        {"AI result with its tags", others, [] {},
         [&] {
             QString error;
             auto const tags = [](QString const& temp) {
                 return tl::exiftool::write_tags(temp, {{"XMP-dc:Description", "{}"}});
             };
             // An empty path is how this writer reports failure, so a non-empty one counts as
             // success.
             return !vireo::write_new_file(others, "result", "png", picture_bytes, tags, &error).isEmpty();
         }},
        {"AI result decoded", others, [] {},
         [&] {
             QString error;
             return !vireo::save_new_image(result, others, "decoded", "jpg", 85, &error).isEmpty();
         }},
        {"pasted screenshot", others, [] {}, [&] { return !window->write_screenshot(image, others).isEmpty(); }},
        {"reference slot", others,
         [&] {
             // Directs the slot's file into the folder that the snapshot covers.
             window->dir_save = others;
             window->reference_bar->setWidgetCount(1);
             tl::image_unified<tl::image_crossbreed> slot(image);
             window->reference_bar->widgetAt(0)->loadImageInternal(slot, true);
         },
         [&] { return !window->reference_bar->widgetAt(0)->save_to_project_folder().isEmpty(); }},
        {"Visual Inspiration save", others, [&] { window->dir_save = others; },
         [&] { return window->save_raw_image_bytes_to_workspace(picture_bytes, "inspiration", nullptr, nullptr); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.writer);
        c.prepare();
        QMap<QString, QByteArray> const before = snapshot(c.folder);
        QString swapped;
        tl::set_publish_hook_for_tests([&](QString const& temp) {
            // Only the first publish of a write is disturbed. A later one would otherwise
            // overwrite the recorded name, and the checks below would look for the wrong entry.
            if (!swapped.isEmpty())
                return;
            swapped = QFileInfo(temp).fileName();
            // symlink() fails if the name exists, so the link is made under a spare name and
            // renamed over the temporary file. The rename replaces it in one step and also uses up
            // the spare name, which therefore does not show in the later snapshot.
            QByteArray const staged = QFile::encodeName(QFileInfo(temp).absolutePath() + "/.staged-link");
            ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), staged.constData()), 0);
            ASSERT_EQ(::rename(staged.constData(), QFile::encodeName(temp).constData()), 0);
        });
        bool const ok = c.write();
        // Cleared before the checks and the next case, whose prepare step may itself publish a
        // file and must succeed.
        tl::set_publish_hook_for_tests({});
        EXPECT_FALSE(ok);
        // Without this, a writer that failed before reaching the publish step would pass although
        // no link was ever put in its way.
        ASSERT_FALSE(swapped.isEmpty());
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), "outside");
        QMap<QString, QByteArray> after = snapshot(c.folder);
        // take() also removes the link from the map, so the comparison that follows covers
        // everything else in the folder, including stray temporary files.
        EXPECT_EQ(after.take(swapped), "link to " + QFile::encodeName(victim));
        EXPECT_EQ(after, before);
        // The link is the other program's to remove.
        QFile::remove(QDir(c.folder).filePath(swapped));
    }
    // The writers with a window say so.
    EXPECT_EQ(boxes.size(), 3) << boxes.join(", ").toStdString();
}

} // namespace writers_race_test
