/*
 * Creates main windows from prepared settings and start arguments, and checks what they take over,
 * what they show first and what they write back. The settings store is shared by the tests and the
 * window, so values are written before a window is constructed, which is when it reads them. Start
 * arguments are handed over through a static callback that is set just before the construction and
 * cleared right after it. Work the window puts off, such as computing the display, opening a given
 * picture and filling the bar, only happens while the event loop runs, hence the waits.
 */
#include "main_window.h"
#include "wait_until.h"

#include "project_files.h"
#include "settings_keys.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

#include <sys/resource.h>

namespace keys = vireo::settings;

namespace main_window_settings_test {

// The store outlives a test, so it is cleared on both sides: before, against values left by a run
// that was cut short, and after, so that the next window starts from defaults.
struct SettingsTest : ::testing::Test
{
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(SettingsTest, first_start_takes_the_defaults_and_runs_the_start_up_chain)
{
    // The only image a first start can open is the preview in the data folder.
    QString const data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    QString const preview = QDir(data).filePath("image_preview_data.png");
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(preview));

    MainWindow window;
    EXPECT_TRUE(window.dir_save.isEmpty());
    EXPECT_EQ(window.view_background_color_custom, QColor(64, 64, 128));
    EXPECT_EQ(window.view_background_color, QColor(32, 32, 32));
    EXPECT_EQ(window.gen_aspect_ratio, QPoint(0, 0));
    EXPECT_EQ(window.fader_contrast->value(), 0);
    EXPECT_EQ(window.fader_chroma->value(), 0);
    EXPECT_EQ(window.fader_luminance->value(), 0);
    EXPECT_FALSE(window.cb_multiply_contrast->isChecked());
    EXPECT_TRUE(window.project_folder_previous.isEmpty());
    // Canonical paths are compared because the two may spell the same file differently, for
    // example through a symbolic link.
    EXPECT_EQ(QFileInfo(window.image_current_path).canonicalFilePath(), QFileInfo(preview).canonicalFilePath());
    EXPECT_EQ(window.image_current.width(), 40);
    EXPECT_EVENTUALLY(window.display_ready, 3000);
    // The preview lies outside the settings, so TearDown does not remove it. Left in place, it
    // would be opened by the later tests that expect a window without an image.
    QFile::remove(preview);
}

TEST_F(SettingsTest, without_an_image_the_view_shows_the_quick_start_page)
{
    MainWindow window;
    EXPECT_EQ(window.view_stack->currentIndex(), 1);
}

TEST_F(SettingsTest, aspect_ratio_is_taken_only_with_both_sides_positive)
{
    struct
    {
        QPoint stored;
        QPoint taken;
    } const cases[] = {{{16, 0}, {0, 0}}, {{0, 9}, {0, 0}}, {{-4, 3}, {0, 0}}, {{16, 9}, {16, 9}}};
    for (auto const& c : cases) {
        // The ratio is read while a window is constructed, so each case needs its value stored
        // first and a window of its own.
        QSettings().setValue(keys::gen_aspect_ratio.name, c.stored);
        MainWindow window;
        EXPECT_EQ(window.gen_aspect_ratio, c.taken) << c.stored.x() << ":" << c.stored.y();
    }
}

TEST_F(SettingsTest, stored_values_come_back)
{
    {
        // The inner scope ends the writer before the window is made, so the values are stored by
        // the time they are read.
        QSettings s;
        s.setValue(keys::slider_contrast.name, 250.0);
        s.setValue(keys::slider_luminance.name, -1200.0);
        s.setValue(keys::cb_multiply_chroma.name, true);
        s.setValue(keys::view_background_color.name, QColor(1, 2, 3));
        // The empty entry is dropped on load, leaving a set of two.
        s.setValue(keys::ai_models_disabled.name, QStringList{"a", "", "c"});
        s.setValue(keys::dir_save.name, "/no/such/folder");
    }
    MainWindow window;
    EXPECT_EQ(window.fader_contrast->value(), 250);
    EXPECT_EQ(window.fader_luminance->value(), -1200);
    EXPECT_TRUE(window.cb_multiply_chroma->isChecked());
    EXPECT_FALSE(window.cb_multiply_contrast->isChecked());
    EXPECT_EQ(window.view_background_color, QColor(1, 2, 3));
    EXPECT_EQ(window.ai_models_disabled, (QSet<QString>{"a", "c"}));
    // A folder that is gone is kept by the load; only the check clears it.
    EXPECT_EQ(window.dir_save, "/no/such/folder");
    // A missing project folder is no failure of the check: it returns true and empties the folder.
    EXPECT_TRUE(window.validate_settings());
    EXPECT_TRUE(window.dir_save.isEmpty());
}

TEST_F(SettingsTest, a_file_given_on_the_command_line_is_shown_over_the_last_image)
{
    QTemporaryDir last_folder, given_folder;
    QString const last = QDir(last_folder.path()).filePath("last.png");
    QString const given = QDir(given_folder.path()).filePath("given.png");
    // The pixels are never set, as only the sizes matter: a width of 40 or 16 tells which file was
    // opened.
    ASSERT_TRUE(QImage(40, 30, QImage::Format_ARGB32).save(last));
    ASSERT_TRUE(QImage(16, 12, QImage::Format_ARGB32).save(given));
    {
        QSettings s;
        s.setValue(keys::image_loaded.name, last);
        s.setValue(keys::dir_save.name, QDir(last_folder.path()).absolutePath());
        s.setValue(keys::project_folder_previous.name, QStringList{QDir(last_folder.path()).absolutePath()});
    }
    // Only the first argument is opened. The callback refers to locals of this test, so it is
    // cleared once the constructor has taken the arguments.
    MainWindow::start_arguments = [&] { return QStringList{given, "ignored.png"}; };
    MainWindow window;
    MainWindow::start_arguments = nullptr;
    // The given picture is loaded from the event loop and not by the constructor, so it has to be
    // waited for. It then replaces the stored last image and the project folder.
    ASSERT_EVENTUALLY(window.image_current_path == given, 5000);
    EXPECT_EQ(window.image_current.width(), 16);
    EXPECT_EQ(window.dir_save, QDir(given_folder.path()).absolutePath());
    EXPECT_EQ(window.settings.value(keys::image_loaded.name).toString(), given);
}

// Counts the listings of each folder while it lives.
struct listings_counted
{
    listings_counted()
    {
        // There is one observer for the whole program, so two of these objects cannot count at the
        // same time. It keeps a pointer to this object, which is why the destructor has to take it
        // away.
        vireo::image_listing_observer() = [this](QString const& folder) { ++by_folder[QDir::cleanPath(folder)]; };
    }
    ~listings_counted() { vireo::image_listing_observer() = nullptr; }
    // Paths are cleaned both here and when counting, so "dir/" and "dir" share one count. A folder
    // that was never listed gives 0.
    int of(QString const& folder) const { return by_folder.value(QDir::cleanPath(folder)); }
    QHash<QString, int> by_folder;
};

// Runs a function at the first paint of any widget of a window.
class first_paint : public QObject
{
public:
    first_paint(QWidget* window, std::function<void()> run) : window(window), run(std::move(run))
    {
        // Paint events go to the child widgets as well, so the filter is put on the application
        // and sorts out the window's own widgets itself.
        qApp->installEventFilter(this);
    }
    ~first_paint() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the event before the widget does, so the function runs before anything
        // is drawn. Taking it out of the member first makes it run once, even if it causes another
        // paint.
        if (event->type() == QEvent::Paint && run && widget && widget->window() == window)
            std::exchange(run, nullptr)();
        // The event is passed on, so painting goes ahead as usual.
        return false;
    }

private:
    QWidget* window;
    std::function<void()> run;
};

