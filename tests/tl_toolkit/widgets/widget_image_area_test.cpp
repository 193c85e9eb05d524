/*
 * Drives the image area widget through the ways a picture can enter it: a path, the load dialog, a
 * drop, memory and the clipboard. The fixture writes small images whose widths differ, so a test
 * learns which file was loaded from area.image.width(). A signal spy counts the loads, and the
 * fixture's answerer confirms message boxes and collects their texts, so a failed load is checked
 * without blocking. The last test works on the stored view settings without a widget. Tests share
 * the QSettings store, so a key that must start out absent is removed first.
 */
#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/view_settings.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace widget_image_area_test {

// A temporary folder of five PNG images a.png ... e.png, each w wide (w = 10,
// 20, ...), a text file and a sub-folder.
struct image_area_fixture : ::testing::Test
{
    QTemporaryDir dir;
    QStringList messages;
    // Declared after messages, which its function appends to: members are built in this order and
    // destroyed in reverse, so the list outlives the answerer.
    tl::scoped_message_box_answerer answerer{[this](QMessageBox& box) {
        messages << box.text();
        return QMessageBox::Ok;
    }};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The red channel repeats the width, so a pixel identifies the file as well: c.png is 30
        // wide and filled with (30, 100, 200).
        int w = 10;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            QImage image(w, 8, QImage::Format_ARGB32);
            image.fill(QColor(w, 100, 200));
            ASSERT_TRUE(image.save(path(QString(name) + ".png")));
            w += 10;
        }
        // Both decoy names contain an image extension but do not end in one. They sort after
        // e.png, so next from e.png reaches a.png only if the folder walk skips them.
        QFile text(path("notes.png.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not an image");
        QFile fake(path("fake.jpg.broken"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("JFIF but no image");
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // Chooses name in the load dialog.
    void choose(tl::widget_image_area& area, const QString& name)
    {
        // The function stays in the area after this helper returns, so name is captured by value.
        // The fixture outlives the areas, which are locals of the test bodies.
        area.choose_file = [this, name](QWidget*, const QString&, const QString&, const QString&) {
            return path(name);
        };
        area.load_image();
    }

    void drop(tl::widget_image_area& area, const QList<QUrl>& urls)
    {
        // sendEvent returns after the event was handled, so mime may live on the stack although
        // both events hold just a pointer to it. The enter event goes first, as in a real drag.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &event);
    }
};

TEST_F(image_area_fixture, loads_a_png_by_path)
{
    tl::widget_image_area_options area_options;
    area_options.original_only = true;
    tl::widget_image_area area(nullptr, area_options);
    area.resize(400, 300);
    area.show();
    // The fit check below needs a laid-out view. In a window 400 wide a picture of 30 pixels can
    // be enlarged about 13 times, so a zoom above 5 shows that it was fitted and not left at 1.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QSignalSpy loaded(&area, &tl::widget_image_area::signal_image_load);

    EXPECT_TRUE(area.load_image(path("c.png")));
    ASSERT_EQ(loaded.count(), 1);
    // The signal's first argument is the path as it was passed in.
    EXPECT_EQ(loaded.at(0).at(0).toString(), path("c.png"));
    EXPECT_EQ(area.image.width(), 30);
    EXPECT_EQ(area.image.bytes_per_pixel(), 4);
    EXPECT_EQ(area.image_original.format(), QImage::Format_ARGB32);
    EXPECT_EQ(area.image_original.pixelColor(0, 0), QColor(30, 100, 200));
    EXPECT_EQ(area.viewer->item->image().size(), QSize(30, 8));
    EXPECT_GT(area.viewer->get_zoom_level(), 5.0f); // fitted into the view
    EXPECT_TRUE(area.last_file_name.isEmpty());     // only the dialog sets it

    // An empty path and a missing file both return false, and the signal count stays at one.
    EXPECT_FALSE(area.load_image(QString()));
    EXPECT_FALSE(area.load_image(path("missing.png")));
    EXPECT_TRUE(messages.isEmpty()); // missing files are ignored silently
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(image_area_fixture, files_that_do_not_decode_are_reported_and_change_nothing)
{
    tl::widget_image_area_options area_options;
    area_options.original_only = true;
    area_options.no_buttons = true;
    tl::widget_image_area area(nullptr, area_options);
    QSignalSpy loaded(&area, &tl::widget_image_area::signal_image_load);
    // A good picture is loaded first so that there is something to keep: width 20 must survive the
    // three failures below, in the stored image and in the viewer.
    ASSERT_TRUE(area.load_image(path("b.png")));
    for (const char* name : {"notes.png.txt", "fake.jpg.broken", "sub"}) {
        // Emptied on each turn, so the size check counts the messages of one file. The folder
        // "sub" exists but cannot be decoded, and is reported like the broken files.
        messages.clear();
        EXPECT_FALSE(area.load_image(path(name))) << name;
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].contains(name)) << messages[0].toStdString();
        EXPECT_EQ(area.image.width(), 20) << name;
        EXPECT_EQ(area.viewer->item->image().width(), 20) << name;
    }
    EXPECT_EQ(loaded.count(), 1);

    // Empty images from memory are ignored.
    area.load_image(QImage());
    // The widget's own picture type is tried as well as QImage; neither may emit the load signal.
    area.load_image(tl::image_unified<tl::image_freeimage>());
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(image_area_fixture, previous_and_next_wrap_over_the_folder)
{
    tl::widget_image_area area(nullptr, tl::widget_image_area_options());
    struct row
    {
        const char* chosen;
        bool forward;
        int expected_width;
    };
    // In name order the widths run from 10 to 50. Back from c gives b (20), back from a wraps to e
    // (50), on from e wraps to a (10), and on from b gives c (30).
    for (const row& r : std::vector<row>{{"c.png", false, 20},
                                         {"a.png", false, 50},
                                         {"e.png", true, 10},
                                         {"b.png", true, 30}}) {
        // Choosing anew sets the starting file for the row, so a row does not depend on where the
        // one before it ended.
        choose(area, r.chosen);
        EXPECT_EQ(area.last_folder, dir.path());
        EXPECT_EQ(area.last_file_name, r.chosen);
        r.forward ? area.next() : area.previous();
        EXPECT_EQ(area.image.width(), r.expected_width) << r.chosen << (r.forward ? " next" : " previous");
    }
    // The chosen folder is also stored in the settings, under the key that the view_settings test
    // removes before it checks the fallback.
    EXPECT_EQ(QSettings().value("last_image_load_path").toString(), dir.path());

    // After a QImage the current file is unknown: next starts at the first,
    // previous does nothing.
    QImage memory(7, 7, QImage::Format_RGB32);
    // No file is 7 wide, so a width of 7 after previous proves that nothing was loaded. The folder
    // is still known, which is how next can reach a.png.
    memory.fill(Qt::green);
    area.load_image(memory);
    EXPECT_TRUE(area.last_file_name.isEmpty());
    area.previous();
    EXPECT_EQ(area.image.width(), 7);
    area.next();
    EXPECT_EQ(area.image.width(), 10);
}

TEST_F(image_area_fixture, drops_load_the_first_file_only)
{
    tl::widget_image_area_options area_options;
    area_options.no_buttons = true;
    tl::widget_image_area area(nullptr, area_options);
    QSignalSpy loaded(&area, &tl::widget_image_area::signal_image_load);
    // d.png comes first in the list but after a.png by name, so width 40 shows that the order of
    // the list decides.
    drop(area, {QUrl::fromLocalFile(path("d.png")), QUrl::fromLocalFile(path("a.png"))});
    EXPECT_EQ(area.image.width(), 40);
    EXPECT_EQ(loaded.count(), 1);

    // The first entry alone is looked at: a folder there gives a message, and the valid a.png
    // behind it is not tried, so d.png stays.
    drop(area, {QUrl::fromLocalFile(path("sub")), QUrl::fromLocalFile(path("a.png"))});
    EXPECT_EQ(area.image.width(), 40);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("folder"));

    // A web address is not a local file, so the load count does not move.
    drop(area, {QUrl("https://example.org/a.png")});
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(image_area_fixture, memory_images_and_paste)
{
    tl::widget_image_area area(nullptr, tl::widget_image_area_options());
    QSignalSpy loaded(&area, &tl::widget_image_area::signal_image_load);
    // RGB888 has three bytes per pixel, so the checks for ARGB32 and four bytes below prove that
    // the picture was converted.
    QImage rgb(12, 6, QImage::Format_RGB888);
    rgb.fill(QColor(1, 2, 3));
    area.load_image(rgb);
    ASSERT_EQ(loaded.count(), 1);
    // A picture from memory has no path, so the signal carries an empty string.
    EXPECT_EQ(loaded.at(0).at(0).toString(), QString());
    EXPECT_EQ(area.image_original.format(), QImage::Format_ARGB32);
    EXPECT_EQ(area.image.width(), 12);
    EXPECT_EQ(area.image.bytes_per_pixel(), 4);

    // A picture handed over is shown as a copy would be, with its tags.
    tl::image_unified<tl::image_freeimage> given(7, 5, tl::pixel_argb(0xff102030u));
    given.tags.insert(QStringLiteral("XMP-dc:Description"), QStringLiteral("{}"));
    area.load_image(std::move(given));
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(area.image.width(), 7);
    EXPECT_EQ(area.image.tags.value(QStringLiteral("XMP-dc:Description")), QStringLiteral("{}"));
    EXPECT_EQ(area.image_original.size(), QSize(7, 5));
    // (6, 4) is the last pixel of a 7 by 5 picture, so a copy that is cut short or shifted would
    // show up here.
    EXPECT_EQ(area.image_original.pixel(6, 4), 0xff102030u);

    int pasted = 0;
    // The hook gets the pasted picture by non-const reference, so a holder may change it. The
    // counter separates a pasted bitmap, which calls the hook, from a pasted file, which does not.
    area.on_paste_image = [&](tl::image_unified<tl::image_freeimage>& img) {
        ++pasted;
        EXPECT_EQ(img.width(), 9);
    };
    QImage clip(9, 9, QImage::Format_ARGB32);
    clip.fill(Qt::yellow);
    QApplication::clipboard()->setImage(clip);
    area.paste();
    EXPECT_EQ(pasted, 1);
    EXPECT_EQ(area.image.width(), 9);

    // The clipboard takes ownership of the mime data, so it is not deleted here. A file link on
    // the clipboard loads the file itself: the width becomes 50 and pasted stays at 1.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path("e.png"))});
    QApplication::clipboard()->setMimeData(mime);
    area.paste();
    EXPECT_EQ(area.image.width(), 50);
    EXPECT_EQ(pasted, 1);
}

TEST_F(image_area_fixture, buttons_eye_and_composite)
{
    tl::widget_image_area_options bare_options;
    bare_options.use_composite = true;
    bare_options.no_buttons = true;
    tl::widget_image_area bare(nullptr, bare_options);
    EXPECT_EQ(bare.button_paste, nullptr);
    EXPECT_EQ(bare.button_save, nullptr);
    // The eye button comes with the composite option and exists even when no_buttons removes the
    // others.
    ASSERT_NE(bare.button_eye, nullptr);
    EXPECT_FALSE(bare.viewer->with_buttons);
    // Without buttons the view's right-button hook is left empty, so code that calls it must test
    // it first.
    EXPECT_FALSE(bool(bare.viewer->view->on_right_button));

    tl::widget_image_area_options area_options;
    area_options.use_composite = true;
    tl::widget_image_area area(nullptr, area_options);
    ASSERT_NE(area.button_save, nullptr);
    EXPECT_EQ(area.button_eye->size(), QSize(23, 22));
    EXPECT_TRUE(area.button_eye->isCheckable());
    // Holding the right mouse button checks the eye and releasing it unchecks it. The hook is
    // called directly here, in place of mouse events.
    area.viewer->view->on_right_button(true);
    EXPECT_TRUE(area.button_eye->isChecked());
    area.viewer->view->on_right_button(false);
    EXPECT_FALSE(area.button_eye->isChecked());
    QSignalSpy save(&area, &tl::widget_image_area::signal_image_save);
    area.button_save->click();
    EXPECT_EQ(save.count(), 1);

    // The modified view with a composite shows a transparent picture the size
    // of the loaded image.
    ASSERT_TRUE(area.load_image(path("c.png")));
    // The modified picture is 5 by 5 on purpose: the composite must take its size from the loaded
    // 30 by 8 image and not from this one.
    area.image_modified = tl::image_unified<tl::image_crossbreed>(5, 5, true);
    area.set_image(false);
    EXPECT_EQ(area.image_composite.size(), QSize(30, 8));
    // Zero is a fully transparent pixel, alpha included.
    EXPECT_EQ(area.image_composite.pixel(3, 3), 0u);
    EXPECT_EQ(area.viewer->item->image().size(), QSize(30, 8));
    // Checking the eye switches the viewer back to the loaded picture, recognised by the colour of
    // c.png.
    area.button_eye->setChecked(true);
    EXPECT_EQ(area.viewer->item->image().pixelColor(0, 0), QColor(30, 100, 200));

    // A holder that draws the view itself gets the picture and no display copy.
    tl::widget_image_area_options drawn_options;
    drawn_options.use_composite = true;
    drawn_options.no_buttons = true;
    tl::widget_image_area drawn(nullptr, drawn_options);
    // Set before the first load, because it decides whether that load makes display copies.
    drawn.drawn_by_holder = true;
    QSignalSpy loads(&drawn, &tl::widget_image_area::signal_image_load);
    ASSERT_TRUE(drawn.load_image(path("c.png")));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(drawn.image.width(), 30);
    EXPECT_TRUE(drawn.image_original.isNull());
    EXPECT_TRUE(drawn.image_composite.isNull());
    // The way in from memory must skip the display copy too, not just the way in from a file.
    drawn.load_image(QImage(9, 4, QImage::Format_RGB32));
    EXPECT_EQ(drawn.image.width(), 9);
    EXPECT_TRUE(drawn.image_original.isNull());

    tl::widget_image_area_options originals_options;
    originals_options.original_only = true;
    tl::widget_image_area originals(nullptr, originals_options);
    // With originals only there is no save button, but the buttons for walking through the folder
    // remain.
    EXPECT_EQ(originals.button_save, nullptr);
    EXPECT_NE(originals.button_next, nullptr);
}

TEST(view_settings, background_colour_reads_old_numbers_and_writes_a_colour)
{
    // With the key absent the default is grey 64. A stored float or integer is read as one grey
    // level for the three channels, so 100.0 becomes (100, 100, 100).
    QSettings().remove("view_background_color");
    EXPECT_EQ(tl::view_settings::view_background_color(), QColor(64, 64, 64));
    QSettings().setValue("view_background_color", 100.0f);
    EXPECT_EQ(tl::view_settings::view_background_color(), QColor(100, 100, 100));
    QSettings().setValue("view_background_color", 30);
    EXPECT_EQ(tl::view_settings::view_background_color(), QColor(30, 30, 30));
    tl::view_settings::set_view_background_color(QColor(10, 20, 30));
    // Checks the stored type itself: reading the colour back would not show whether it was written
    // as a colour.
    EXPECT_EQ(QSettings().value("view_background_color").userType(), int(QMetaType::QColor));
    EXPECT_EQ(tl::view_settings::view_background_color(), QColor(10, 20, 30));
    // Removed again so that the value does not carry over into later tests or runs.
    QSettings().remove("view_background_color");

    // The folder test stores a path under this key; without the removal the fallback to the
    // pictures folder would not be reached.
    QSettings().remove("last_image_load_path");
    EXPECT_EQ(tl::view_settings::last_image_load_path(),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

} // namespace widget_image_area_test
