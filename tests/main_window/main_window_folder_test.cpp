/*
 * Drives a main window through what can happen to its project folder: opening it, files arriving,
 * changing or vanishing in it, pastes, drops and requests for another folder. Most tests load a
 * picture with do_load_image, which sets dir_save, the watched directory and the tiles, then
 * change files on disk and call newcomer_detector by hand. A new file is opened once a second scan
 * finds it as the first one left it, so these calls mostly come in pairs. Checks of work that
 * finishes later go through EXPECT_EVENTUALLY, which waits for the condition. The listing observer
 * is a hook shared by the whole process, so a test that sets it must clear it before its captured
 * locals go.
 */
#include "image_bytes.h"
#include "platform_mime_data.h"
#include "project_window_fixture.h"
#include "svg_reader_stand_in.h"
#include "wait_until.h"
#include "ends_in_time.h"

#include "project_files.h"
#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/files/exiftool.h"
#include "tl/widgets/button_dark.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace main_window_folder_test {

using FolderTest = ProjectWindowTest;

// Keeps the order of thumbnails(), so comparing the result with a list checks the order of the
// tiles as well as which files have one.
QStringList tile_names(MainWindow const& window)
{
    QStringList names;
    for (widget_thumbnail* tile : window.thumbnails())
        names << QFileInfo(tile->path).fileName();
    return names;
}

TEST_F(FolderTest, opening_a_folder_shows_its_first_image_by_name_and_becomes_the_project_folder)
{
    // The bar is set to sort by modification, yet the first image is expected by name: "C" (code
    // 67) comes before "a" (97) and "b" (98).
    QSettings().setValue("thumbnail_sorting", "modification");
    picture("b.png");
    picture("a.png");
    picture("C.png");
    window->do_load_image(folder());

    EXPECT_EQ(window->image_current_path, dir.filePath("C.png")); // case-sensitive name order
    EXPECT_EQ(window->image_current.width(), 48);
    EXPECT_EQ(window->view_stack->currentIndex(), 0);
    EXPECT_EQ(window->dir_save, folder());
    EXPECT_EQ(window->project_folder_previous, QStringList{folder()});
    EXPECT_EQ(QSettings().value("path_image_loaded").toString(), folder() + "/");
    EXPECT_EQ(QSettings().value("image_loaded").toString(), dir.filePath("C.png"));
    // The watched directory and path_image_loaded carry a trailing slash while dir_save does not.
    // The strings are compared exactly, so the two forms must not be mixed.
    EXPECT_EQ(window->folder_watcher.directories(), QStringList{folder() + "/"});
    EXPECT_EQ(window->button_folder->toolTip(), folder());
    EXPECT_EQ(tile_names(*window).size(), 3);
    widget_thumbnail* shown = nullptr;
    for (widget_thumbnail* tile : window->thumbnails())
        if (tile->path == dir.filePath("C.png"))
            shown = tile;
    ASSERT_TRUE(shown);
    // The selection is a static pointer shared by the tiles and may be set only after the load
    // returns, hence the wait. Finding the tile first makes sure that a null selection cannot
    // match a null expectation.
    EXPECT_EVENTUALLY((widget_thumbnail::widget_thumbnail_selected.data()) == (shown), 2000);

    // The menu: reveal, separator, then the folder.
    QList<QAction*> const actions = window->menu_project_folder->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Show in File Manager");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QDir::toNativeSeparators(folder()) + QDir::separator());
}

TEST_F(FolderTest, an_empty_folder_shows_the_quick_start_page_and_clears_the_keys)
{
    window->do_load_image(picture("only.png"));
    ASSERT_EQ(window->view_stack->currentIndex(), 0);
    // Seeded so that the check further down can tell a key that was cleared from one that was
    // never written.
    QSettings().setValue("settings_file_last_image", dir.filePath("only.png"));
    QTemporaryDir empty;
    window->do_load_image(empty.path());

    EXPECT_EQ(window->view_stack->currentIndex(), 1);
    EXPECT_TRUE(window->image_current_path.isEmpty());
    EXPECT_FALSE(window->image_current);
    EXPECT_TRUE(window->image_markings.isNull());
    EXPECT_EQ(QSettings().value("image_loaded").toString(), QString());
    EXPECT_EQ(QSettings().value("settings_file_last_image").toString(), QString());
    EXPECT_EQ(window->dir_save, QDir(empty.path()).absolutePath());
    EXPECT_TRUE(window->quick_start_loaded);
    EXPECT_TRUE(window->thumbnails().empty());
    // The empty folder joins the history too: the folder of only.png and this one make two.
    EXPECT_EQ(window->project_folder_previous.size(), 2);
}