TEST_F(SettingsTest, the_picture_opened_at_start_shows_before_its_bar_and_has_its_folder_listed_once)
{
    QTemporaryDir other_folder, given_folder;
    for (int i = 0; i < 20; ++i) {
        // The number is padded to four digits, giving IMG_0000.png to IMG_0019.png.
        QString const name = QStringLiteral("IMG_%1.png").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QImage(16, 12, QImage::Format_ARGB32).save(QDir(given_folder.path()).filePath(name)));
    }
    QString const given = QDir(given_folder.path()).filePath("IMG_0010.png");
    QString const other = QDir(other_folder.path()).filePath("last.png");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_ARGB32).save(other));
    QString const same = QDir(given_folder.path()).filePath("IMG_0003.png");
    struct
    {
        QString last;
        QStringList arguments;
        QString shown;
    } const cases[] = {
        {other, {given}, given}, // the last picture in another folder
        {same, {given}, given},  // or another picture of the same one
        {same, {}, same},        // the last picture reopened
    };
    // A given picture is opened once the window is on screen, the last one
    // while the window is made.
    for (auto const& c : cases) {
        QString const& last = c.last;
        SCOPED_TRACE(qPrintable(last + " " + c.arguments.join(' ')));
        QSettings().clear();
        {
            QSettings s;
            s.setValue(keys::image_loaded.name, last);
            s.setValue(keys::dir_save.name, QFileInfo(last).absolutePath());
            s.setValue("start_tour", false);
        }
        // This must exist before the window, as reopening the last picture lists its folder during
        // construction. It is also destroyed after the window, so late listings still find their
        // counter.
        listings_counted listings;
        MainWindow::start_arguments = [&] { return c.arguments; };
        MainWindow window;
        MainWindow::start_arguments = nullptr;
        bool const given_one = !c.arguments.isEmpty();
        // A given picture is not loaded yet at this point, and the last one must not have been
        // opened in its stead.
        EXPECT_EQ(window.image_current_path, given_one ? QString() : c.shown);
        // The poll's first look comes a full second after the start, as every
        // later one does; kept from looking here so that it cannot count on a
        // slow machine (the given picture's load starts it again).
        EXPECT_EQ(window.newcomer_timer.interval(), 1000);
        window.newcomer_timer.stop();
        window.newcomer_timer.blockSignals(true);

        // If no paint is ever seen, the value stays -1 and the comparisons below fail instead of
        // passing by accident.
        int listed_at_first_paint = -1;
        int tiles_at_first_paint = -1;
        first_paint const painted(&window, [&] {
            listed_at_first_paint = listings.of(given_folder.path());
            tiles_at_first_paint = int(window.thumbnails().size());
        });
        window.show();
        // All twenty tiles are awaited before the listings are counted, so that a second listing
        // made for the bar would be noticed.
        ASSERT_EVENTUALLY(window.thumbnails().size() == 20u, 5000);
        EXPECT_EQ(window.image_current_path, c.shown);
        // The window (and a reopened picture) come first, the tiles after.
        EXPECT_EQ(tiles_at_first_paint, 0);
        // The picture's neighbours, the bar and the detector's snapshot share one listing.
        EXPECT_EQ(listed_at_first_paint, given_one ? 0 : 1);
        EXPECT_EQ(listings.of(given_folder.path()), 1);
        // The last picture is not opened behind the given one.
        EXPECT_EQ(listings.of(other_folder.path()), 0);
    }
}

