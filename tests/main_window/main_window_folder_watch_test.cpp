#include "project_window_fixture.h"
#include "wait_until.h"

#include "project_files.h"
#include "tl/widgets/widget_image_area.h"
#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

namespace main_window_folder_watch_test {

// Counts the folder listings, apart by the thread they ran on. Listings run
// on the scanner's thread as well, so the counts are atomic, and the
// observer goes only once no scan can run.
struct listing_counter
{
    explicit listing_counter(MainWindow& window) : window(window)
    {
        vireo::image_listing_observer() = [this](QString const&) {
            if (QThread::currentThread() == qApp->thread())
                ++on_window_thread;
            else
                ++elsewhere;
        };
    }
    ~listing_counter()
    {
        window.folder_watcher.blockSignals(true);
        window.newcomer_timer.stop();
        window.newcomer_merge_timer.stop();
        window.newcomer_scanner.wait_until_idle();
        vireo::image_listing_observer() = nullptr;
        window.folder_watcher.blockSignals(false);
    }
    MainWindow& window;
    std::atomic<int> on_window_thread{0};
    std::atomic<int> elsewhere{0};
};

struct FolderWatchTest : ProjectWindowTest
{
    // The detector left alone: no notification, no poll.
    void quiet()
    {
        window->folder_watcher.blockSignals(true);
        window->newcomer_timer.stop();
        window->newcomer_merge_timer.stop();
    }
    QString shown() const { return QFileInfo(window->image_current_path).fileName(); }
    widget_thumbnail* tile(QString const& name) const
    {
        for (widget_thumbnail* t : window->thumbnails())
            if (QFileInfo(t->path).fileName() == name)
                return t;
        return nullptr;
    }
};

TEST_F(FolderWatchTest, picture_changes_in_the_watched_folder_list_nothing_and_step_in_the_bars_order)
{
    // Name order is by character codes: upper case first, an "e" with a
    // combining accent by its "e", a composed one after "z".
    QString const decomposed = QStringLiteral("e\u0301.png"), composed = QStringLiteral("\u00e9.png");
    QStringList const order{"B.png", "a.png", "b.png", decomposed, "z.png", composed};
    for (QString const& name : order)
        picture(name);
    window->do_load_image(dir.filePath("B.png"));
    ASSERT_EVENTUALLY(int(window->thumbnails().size()) == order.size(), 5000);
    quiet();

    listing_counter listings(*window);
    struct step
    {
        int direction;
        QString then;
    };
    // Forwards through the end, then back over the start.
    step const steps[] = {{1, "a.png"}, {1, "b.png"}, {1, decomposed}, {1, "z.png"}, {1, composed},
                          {1, "B.png"}, {-1, composed}, {-1, "z.png"}};
    for (step const& s : steps) {
        window->step_image(s.direction);
        EXPECT_EQ(shown(), s.then) << s.direction;
    }
    EXPECT_EQ(QColor(window->image_current.to_crossbreed().pixel(5, 5)), QColor(90, 140, 200));
    window->thumbnail_clicked(dir.filePath("a.png"), Qt::NoModifier);
    EXPECT_EQ(shown(), "a.png");
    EXPECT_EQ(window->dir_save, folder());
    EXPECT_EQ(listings.on_window_thread, 0);

    // A file deleted before the detector saw it go is passed over.
    ASSERT_TRUE(QFile::remove(dir.filePath("b.png")));
    window->step_image(1);
    EXPECT_EQ(shown(), decomposed);
    window->step_image(-1);
    EXPECT_EQ(shown(), "a.png");
    EXPECT_EQ(listings.on_window_thread, 0);
}

TEST_F(FolderWatchTest, a_picture_outside_the_bar_steps_through_its_own_folder)
{
    picture("a.png");
    QTemporaryDir other;
    QString const b = picture("b.png", Qt::red, other.path()), c = picture("c.png", Qt::green, other.path());
    window->do_load_image(dir.filePath("a.png"));
    ASSERT_EVENTUALLY(window->thumbnails().size() == 1, 5000);
    quiet();
    // On screen without being opened through the folder (as a reference shown in the view).
    window->image_current_path = b;
    window->step_image(1);
    EXPECT_EQ(window->image_current_path, c);
    EXPECT_EQ(window->dir_save, QDir(other.path()).absolutePath());
    // A folder of one picture steps onto itself.
    ASSERT_TRUE(QFile::remove(b));
    window->step_image(1);
    EXPECT_EQ(window->image_current_path, c);
}

TEST_F(FolderWatchTest, an_arrival_is_shown_while_no_listing_runs_on_the_windows_thread)
{
    for (int i = 0; i < 20; ++i)
        picture(QStringLiteral("IMG_%1.png").arg(i, 2, 10, QLatin1Char('0')));
    window->do_load_image(dir.filePath("IMG_05.png"));
    ASSERT_EVENTUALLY(window->thumbnails().size() == 20, 5000);

    listing_counter listings(*window);
    QString const arrival = picture("IMG_05a.png", Qt::green);
    EXPECT_EVENTUALLY(window->image_current_path == arrival, 10000);
    EXPECT_EQ(QColor(window->image_current.to_crossbreed().pixel(10, 10)), QColor(Qt::green));
    EXPECT_EVENTUALLY(tile("IMG_05a.png") != nullptr, 5000);
    EXPECT_EQ(listings.on_window_thread, 0);
    EXPECT_GE(listings.elsewhere, 1);
}

TEST_F(FolderWatchTest, a_burst_of_notifications_is_answered_by_one_scan_and_scans_keep_their_distance)
{
    picture("a.png");
    window->do_load_image(dir.filePath("a.png"));
    quiet();
    // No poll after a scan: only the notifications below ask for one.
    window->newcomer_slow_scan_seconds = 0;
    listing_counter listings(*window);
    QSignalSpy scanned(&window->newcomer_scanner, &vireo::folder_scanner::scanned);
    picture("b.png");
    for (int i = 0; i < 10; ++i)
        window->newcomer_notified();
    EXPECT_EVENTUALLY(scanned.count() == 1 && !window->newcomer_scanner.busy(), 10000);
    EXPECT_FALSE(window->newcomer_merge_timer.isActive());
    EXPECT_EQ(listings.elsewhere, 1);
    EXPECT_EQ(listings.on_window_thread, 0);
    EXPECT_EVENTUALLY(tile("b.png") != nullptr, 5000);

    // Right after a scan, the next waits for the rest of the interval.
    window->newcomer_merge_ms = 3600 * 1000;
    window->newcomer_scan_started.start();
    window->newcomer_notified();
    EXPECT_FALSE(window->newcomer_scanner.busy());
    EXPECT_TRUE(window->newcomer_merge_timer.isActive());
    EXPECT_GT(window->newcomer_merge_timer.remainingTime(), 3000 * 1000);
    EXPECT_EQ(scanned.count(), 1);
}

TEST_F(FolderWatchTest, a_scan_answered_after_one_on_the_windows_thread_is_dropped)
{
    picture("a.png");
    window->do_load_image(dir.filePath("a.png"));
    quiet();
    QSignalSpy scanned(&window->newcomer_scanner, &vireo::folder_scanner::scanned);
    picture("b.png");
    window->newcomer_scanner.scan(window->folder_watcher.directories());
    ASSERT_TRUE(window->newcomer_scanner.busy());
    // This scan answers first: the one under way is stale.
    window->newcomer_detector(false);
    EXPECT_FALSE(window->newcomer_scanner.busy());
    window->newcomer_scanner.wait_until_idle();
    QCoreApplication::processEvents();
    EXPECT_EQ(scanned.count(), 0);
    EXPECT_TRUE(window->newcomer_states.contains(dir.filePath("b.png")));
}

// A look is compared with what the detector knew when it was asked for. The
// user opening a file seen arriving changes that meanwhile: the look's answer
// is compared again, and the file is not opened once more as an arrival
// (which would also fit the view the user may have zoomed).
TEST_F(FolderWatchTest, a_look_compared_before_the_user_opened_an_arrival_is_compared_again)
{
    window->do_load_image(picture("a.png"));
    quiet();
    QString const b = picture("b.png");
    window->newcomer_detector(false); // seen: it may still be arriving
    ASSERT_TRUE(window->newcomer_waiting.contains(b));
    QSignalSpy scanned(&window->newcomer_scanner, &vireo::folder_scanner::scanned);
    QSignalSpy loads(window->image_area, &tl::widget_image_area::signal_image_load);
    window->newcomer_scanner.scan(window->folder_watcher.directories(), window->newcomer_known(false));
    window->newcomer_scanner.wait_until_idle(); // its answer waits for the event loop
    window->thumbnail_clicked(b, Qt::NoModifier);
    ASSERT_EQ(shown(), "b.png");
    EXPECT_EVENTUALLY(scanned.count() == 1, 5000);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_TRUE(window->newcomer_snapshot.contains(b));
    EXPECT_TRUE(window->newcomer_waiting.isEmpty());
}

TEST_F(FolderWatchTest, a_file_rewritten_again_and_again_gets_one_preview_per_interval)
{
    window->do_load_image(picture("a.png"));
    picture("b.png");
    window->newcomer_detector(false);
    window->newcomer_detector(false);
    ASSERT_EVENTUALLY(tile("b.png") && tile("b.png")->original_size == QSize(48, 32), 5000);
    quiet();
    // No wall clock decides: within the interval nothing more is remade,
    // and the test lets the interval end.
    window->thumbnail_remake_ms = 3600 * 1000;
    QString const b = dir.filePath("b.png");
    auto rewrite = [&](int width, int seconds) {
        QImage image(width, 40, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(b, "PNG"));
        QFile file(b);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
    };
    rewrite(60, 5);
    window->newcomer_detector(false);
    EXPECT_TRUE(window->thumbnail_previews_pending.contains(b));
    ASSERT_EVENTUALLY(tile("b.png")->original_size == QSize(60, 40), 5000);

    for (int i = 0; i < 3; ++i) {
        rewrite(70 + i, 10 + i);
        window->newcomer_detector(false);
        EXPECT_FALSE(window->thumbnail_previews_pending.contains(b)) << i;
        EXPECT_TRUE(window->thumbnail_remakes_waiting.contains(b)) << i;
        EXPECT_TRUE(window->thumbnail_remake_timer.isActive()) << i;
    }
    window->thumbnail_remake_ms = 0;
    window->thumbnail_remake_timer.start(0);
    EXPECT_EVENTUALLY(tile("b.png")->original_size == QSize(72, 40), 5000);
    EXPECT_TRUE(window->thumbnail_remakes_waiting.isEmpty());
}

} // namespace main_window_folder_watch_test