TEST_F(FolderTest, the_file_system_root_changes_nothing)
{
    // Loading a picture first gives the root request something it could overwrite: both the
    // project folder and the picture must outlast it.
    window->do_load_image(picture("a.png"));
    window->do_load_image("/");
    EXPECT_EQ(window->dir_save, folder());
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
}

// No scan is called by hand here, so the window's own watching has to notice the file, confirm it
// and leave the quick start page.
TEST_F(FolderTest, a_new_file_is_loaded_and_gets_a_tile)
{
    QTemporaryDir empty;
    window->do_load_image(empty.path());
    ASSERT_EQ(window->view_stack->currentIndex(), 1);
    QString const arrival = picture("arrival.png", Qt::green, empty.path());
    EXPECT_EVENTUALLY((window->image_current_path) == (arrival), 5000);
    EXPECT_EQ(window->view_stack->currentIndex(), 0);
    // Opening an arrival also fits the view to it.
    EXPECT_TRUE(window->view_fitted);
    EXPECT_EVENTUALLY((tile_names(*window)) == (QStringList{"arrival.png"}), 2000);
}

TEST_F(FolderTest, two_new_files_at_once_load_one_and_both_get_tiles)
{
    window->do_load_image(picture("old.png"));
    // Both files exist before the detector looks.
    QString const one = picture("one.png"), two = picture("two.png");
    // The first scan only notes both files, the second finds them unchanged and takes them
    // together.
    window->newcomer_detector(false); // seen once: they may still be arriving
    EXPECT_EQ(window->image_current_path, dir.filePath("old.png"));
    window->newcomer_detector(false);
    // Which of the two is opened is left open on purpose; the tiles below are the same either way.
    EXPECT_TRUE(window->image_current_path == one || window->image_current_path == two);
    EXPECT_EQ(tile_names(*window), (QStringList{"old.png", "one.png", "two.png"}));
    // The other one is no longer new.
    QString const shown = window->image_current_path;
    // If the file that was not opened still counted as new, this further scan would switch the
    // picture to it.
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, shown);
}