// Where a picture filled with one colour lies in a frame of a view.
QRect drawn_rect(QImage const& frame, QColor const& colour)
{
    // This starts as a null rectangle, and uniting it with a pixel gives just that pixel. It grows
    // to the bounding box of all matches and stays null if the colour is nowhere.
    QRect found;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            QColor const c = frame.pixelColor(x, y);
            // The three channel differences are added up, so small rounding from scaling or
            // painting still counts as the same colour.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                30)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// The picture opened at start is fitted into the view of the shown window
// from the first frame that draws it: the window system asks for that frame
// as soon as the window shows, before any timer runs.
TEST_F(SettingsTest, the_picture_opened_at_start_is_fitted_in_its_first_frame)
{
    QTemporaryDir folder;
    QString const picture = QDir(folder.path()).filePath("IMG_0001.png");
    QColor const colour(0, 140, 150);
    // The picture is larger than the whole window, so it has to be scaled down to fit and cannot
    // pass at its own size.
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(QImage(16, 12, QImage::Format_ARGB32).save(QDir(folder.path()).filePath("IMG_0002.png")));
    struct
    {
        char const* what;
        QStringList arguments;
        bool sized_when_shown; // by a -geometry or the window manager, not by the saved geometry
    } const cases[] = {
        {"given", {picture}, false},
        {"given, sized when shown", {picture}, true},
        {"reopened", {}, false},
        {"reopened, sized when shown", {}, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings().clear();
        {
            QSettings s;
            s.setValue(keys::image_loaded.name, picture);
            s.setValue(keys::dir_save.name, QDir(folder.path()).absolutePath());
            s.setValue("start_tour", false);
        }
        MainWindow::start_arguments = [&] { return c.arguments; };
        MainWindow window;
        MainWindow::start_arguments = nullptr;
        bool const given_one = !c.arguments.isEmpty();
        if (!given_one) {
            ASSERT_EQ(window.image_current_path, picture);
        }
        window.newcomer_timer.stop();
        // A slow decode lets the display start while the window is being made.
        ASSERT_EVENTUALLY(window.display_ready, 3000);
        if (!c.sized_when_shown)
            window.resize(1300, 850);
        window.show();
        if (c.sized_when_shown) {
            window.resize(1300, 850);
            // Nested layouts may post new requests to one another, so a few rounds are sent. Only
            // layout requests are delivered, so no timer gets the chance to correct the fit before
            // the frame is taken.
            for (int i = 0; i < 4; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // A given picture comes after the window's first frame: the first
        // frame that draws it is the one after its load.
        if (given_one) {
            ASSERT_EVENTUALLY(window.image_current_path == picture, 5000);
        }
        QWidget* const viewport = window.image_area->viewer->view->viewport();
        ASSERT_GT(viewport->width(), 400);
        // The grab paints at once without returning to the event loop, so it shows the state a
        // first frame would show.
        QImage const frame = viewport->grab().toImage();
        QRect const shown = drawn_rect(frame, colour);
        QRect const room = viewport->rect();
        // The picture may stick out by two pixels a side and must fill one direction to within
        // four. In a room of 1000 x 700, the 2000 x 1500 picture scales to about 933 x 700: the
        // width falls short, the height passes. A picture that is not drawn gives a null
        // rectangle, which is never contained.
        EXPECT_TRUE(room.adjusted(-2, -2, 2, 2).contains(shown) &&
                    (shown.width() >= room.width() - 4 || shown.height() >= room.height() - 4))
            << "drawn at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " on "
            << room.width() << "x" << room.height();
    }
}

TEST_F(SettingsTest, what_a_start_argument_brings_to_tell_is_told_once_the_window_shows)
{
    QTemporaryDir folder;
    QString const broken = QDir(folder.path()).filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the text holds a zero byte, at which a plain conversion would
    // stop. Forty repeats make 800 bytes.
    file.write(QByteArray("\x13\x9f\xe2 not an image \x00\x7f", 20).repeated(40));
    file.close();
    struct
    {
        QString given;
        QString told;
    } const cases[] = {{broken, "Image not loaded|could not be read"}, {folder.path(), "Image not loaded|is a folder"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(qPrintable(c.given));
        QSettings().clear(); // no last image from the case before
        QStringList boxes;
        tl::scoped_message_box_answerer answerer{[&](QMessageBox& box) {
            // The box is judged by the window it belongs to: a message that comes before that
            // window is visible is marked hidden and fails below.
            QWidget const* over = box.parentWidget();
            bool const shown = over && over->window()->isVisible();
            boxes << box.windowTitle() + "|" + box.text() + (shown ? "|shown" : "|hidden");
            return QMessageBox::Ok;
        }};
        MainWindow::start_arguments = [&] { return QStringList{c.given}; };
        MainWindow window;
        MainWindow::start_arguments = nullptr;
        // Construction itself must stay silent, since there is no visible window yet to show a
        // message over.
        EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
        window.show();
        ASSERT_EVENTUALLY(!boxes.isEmpty(), 5000);
        EXPECT_EQ(boxes.size(), 1) << qPrintable(boxes.join("\n"));
        // The expected text is split at the bar: the part before it must be the whole title, the
        // part after it only has to occur in the message.
        EXPECT_TRUE(boxes[0].startsWith(c.told.section('|', 0, 0) + "|")) << qPrintable(boxes[0]);
        EXPECT_TRUE(boxes[0].contains(c.told.section('|', 1))) << qPrintable(boxes[0]);
        EXPECT_TRUE(boxes[0].endsWith("|shown")) << qPrintable(boxes[0]);
    }
}

TEST_F(SettingsTest, previous_folders_are_cleaned_on_load)
{
    QTemporaryDir dir;
    QString const folder = QDir(dir.path()).absolutePath();
    QFile file(folder + "/picture.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString const missing_parent = folder + "/gone";
    // The first three entries all come down to the same folder: itself, itself with a slash, and a
    // file inside it. The last is a file that does not exist, and its parent is kept although that
    // is missing too. Four entries thus become two, in their old order.
    QSettings().setValue(keys::project_folder_previous.name,
                         QStringList{folder, folder + "/", folder + "/picture.png", missing_parent + "/x.png"});
    MainWindow window;
    EXPECT_EQ(window.project_folder_previous, (QStringList{folder, missing_parent}));
}

TEST_F(SettingsTest, a_save_before_the_window_settled_writes_only_the_project_folder)
{
    QSettings().setValue(keys::dir_save.name, "/projects/one");
    {
        MainWindow window;
        window.dir_save = "/projects/two";
        window.save_settings();
        QSettings s;
        // The display has not been computed yet, so the save must leave every other key alone; the
        // complete list of keys shows that it wrote just one.
        EXPECT_EQ(s.allKeys(), QStringList{keys::dir_save.name});
        EXPECT_EQ(s.value(keys::dir_save.name).toString(), "/projects/two");

        EXPECT_EVENTUALLY(window.display_ready, 3000);
        // Once the display is ready the same call writes the full set, including this changed
        // fader.
        window.fader_chroma->setValue_float(300, false);
        window.save_settings();
        EXPECT_EQ(QSettings().value(keys::slider_chroma.name).toFloat(), 300.f);
        EXPECT_TRUE(QSettings().contains(keys::window_geometry.name));
        // The stored key keeps its historic spelling.
        EXPECT_TRUE(QSettings().contains("slider_constrast"));
    }
}

TEST_F(SettingsTest, reopen_off_still_computes_the_display_and_saves_at_once)
{
    QSettings().setValue(keys::settings_reopen.name, false);
    MainWindow window;
    // With reopening off, the save is not held back until the display is ready: the geometry is
    // written before the event loop has run.
    window.save_settings();
    EXPECT_TRUE(QSettings().contains(keys::window_geometry.name));
    EXPECT_EVENTUALLY(window.display_ready, 3000);
}

TEST_F(SettingsTest, window_is_placed_by_the_screen_unless_a_geometry_was_saved)
{
    QByteArray saved;
    {
        MainWindow window;
        EXPECT_EQ(window.minimumSize(), QSize(900, 530));
        EXPECT_EQ(window.size(), QSize(900, 530));
        window.setGeometry(123, 97, 1000, 600);
        // The geometry is taken in Qt's own binary form and stored by hand, so the second window
        // depends on nothing but this key.
        saved = window.saveGeometry();
    }
    QSettings().setValue(keys::window_geometry.name, saved);
    MainWindow window;
    EXPECT_EQ(window.geometry().topLeft(), QPoint(123, 97));
    EXPECT_EQ(window.size(), QSize(1000, 600));
}

QByteArray bytes_of(QString const& path)
{
    // A file that cannot be opened reads as empty, the same as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Quitting with the disk full (room for the settings' lock file, none for the
// settings): the settings saved before stay as they were, and the user is
// told; once there is room, the next quit saves them.
TEST_F(SettingsTest, quitting_on_a_full_disk_keeps_the_saved_settings_and_says_so)
{
    QSettings().setValue(keys::gen_aspect_ratio.name, QPoint(4, 3));
    QSettings().setValue("kept_value", QString(500, 'k'));
    QString const file = QSettings().fileName();
    QByteArray const before = bytes_of(file);
    // This makes sure the settings were really on disk. Otherwise the comparison after the failed
    // save could hold for two empty results. The long value also makes the file larger than the
    // limit set below.
    ASSERT_TRUE(before.contains(QByteArray(500, 'k')));
    QStringList boxes;
    tl::scoped_message_box_answerer answerer([&boxes](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    MainWindow window;
    EXPECT_EVENTUALLY(window.display_ready, 3000);
    // The window now differs from the stored 4:3, so the close has something new to write.
    window.set_gen_size({16, 9}, "16:9");

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write beyond the file size limit raises this signal, which by default ends the process.
    // When it is ignored, the write fails with an error that the program can report.
    auto const previous = std::signal(SIGXFSZ, SIG_IGN);
    // Files may grow to 200 bytes, too few for settings that contain a value of 500 characters.
    // Only the soft limit is lowered; the hard one is kept, so that the process may raise the
    // limit again.
    rlimit const full{200, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    window.close();
    // The limit holds for the whole process, so it is lifted before anything is checked or another
    // file is written.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(bytes_of(file), before);
    EXPECT_EQ(boxes, QStringList{"Settings not saved|The settings could not be saved to:\n\n" + file +
                                 "\n\nThe disk may be full. The settings saved before are kept."});
    // With room again, the second close saves without a further message, so the count stays at
    // one.
    window.close();
    EXPECT_EQ(boxes.size(), 1);
    // The line breaks on both sides make sure the whole entry matches, not a part of a longer key
    // or value.
    EXPECT_TRUE(bytes_of(file).contains("\ngen_aspect_ratio=@Point(16 9)\n"));
}

} // namespace main_window_settings_test