TEST_F(FolderTest, an_arrival_is_opened_and_gets_its_tile_with_the_listing_of_the_scan_that_confirmed_it)
{
    // The number is padded to two digits, giving IMG_00.png to IMG_11.png, so that order by name
    // equals order by number.
    for (int i = 0; i < 12; ++i)
        picture(QStringLiteral("IMG_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    window->do_load_image(dir.filePath("IMG_05.png"));
    // A poll from the timer would add a scan, and with it a listing, to the exact count below.
    window->newcomer_timer.stop();
    // The scans below stand for the watcher's notifications.
    window->folder_watcher.blockSignals(true);
    // A scan still under way could report its listing to the observer installed below and spoil
    // the count, so it has to end first.
    window->newcomer_scanner.wait_until_idle();
    // The name falls between two existing ones: "." sorts before "a", so the order is IMG_05.png,
    // IMG_05a.png, IMG_06.png. That makes 05 and 06 the neighbours expected at the end.
    QString const arrival = picture("IMG_05a.png", Qt::green);
    window->newcomer_detector(false); // seen: it may still be arriving

    QStringList listed, decoded;
    // Connected before the confirming scan, because the neighbours may be decoded as soon as the
    // arrival is loaded. The window as context object makes the handler run on the window's
    // thread.
    QObject::connect(&window->image_loader, &tl::background_image_loader_freeimage::signal_image_loaded,
                     window.get(), [&](auto const&, QString const& file) { decoded << QFileInfo(file).fileName(); });
    // Installed after the first scan, so it counts the confirming scan and whatever the load it
    // triggers might list.
    vireo::image_listing_observer() = [&](QString const& folder) { listed << folder; };
    window->newcomer_detector(false); // held still: taken
    // The observer holds a reference to a local list, so it is cleared before the assertion below
    // can leave the test early.
    vireo::image_listing_observer() = nullptr;
    window->folder_watcher.blockSignals(false);
    ASSERT_EQ(window->image_current_path, arrival);
    EXPECT_EQ(QColor(window->image_current.to_crossbreed().pixel(10, 10)), QColor(Qt::green));
    EXPECT_TRUE(tile_names(*window).contains("IMG_05a.png"));
    // The load's own snapshot, its neighbours and the bar took no listing of their own.
    EXPECT_EQ(listed.size(), 1) << qPrintable(listed.join("\n"));
    // Both neighbours by name are decoded ahead from that listing.
    EXPECT_EVENTUALLY(decoded.contains("IMG_05.png") && decoded.contains("IMG_06.png"), 10000);
}

// The project folder by other spellings: with a trailing separator, through
// "..", or relative to the working folder. The detector's listing serves them
// all, and only its parent is another folder.
TEST_F(FolderTest, other_spellings_of_the_project_folder_are_the_same_folder)
{
    window->do_load_image(picture("a.png"));
    ASSERT_EQ(window->dir_save, folder());
    QString const working = QDir::currentPath();
    // Moving to the parent folder lets the bare folder name and "./name/" resolve to the project
    // folder.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(folder()).absolutePath()));
    // The working folder belongs to the whole process, so a destructor puts it back even when an
    // assertion returns early.
    struct restore_working_folder
    {
        QString path;
        ~restore_working_folder() { QDir::setCurrent(path); }
    } const restore{working};
    QString const name = QFileInfo(folder()).fileName();

    int listings = 0;
    vireo::image_listing_observer() = [&](QString const&) { ++listings; };
    // Covers a trailing separator, a detour through "..", a bare relative name, and a relative
    // name with both "./" and a trailing separator.
    for (QString const& spelling : {folder() + "/", folder() + "/sub/..", name, "./" + name + "/"}) {
        SCOPED_TRACE(qPrintable(spelling));
        EXPECT_TRUE(window->watches_only(spelling));
        // One path comes back, that of a.png, while the counter stays at zero: the answer is taken
        // from what the detector already holds.
        EXPECT_EQ(window->project_listing_paths(spelling).size(), 1);
    }
    EXPECT_EQ(listings, 0);
    EXPECT_FALSE(window->watches_only(folder() + "/.."));
    // The parent is another folder, so it has to be listed from disk, which shows that the
    // observer was working while it counted zero above.
    window->project_listing_paths(folder() + "/..");
    EXPECT_EQ(listings, 1);
    // Cleared because the observer refers to the local counter, which ends with the test.
    vireo::image_listing_observer() = nullptr;
}

TEST_F(FolderTest, an_empty_file_waits_until_it_has_content_and_a_rename_counts_as_new)
{
    window->do_load_image(picture("a.png"));
    QString const late = dir.filePath("late.png");
    // The temporary QFile creates the file and closes it at once, leaving it at zero bytes.
    QFile(late).open(QIODevice::WriteOnly);
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    // An empty file stays out of the snapshot of known files, otherwise it would no longer count
    // as new once its content came.
    EXPECT_FALSE(window->newcomer_snapshot.contains(late));

    picture("late.png", Qt::yellow);
    // With content the file starts from the beginning: one scan to see it, a second to find it
    // unchanged.
    window->newcomer_detector(false);
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, late);

    // Files are known by path, so an old picture under another name is an arrival and needs its
    // own two scans. The tile of the old name goes as well.
    ASSERT_TRUE(QFile::rename(dir.filePath("a.png"), dir.filePath("renamed.png")));
    window->newcomer_detector(false);
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, dir.filePath("renamed.png"));
    EXPECT_EQ(tile_names(*window), (QStringList{"late.png", "renamed.png"}));
}

TEST_F(FolderTest, a_file_still_being_written_is_taken_once_it_holds_still)
{
    // Collects the titles of message boxes, to show at the end that the partial file was never
    // opened with an error message.
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    window->do_load_image(picture("a.png"));
    QImage big(300, 200, QImage::Format_ARGB32);
    big.fill(QColor(10, 200, 30));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(big.save(&buffer, "PNG"));
    }
    QString const path = dir.filePath("big.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A third of the encoded bytes, followed by a flush so that they leave QFile's buffer and the
    // scan sees a file that has begun but is not complete.
    ASSERT_EQ(file.write(bytes.left(bytes.size() / 3)), bytes.size() / 3);
    file.flush();
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));

    file.write(bytes.mid(bytes.size() / 3));
    file.close();
    // The size differs from the previous scan, so the wait starts over. The scans see a third, the
    // whole and the whole again, and only the last pair matches.
    window->newcomer_detector(false); // grown since the last scan
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    window->newcomer_detector(false); // unchanged: arrived
    EXPECT_EQ(window->image_current_path, path);
    EXPECT_EQ(window->image_current.width(), 300);
    // Row 190 of 200 lies near the bottom, where a picture decoded from the first third of the
    // bytes would not have its colour yet.
    EXPECT_EQ(QColor(window->image_current.to_crossbreed().pixel(150, 190)), QColor(10, 200, 30));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

TEST_F(FolderTest, an_arrival_in_a_folder_too_slow_to_poll_is_confirmed_and_shown)
{
    window->do_load_image(picture("a.png"));
    // Every scan counts as slow, and the watcher stays quiet: the scans below
    // stand for its notifications.
    window->newcomer_slow_scan_seconds = 0;
    window->folder_watcher.blockSignals(true);
    window->newcomer_timer.stop();
    window->newcomer_detector(false);
    EXPECT_FALSE(window->newcomer_timer.isActive()); // nothing new: no poll

    QString const arrival = picture("b.png");
    window->newcomer_detector(false); // the notification of its arrival
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    // An unconfirmed file starts the timer even in a slow folder. The watcher may not report again
    // once writing has ended, and then nothing else would cause the second look.
    EXPECT_TRUE(window->newcomer_timer.isActive());
    // Looked at again well before the next poll would.
    EXPECT_LT(window->newcomer_timer.interval(), 1000);
    // The watcher is blocked and no scan is called by hand here, so the confirming look has to
    // come from the timer.
    EXPECT_EVENTUALLY((window->image_current_path) == (arrival), 10000);
    EXPECT_EQ(tile_names(*window), (QStringList{"a.png", "b.png"}));
    // Confirmed: the slow folder is left to the watcher again.
    EXPECT_EVENTUALLY(!window->newcomer_timer.isActive(), 10000);
    window->folder_watcher.blockSignals(false);
}

TEST_F(FolderTest, a_file_rewritten_in_place_gets_its_tile_made_again)
{
    window->do_load_image(picture("a.png"));
    picture("b.png");
    // Two scans bring b.png in as an arrival, so that the rewrite below concerns a file the
    // detector already knows.
    window->newcomer_detector(false);
    window->newcomer_detector(false);
    // Looks the tile up afresh on each call, so no pointer is kept across a rebuild of the bar.
    auto tile = [this]() -> widget_thumbnail* {
        for (widget_thumbnail* t : window->thumbnails())
            if (QFileInfo(t->path).fileName() == "b.png")
                return t;
        return nullptr;
    };
    // The preview of the first version must be there before the rewrite; otherwise the wider size
    // could come from a first decode instead of a remake.
    ASSERT_EVENTUALLY(tile() && tile()->original_size == QSize(48, 32), 5000);

    QImage wider(96, 40, QImage::Format_ARGB32);
    wider.fill(Qt::red);
    ASSERT_TRUE(wider.save(dir.filePath("b.png"), "PNG"));
    QFile touched(dir.filePath("b.png"));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Moves the modification time five seconds ahead, so the rewrite differs from the first
    // version even on a file system that stores times coarsely. Qt needs the file open to set it.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    window->newcomer_detector(false);
    // The bar follows the new content: the size goes from 48 x 32 to 96 x 40 under the same path.
    EXPECT_EVENTUALLY(tile() && tile()->original_size == QSize(96, 40), 5000);
}

TEST_F(FolderTest, a_deleted_project_folder_is_no_longer_watched)
{
    QTemporaryDir gone;
    window->do_load_image(picture("a.png", Qt::red, gone.path()));
    // Makes sure that a directory was watched at all, so that the empty list below means
    // something.
    ASSERT_FALSE(window->folder_watcher.directories().isEmpty());
    gone.remove();
    // The scan itself has to notice that the folder is gone. It drops the watch and the snapshot
    // together, so no files of the deleted folder stay known.
    window->newcomer_detector(false);
    EXPECT_TRUE(window->folder_watcher.directories().isEmpty());
    EXPECT_TRUE(window->newcomer_snapshot.isEmpty());
}

TEST_F(FolderTest, detection_disabled_scans_nothing)
{
    window->do_load_image(picture("a.png"));
    window->newcomer_detection_enabled = false;
    picture("b.png");
    window->newcomer_detector(false);
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    window->newcomer_detection_enabled = true;
}

// Tries three ways to another project folder while processing runs: a drop from outside, the
// request for a folder, and the menu entry. Each has to be refused with one box.
TEST_F(FolderTest, folder_changes_wait_while_ai_processing_runs)
{
    window->do_load_image(picture("a.png"));
    QStringList titles;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        titles << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    window->ai_processing = true;
    QTemporaryDir other;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(picture("b.png", Qt::red, other.path()))});
    window->load_mime(&mime, Qt::NoModifier);
    // Without a usable folder validate_dir_save would have to ask for one, and that is what must
    // be refused while processing runs.
    window->dir_save.clear();
    EXPECT_FALSE(window->validate_dir_save());
    // The folder entries come after the reveal action and the separator, so the last action is a
    // project folder.
    window->menu_project_folder->actions().last()->trigger();
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(titles.value(0), "AI processing in progress|Please wait for the AI processing to finish before "
                               "changing working folder.");
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    window->ai_processing = false;
}

TEST_F(FolderTest, validate_dir_save_asks_for_a_folder_only_without_a_usable_one)
{
    int asked = 0;
    QString answer;
    // Replaces the folder dialog. It returns whatever the variable answer holds at the time of the
    // call, and an empty string stands for a cancelled dialog.
    window->choose_folder = [&](QWidget*, QString const& title, QString const& start) {
        ++asked;
        EXPECT_EQ(title, "Select Project Folder");
        // Inside the folder of the last image (or its nearest existing
        // parent), with no file name.
        QString const last =
            window->settings
                .value("path_image_loaded", QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                .toString();
        EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();
        // The dialog starts at the remembered path or at one of its parents, so its start has to
        // be a prefix of that path.
        EXPECT_TRUE(last.startsWith(start)) << start.toStdString();
        return answer;
    };
    window->dir_save.clear();
    // The answer is still empty, so this call counts as cancelled and leaves no usable folder.
    EXPECT_FALSE(window->validate_dir_save());
    picture("a.png");
    answer = folder();
    EXPECT_TRUE(window->validate_dir_save());
    EXPECT_EQ(window->dir_save, folder());
    EXPECT_TRUE(window->image_current_path.isEmpty()); // nothing on screen, nothing loaded
    EXPECT_TRUE(window->validate_dir_save());
    // Three calls, two questions: the cancelled one and the accepted one. The third finds dir_save
    // usable and returns without asking.
    EXPECT_EQ(asked, 2);
}

TEST_F(FolderTest, a_folder_chosen_for_a_request_keeps_the_picture_and_writes_a_paste_into_it)
{
    QTemporaryDir empty;
    picture("a.png");
    // One folder already holds a picture and the other is empty. Neither may take over the view:
    // a.png is not opened, and the quick start page does not appear.
    for (QString const& chosen : {folder(), QDir(empty.path()).absolutePath()}) {
        // Clearing both puts the window back to having no folder and no file, so the second round
        // starts like the first.
        window->dir_save.clear();
        window->image_current_path.clear();
        paste_picture(); // no usable folder: shown without a file
        ASSERT_TRUE(window->image_current_path.isEmpty());
        window->choose_folder = [&](QWidget*, QString const&, QString const&) { return chosen; };

        // Accepting a folder also writes the picture that had no file so far, which then gets the
        // path of the new screenshot.
        EXPECT_TRUE(window->validate_dir_save());
        EXPECT_EQ(window->dir_save, chosen);
        QStringList const shots = QDir(chosen).entryList({"Screenshot *.png"});
        ASSERT_EQ(shots.size(), 1) << chosen.toStdString();
        QString const shot = QDir(chosen).filePath(shots[0]);
        EXPECT_EQ(window->image_current_path, shot);
        EXPECT_EQ(window->image_current.width(), 20);
        // The file is read back from disk to compare its size and a pixel with the pasted 20 x 10
        // magenta picture, not just the copy in memory.
        EXPECT_EQ(QImage(shot).size(), QSize(20, 10));
        EXPECT_EQ(QImage(shot).pixel(3, 3), QColor(Qt::magenta).rgb());
        // The written file is not new to the detector: the picture stays.
        window->newcomer_detector(false);
        window->newcomer_detector(false);
        EXPECT_EQ(window->image_current_path, shot);
        EXPECT_EQ(window->view_stack->currentIndex(), 0);
        // Removed so that the search for screenshots in folder() at the end of the test finds none
        // left over from the first round.
        QFile::remove(shot);
    }

    // A picture with a file keeps it; the folder only changes.
    QTemporaryDir elsewhere;
    // This picture comes from a file, so choosing a folder must neither write a screenshot nor
    // move the picture's path.
    window->do_load_image(picture("b.png", Qt::red, elsewhere.path()));
    window->dir_save.clear();
    window->choose_folder = [&](QWidget*, QString const&, QString const&) { return folder(); };
    EXPECT_TRUE(window->validate_dir_save());
    EXPECT_EQ(window->dir_save, folder());
    EXPECT_EQ(window->image_current_path, QDir(elsewhere.path()).filePath("b.png"));
    EXPECT_TRUE(QDir(folder()).entryList({"Screenshot *.png"}).isEmpty());
}

TEST_F(FolderTest, a_load_asked_for_during_a_metadata_read_runs_after_it)
{
    QString const a = picture("a.png"), b = picture("b.png", Qt::red);
    ASSERT_TRUE(tl::exiftool::write_tags(a, {{"XMP-dc:Description", R"({"prompt":"first"})"}}));
    ASSERT_TRUE(tl::exiftool::write_tags(b, {{"XMP-dc:Description", R"({"prompt":"second","model":"m2"})"}}));
    // Fires at the first event the load lets through.
    QTimer::singleShot(0, window.get(), [&] { window->do_load_image(b); });
    // Reading the metadata lets events through, so the timer asks for b while a is still loading.
    // The request waits in loads_waiting and runs before this call returns, which is why the
    // checks follow without a wait.
    window->do_load_image(a);
    EXPECT_EQ(window->image_current_path, b);
    // Prompt and model must both belong to b. The late metadata of a would leave "first" and no
    // model here.
    EXPECT_EQ(window->file_prompt, "second");
    EXPECT_EQ(window->file_model, "m2");
    EXPECT_FALSE(window->loading_image);
    EXPECT_TRUE(window->loads_waiting.isEmpty());
}

TEST_F(FolderTest, metadata_without_json_leaves_prompt_and_model_empty)
{
    QString const a = picture("a.png"), b = picture("b.png");
    ASSERT_TRUE(tl::exiftool::write_tags(a, {{"XMP-dc:Description", R"({"prompt":"only prompt"})"}}));
    ASSERT_TRUE(tl::exiftool::write_tags(b, {{"XMP-dc:Description", "plain words"}}));
    window->do_load_image(a);
    EXPECT_EQ(window->file_prompt, "only prompt");
    // A key missing from the JSON gives an empty string.
    EXPECT_EQ(window->file_model, "");
    window->do_load_image(b);
    // The prompt of a was set just before, so this also shows that loading a file without JSON
    // clears the old value.
    EXPECT_EQ(window->file_prompt, "");
}

TEST_F(FolderTest, pasted_image_data_becomes_a_screenshot_file_that_the_detector_shows)
{
    window->do_load_image(picture("a.png"));
    paste_picture();
    QStringList const shots = QDir(folder()).entryList({"Screenshot *.png"});
    ASSERT_EQ(shots.size(), 1);
    // Matches names such as "Screenshot 2001-02-03 04-05-06-789.png": date, time and three digits
    // of milliseconds, with hyphens because a colon is not allowed in file names on every
    // platform.
    QRegularExpression const name(R"(^Screenshot \d{4}-\d\d-\d\d \d\d-\d\d-\d\d-\d{3}\.png$)");
    EXPECT_TRUE(name.match(shots[0]).hasMatch())
        << shots[0].toStdString();
    // The paste writes the file, and the picture on screen changes when the detector takes it,
    // hence the wait.
    EXPECT_EVENTUALLY((window->image_current_path) == (dir.filePath(shots[0])), 5000);
    EXPECT_EQ(window->image_current.width(), 20);
}

// Pasted or dropped picture bytes go through the size check: a run-length
// BMP declaring 16384 x 16384 over a few bytes and SVG are refused with the
// message for data without a picture, nothing is written into the project
// folder, and Qt's unchecked decode of the bytes is never asked for. Bytes
// that pass become the screenshot file.
TEST_F(FolderTest, pasted_picture_bytes_go_through_the_size_check)
{
    vireo_test::install_svg_reader_stand_in();
    window->do_load_image(picture("a.png"));
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    QString const hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    // The last two cases offer the same bytes, once as image/svg+xml and once as image/png, so a
    // declared type that sounds harmless must not get them past the check.
    for (auto const& [type, name] : {std::pair{"image/bmp", "freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp"},
                                     std::pair{"image/svg+xml", "freeimage-svg-named-png-16384-square.png"},
                                     std::pair{"image/png", "freeimage-svg-named-png-16384-square.png"}}) {
        QFile file(hostile + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        vireo_test::platform_mime_data data(type, file.readAll());
        window->load_mime(&data, Qt::NoModifier);
        // Counts how often the picture was requested from the mime data itself. Zero means the
        // bytes were judged without Qt decoding them.
        EXPECT_EQ(data.pictures_decoded, 0) << type;
    }
    QString const refused = "Error|No image found in the clipboard or the drag and drop data.";
    EXPECT_EQ(boxes, (QStringList{refused, refused, refused}));
    // The listing is compared as a whole, so a leftover file of any name would show, not just a
    // screenshot.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"a.png"});
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));

    QImage shot(20, 10, QImage::Format_ARGB32);
    shot.fill(Qt::magenta);
    // The counterpart of the refusals: real PNG bytes pass and become a file, again without asking
    // the mime data to decode them.
    vireo_test::platform_mime_data good("image/png", vireo_test::image_bytes(shot));
    window->load_mime(&good, Qt::NoModifier);
    EXPECT_EQ(good.pictures_decoded, 0);
    QStringList const shots = QDir(folder()).entryList({"Screenshot *.png"});
    ASSERT_EQ(shots.size(), 1);
    EXPECT_EVENTUALLY((window->image_current_path) == (dir.filePath(shots[0])), 5000);
    EXPECT_EQ(window->image_current.width(), 20);
    // Still the three boxes of the refused data; the good paste added none.
    EXPECT_EQ(boxes.size(), 3);
}

TEST_F(FolderTest, pasting_into_a_vanished_project_folder_says_so_and_asks_for_a_folder)
{
    QTemporaryDir other;
    // The first round chooses another folder, the second cancels with an empty string.
    for (QString const& chosen : {QDir(other.path()).absolutePath(), QString()}) {
        QTemporaryDir gone;
        window->do_load_image(picture("a.png", Qt::red, gone.path()));
        // The folder disappears while the window still has it as its project folder, so the paste
        // is what finds out.
        ASSERT_TRUE(gone.remove());
        QStringList titles;
        tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
            titles << box.windowTitle();
            return QMessageBox::Ok;
        });
        int asked = 0;
        window->choose_folder = [&](QWidget*, QString const&, QString const&) {
            ++asked;
            return chosen;
        };
        paste_picture();
        EXPECT_EQ(titles, QStringList{"Project folder not found"});
        // One paste leads to one message and one question, with no repeat after a cancel.
        EXPECT_EQ(asked, 1);
        if (chosen.isEmpty()) {
            // Cancelled: the paste is shown without a file, nothing lost.
            EXPECT_TRUE(window->image_current_path.isEmpty());
            EXPECT_EQ(window->image_current.width(), 20);
            continue;
        }
        EXPECT_EQ(window->dir_save, chosen);
        QStringList const shots = QDir(chosen).entryList({"Screenshot *.png"});
        ASSERT_EQ(shots.size(), 1);
        EXPECT_EVENTUALLY((window->image_current_path) == (QDir(chosen).filePath(shots[0])), 5000);
        EXPECT_EQ(window->image_current.width(), 20);
    }
}

TEST_F(FolderTest, pasted_image_without_a_project_folder_is_shown_without_a_file)
{
    // The window must start without any earlier project folder, or the paste could be written into
    // one.
    ASSERT_TRUE(window->project_folder_previous.isEmpty());
    paste_picture();
    EXPECT_TRUE(window->image_current_path.isEmpty());
    EXPECT_EQ(window->image_current.width(), 20);
    EXPECT_EQ(window->view_stack->currentIndex(), 0);
}

TEST_F(FolderTest, drops_show_the_file_or_copy_it_with_a_number_under_alt)
{
    window->do_load_image(picture("x.png"));
    QTemporaryDir outside;
    QString const dropped = picture("x.png", Qt::red, outside.path());
    QMimeData mime;
    // Two files are offered and the first one decides: the results below all follow from the red
    // x.png outside, not from the one in the project folder.
    mime.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(dir.filePath("x.png"))});
    window->load_mime(&mime, Qt::AltModifier);
    // The project folder already has x.png, so the copy takes number 2. The second drop finds that
    // taken as well and goes on to 3.
    EXPECT_EQ(window->image_current_path, dir.filePath("x 2.png"));
    window->load_mime(&mime, Qt::AltModifier);
    EXPECT_EQ(window->image_current_path, dir.filePath("x 3.png"));
    EXPECT_EQ(window->dir_save, folder());

    window->load_mime(&mime, Qt::NoModifier);
    EXPECT_EQ(window->image_current_path, dropped);
    // Without Alt the file is shown where it lies, and the project folder moves to the folder that
    // holds it.
    EXPECT_EQ(window->dir_save, QDir(outside.path()).absolutePath());

    QStringList titles;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        titles << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    QMimeData nothing;
    nothing.setText("words");
    window->load_mime(&nothing, Qt::NoModifier);
    EXPECT_EQ(titles, QStringList{"Error|No image found in the clipboard or the drag and drop data."});
}

// A picture of a name of 254 or 255 bytes dropped with Alt onto its own
// folder: the copy's name gives way to its number (the copy once looped for good).
TEST_F(FolderTest, alt_drops_of_long_names_copy_under_a_shortened_name)
{
    hang_guard guard("An Alt-drop copy");
    // With ".png" the names have 254 and 255 bytes, and 255 is the usual limit for a file name.
    // Adding " 2" would give 256 and 257, so the stem is cut to 249 letters: 249 + 6 for " 2.png"
    // is 255. Both lengths shorten to the same stem, so each round has its own letter; with one
    // letter the second copy would find its name taken.
    for (auto const& [length, letter] : {std::pair{250, 'p'}, std::pair{251, 'q'}}) {
        QString const name = QString(length, QLatin1Char(letter)) + ".png";
        window->do_load_image(picture(name));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dir.filePath(name))});
        window->load_mime(&mime, Qt::AltModifier);
        EXPECT_EQ(window->image_current_path, dir.filePath(QString(249, QLatin1Char(letter)) + " 2.png")) << length;
    }
}

TEST_F(FolderTest, a_drag_over_the_window_copies_under_alt_and_moves_otherwise)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(picture("a.png"))});
    // Each case pairs the actions the source offers and the keys held with the action expected.
    // Alt asks for a copy, but when the source offers just a move or just a link, that one is
    // taken.
    struct
    {
        Qt::DropActions possible;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction chosen;
    } const cases[] = {{Qt::CopyAction | Qt::MoveAction, Qt::AltModifier, Qt::CopyAction},
                       {Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::MoveAction},
                       {Qt::MoveAction, Qt::AltModifier, Qt::MoveAction},
                       {Qt::LinkAction, Qt::NoModifier, Qt::LinkAction}};
    for (auto const& c : cases) {
        QDragEnterEvent enter(QPoint(5, 5), c.possible, &mime, Qt::LeftButton, c.modifiers);
        // sendEvent delivers at once, so the event can be inspected directly afterwards.
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), c.chosen) << int(c.possible) << " " << int(c.modifiers);
    }
    EXPECT_TRUE(window->file_drag_hovering);
    EXPECT_TRUE(window->hover_timer->isActive());
    QDragLeaveEvent leave;
    // Leaving has to undo everything the drag switched on: the hovering flag, its timer and the
    // copy cursor. Otherwise the window would go on behaving as if a file were held over it.
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(window->file_drag_hovering);
    EXPECT_FALSE(window->hover_timer->isActive());
    EXPECT_FALSE(window->copy_cursor_shown);
}

TEST_F(FolderTest, left_side_bar_collapses_to_a_strip_with_the_button_on_its_edge)
{
    EXPECT_EQ(window->sidebar_left_scroll->width(), 220);
    // The window is passed as its ref_image_host base. The cast makes the comparison use the
    // pointer of that base, whose address may differ from the window's own.
    EXPECT_EQ(window->reference_bar->host(), static_cast<ref_image_host*>(window.get()));
    window->button_collapse_left->click();
    // The width may reach its final value after the click returns, so both directions wait: 12 for
    // the strip and 220 when open again.
    EXPECT_EVENTUALLY((window->sidebar_left->width()) == (12), 2000);
    EXPECT_FALSE(window->button_folder->isVisible());
    window->button_collapse_left->click();
    EXPECT_EVENTUALLY((window->sidebar_left->width()) == (220), 2000);
    EXPECT_TRUE(window->button_folder->isVisible());
    QRect const bar = window->sidebar_left->geometry();
    QRect const button = window->button_collapse_left->geometry();
    // QRect::right() is left + width - 1 for both rectangles, so equal values mean that the button
    // ends on the bar's last pixel column. geometry() is relative to the parent, so this holds as
    // long as both share one origin.
    EXPECT_EQ(button.right(), bar.right());
}

} // namespace main_window_folder_test
