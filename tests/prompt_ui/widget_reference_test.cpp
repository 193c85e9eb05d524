/*
 * Drives picture slots with Qt events and checks what they show, announce, store, drag out and
 * write to disk. A test uses a lone slot or a Bar, whose h member holds what the slots ask for,
 * such as folders and eye states, and a log of calls. Pictures arrive by loadData, drop, loadImage
 * or stored text. The file dialog, the drag loop and the file browser are replaced through hooks
 * that outlive a test, so each replacement is removed before the objects it captures go away.
 */
#include "button_hit_area_wrapper.h"
#include "ends_in_time.h"
#include "file_browser.h"
#include "image_bytes.h"
#include "platform_mime_data.h"
#include "reference_test_support.h"
#include "svg_reader_stand_in.h"
#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "widget_reference.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// Named, not anonymous: test sources are compiled together in batches.
namespace widget_reference_test {
using namespace reference_test;

// Loads made this way count as the user's: the bar announces them and the model limit can switch
// the eye off. Loads through loadImageFromBase64 do neither.
void loadData(widget_reference* slot, int w, int h)
{
    tl::image_unified<tl::image_crossbreed> image(picture(w, h));
    slot->loadImageInternal(image, true);
}

// Enter, then drop, as a drag does; false when either was refused.
bool drop(QWidget* target, QMimeData* mime)
{
    // Qt hands a drop only to a widget that accepted the drag before it, so the enter event has to
    // come first. Both events start out ignored, which means a true result comes from the target's
    // own handler.
    QDragEnterEvent enter(QPoint(10, 60), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(QPointF(10, 60), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Texts come in menu order, so comparing the list checks the order too. A separator would show up
// as an empty string.
QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

// The text must match exactly; nullptr means that the menu does not offer the action, which one
// test expects.
QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The suffix of the name picks the file format. The full path is returned so that tests can
// compare it with filePath().
QString writePng(const QString& folder, const QString& name, int w, int h)
{
    const QString path = QDir(folder).filePath(name);
    picture(w, h).save(path);
    return path;
}

// Collects the paths a slot asks to reveal, so no file browser opens. The installed lambda points
// into this object, so the spy has to stay in place while slots are used.
struct RevealSpy
{
    QStringList revealed;
    RevealSpy()
    {
        platform::set_file_browser_revealer([this](const QString& path) {
            revealed << path;
            return true;
        });
    }
    // An empty function takes out the lambda before the list it writes to is destroyed.
    ~RevealSpy() { platform::set_file_browser_revealer({}); }
};

// Stands in for the drag loop and notes what the drag carried while it was still running. Slots
// must be dragged only while one of these is alive.
struct DragSpy
{
    // Each drag adds to this list, while formats and sourceWasSet describe the last drag only. A
    // test that drags several times can therefore count the files of all its drags.
    QStringList urls;
    QStringList formats;
    bool sourceWasSet = false;
    // Whether the dragged files were there after the drag had run its events,
    // timers and deferred deletes, as a drag held a long time does.
    bool filesKeptWhileHeld = false;
    DragSpy()
    {
        widget_reference::run_drag = [this](QDrag& drag) {
            for (const QUrl& url : drag.mimeData()->urls())
                urls << url.toLocalFile();
            formats = drag.mimeData()->formats();
            // This has to be read inside the hook, because the pointer is null again once the drag
            // is over.
            sourceWasSet = widget_reference::widget_being_dragged == drag.source();
            // Running the events here gives a timer of 0 ms its chance to fire in mid-drag.
            // Deferred deletes are sent separately, since processEvents alone may leave them
            // waiting.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // all_of is also true for an empty list, so the flag means something only after the
            // number of urls has been checked.
            filesKeptWhileHeld =
                std::all_of(urls.begin(), urls.end(), [](const QString& f) { return QFileInfo::exists(f); });
            return Qt::CopyAction;
        };
    }
    // Both values are static and would leak into later tests: the hook would call into a dead spy,
    // and a lifetime of 0 would remove dragged files at once.
    ~DragSpy()
    {
        widget_reference::run_drag = nullptr;
        widget_reference::drag_file_lifetime_ms = 60000;
    }
};

// Presses and moves without a release. From (20, 60) to (80, 90) is 60 + 30 = 90 pixels, well past
// Qt's usual drag distance of 10. A move event names no button of its own, and the held one goes
// into the buttons argument. Callers show the slot first.
void dragOut(widget_reference* slot)
{
    QTest::mousePress(slot, Qt::LeftButton, Qt::NoModifier, QPoint(20, 60));
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 90), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &move);
}


TEST(WidgetReference, NewSlotIsEmptyWithCheckedEyeAndHiddenButtons)
{
    widget_reference slot(2, nullptr);
    // The name is "ref" and the number given to the constructor. The same names are the keys of
    // the eye state map and the argument of the bar's signal.
    EXPECT_EQ(slot.name(), "ref2");
    EXPECT_EQ(slot.size(), QSize(170, 205));
    EXPECT_TRUE(slot.acceptDrops());
    EXPECT_FALSE(slot.hasImage());
    EXPECT_TRUE(slot.isEyeChecked());
    EXPECT_TRUE(slot.isActiveAndEnabled());
    EXPECT_EQ(slot.eyeWrapper()->size(), QSize(27, 28));
    EXPECT_EQ(slot.eyeButton()->pos(), QPoint(5, 0));
    EXPECT_EQ(slot.trashButton()->toolTip(), "Delete reference image");
    EXPECT_EQ(slot.eyeButton()->toolTip(), "Disable reference image");
    // isHidden tells whether the widget itself was hidden. isVisible would be false here in any
    // case, as the slot is never shown.
    EXPECT_TRUE(slot.eyeWrapper()->isHidden());
    EXPECT_TRUE(slot.trashWrapper()->isHidden());
}

TEST(WidgetReference, HeightAndDrawnRectangleFollowThePicture)
{
    struct Case
    {
        QSize picture;
        int height;
        QRect drawn;
    };
    // The picture is fitted into 170 x 170 below a strip of 35 pixels. 1000 x 500 scales to 170 x
    // 85, so the slot is 35 + 85 = 120 high. 500 x 1000 scales to 85 x 170, which leaves (170 -
    // 85) / 2 = 42 on the left after rounding down, and a height of 205.
    const Case cases[] = {
        {{1000, 500}, 120, {0, 35, 170, 85}},
        {{500, 1000}, 205, {42, 35, 85, 170}},
        {{300, 300}, 205, {0, 35, 170, 170}},
    };
    for (const Case& c : cases) {
        widget_reference slot(1, nullptr);
        // Without this the isVisible check below would fail, since a child is visible only when
        // its parent is.
        slot.show();
        loadData(&slot, c.picture.width(), c.picture.height());
        EXPECT_EQ(slot.height(), c.height) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(slot.pictureRect(), c.drawn);
        EXPECT_TRUE(slot.eyeWrapper()->isVisible());
        EXPECT_EQ(slot.trashWrapper()->pos(), QPoint(138, 12));
        // The eye area is 27 wide, and 111 + 27 = 138 is where the trash area begins: the two
        // touch without overlapping, whatever the shape of the picture.
        EXPECT_EQ(slot.eyeWrapper()->pos(), QPoint(111, 12));
    }
}

TEST(WidgetReference, UserLoadSwitchesTheEyeOffOnlyAtTheModelLimit)
{
    Bar b(3, 1);
    // All three slots are marked active although they are empty, and the first picture still comes
    // in switched on.
    b.h.map = states({{"ref1", true}, {"ref2", true}, {"ref3", true}});
    QSignalSpy loaded(&b.bar, &ref_image_bar::referenceImageLoaded);

    loadData(b.slot(0), 40, 30);
    EXPECT_TRUE(b.slot(0)->isEyeChecked());

    // The limit is reached: a second picture comes in switched off, and is still announced.
    QSignalSpy changed(b.slot(1), &widget_reference::stateChanged);
    loadData(b.slot(1), 40, 30);
    EXPECT_FALSE(b.slot(1)->isEyeChecked());
    // One load gives two signals when it also switches the eye off.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(b.slot(1)->eyeButton()->toolTip(), "Enable reference image");

    // Replacing the active picture does not count the slot's own old one
    // (the main window has synced the switched-off eye into the map).
    b.h.map["ref2"].active = false;
    loadData(b.slot(0), 60, 30);
    EXPECT_TRUE(b.slot(0)->isEyeChecked());
    // Three user loads so far, two into slot 0 and one into slot 1.
    EXPECT_EQ(loaded.count(), 3);
    EXPECT_EQ(loaded.at(1).at(0).toString(), "ref2");

    // A stored load always switches the eye on and is not announced.
    b.slot(1)->loadImageFromBase64(base64Png(20, 20));
    // Slot 0 is still switched on, so stored pictures can leave more eyes on than the limit of one
    // allows.
    EXPECT_TRUE(b.slot(1)->isEyeChecked());
    EXPECT_EQ(loaded.count(), 3);

    // Without a bar there is no limit.
    widget_reference alone(1, nullptr);
    loadData(&alone, 10, 10);
    EXPECT_TRUE(alone.isEyeChecked());
}

TEST(WidgetReference, GreyedSlotsEyeCanBeSwitchedOffButNotOn)
{
    widget_reference slot(1, nullptr);
    loadData(&slot, 40, 30);
    QStringList boxes;
    // The answerer has to exist before the refused click, since a message box would otherwise wait
    // for a user.
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });

    slot.setForceDrawDisabled(true);
    // The eye is still checked at this point: being active takes both a checked eye and a slot
    // that is not greyed.
    EXPECT_FALSE(slot.isActiveAndEnabled());
    slot.eyeButton()->click(); // on -> off is allowed
    EXPECT_FALSE(slot.isEyeChecked());
    EXPECT_TRUE(boxes.isEmpty());

    QSignalSpy changed(&slot, &widget_reference::stateChanged);
    slot.eyeButton()->click(); // off -> on is refused
    EXPECT_FALSE(slot.isEyeChecked());
    // The refused click also emits twice, though the eye ends as it began. Listeners have to read
    // the state and cannot infer a change from a signal.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(boxes, QStringList{"Reference image limit|Too many reference images for this AI. Deactivate another "
                                 "image or choose a different AI."});
    EXPECT_EQ(slot.eyeButton()->toolTip(),
              "Too many reference images for this AI. Deactivate another image or choose a different AI.");

    slot.setForceDrawDisabled(false);
    slot.eyeButton()->click();
    EXPECT_TRUE(slot.isEyeChecked());
    EXPECT_TRUE(slot.isActiveAndEnabled());

    // Full opacity removes the dimming effect; dimming reuses one effect.
    slot.setEyeButtonGreyed(false);
    // Passing false sets the dimming of 0.5 and passing true takes the effect away, so read the
    // argument as "fully opaque". The cast gives nullptr for a missing effect, hence the ASSERT
    // before it is used.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(slot.eyeButton()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    slot.setEyeButtonGreyed(true);
    EXPECT_EQ(slot.eyeButton()->graphicsEffect(), nullptr);
}

TEST(WidgetReference, StoredTextComesBackUnchangedAndOtherPicturesAreEncoded)
{
    widget_reference slot(1, nullptr);
    const QString stored = base64Png(64, 48);
    // A temporary copy is handed over, so the original is still there for the comparison.
    slot.loadImageFromBase64(QString(stored));
    ASSERT_TRUE(slot.hasImage());
    EXPECT_EQ(slot.image().size(), QSize(64, 48));
    // Equal text shows that the picture was not encoded again, so loading and saving a prompt
    // repeatedly costs no quality.
    EXPECT_EQ(slot.getImageAsBase64(), stored);

    // A data URL loads too and is also handed back as stored.
    const QString dataUrl = "data:image/png;base64," + base64Png(10, 20);
    slot.loadImageFromBase64(QString(dataUrl));
    EXPECT_EQ(slot.image().size(), QSize(10, 20));
    // The prefix is kept as well, so callers can get either a data URL or bare base64 back.
    EXPECT_EQ(slot.getImageAsBase64(), dataUrl);

    // A new picture drops the stored text; it is encoded as JPEG on request.
    loadData(&slot, 30, 40);
    // This time the text is bare base64: the decoded bytes begin directly with the JPEG marker,
    // which a data URL prefix would have spoilt.
    const QByteArray jpeg = QByteArray::fromBase64(slot.getImageAsBase64().toLatin1());
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(30, 40));

    // Empty text changes nothing; text that is no picture empties the slot.
    slot.loadImageFromBase64(QString());
    EXPECT_TRUE(slot.hasImage());
    // The text is valid base64, so it is the decoding of the picture that fails. Unlike empty
    // text, that removes the picture loaded before.
    slot.loadImageFromBase64(QString::fromLatin1(QByteArray("not a picture").toBase64()));
    EXPECT_FALSE(slot.hasImage());
    EXPECT_TRUE(slot.getImageAsBase64().isNull());
    EXPECT_FALSE(slot.getImageAsFreeimage());
}

TEST(WidgetReference, TransparentPixelsTurnWhiteKeepingAlpha)
{
    widget_reference slot(1, nullptr);
    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(QColor(10, 20, 30, 0));
    clear.setPixel(0, 0, qRgba(10, 20, 30, 255));
    tl::image_unified<tl::image_crossbreed> image(clear);
    slot.loadImageInternal(image, true);
    // The colour turns white while alpha stays 0. A premultiplied image would read as 0 here,
    // because it cannot keep a colour under zero alpha. JPEG has no alpha at all, so the colour
    // beneath can come into view in a JPEG copy.
    EXPECT_EQ(slot.image().pixel(1, 1), 0x00ffffffu);
    EXPECT_EQ(slot.image().pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(slot.getImageAsFreeimage().width(), 4);
}

TEST(WidgetReference, ClearImageEmitsOnlyWhenSomethingWasCleared)
{
    widget_reference slot(1, nullptr);
    QSignalSpy changed(&slot, &widget_reference::stateChanged);
    slot.clearImage();
    EXPECT_EQ(changed.count(), 0);

    loadData(&slot, 20, 20);
    slot.setButtonEyeChecked(false);
    // Forgets the signals of the load and of the eye, so that the count below belongs to
    // clearImage alone.
    changed.clear();
    slot.clearImage();
    EXPECT_FALSE(slot.hasImage());
    EXPECT_TRUE(slot.isEyeChecked());
    // Clearing also switches the eye back on, and two signals come out of the one call.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(slot.height(), 205);
    EXPECT_TRUE(slot.trashWrapper()->isHidden());
}

TEST(WidgetReference, TrashClickAnywhereInItsWiderAreaEmptiesTheSlot)
{
    widget_reference slot(1, nullptr);
    slot.show();
    loadData(&slot, 20, 20);
    // Below the button, inside the wrapper's extra margin.
    QTest::mouseClick(slot.trashWrapper(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 25));
    EXPECT_FALSE(slot.hasImage());

    loadData(&slot, 20, 20);
    // The same point with the right button must leave the picture alone. The slot was filled again
    // first, as the left click had emptied it.
    QTest::mouseClick(slot.trashWrapper(), Qt::RightButton, Qt::NoModifier, QPoint(2, 25));
    EXPECT_TRUE(slot.hasImage());
}

TEST(WidgetReference, ClickOpensTheLoadDialogInTheHostsFolder)
{
    QTemporaryDir dir;
    Bar b(3, 3);
    b.h.loadFolder = dir.path();
    const QString file = writePng(dir.path(), "pick.png", 80, 40);
    QStringList asked;
    QString answer;
    // The lambda holds references to locals, so changing answer later changes what the next click
    // gets. An empty answer stands for a cancelled dialog.
    widget_reference::choose_file = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        asked << caption << start << filter;
        return answer;
    };
    b.slot(0)->click(); // cancelled
    EXPECT_FALSE(b.slot(0)->hasImage());
    // Three strings mean that the dialog was asked for exactly once; the ASSERT also guards the
    // indexing below.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Load Reference Image");
    EXPECT_EQ(asked[1], dir.path()); // inside the folder, no file name
    EXPECT_TRUE(asked[2].startsWith("All Supported Image Files (*.png *.jpg *.jpeg ")) << asked[2].toStdString();

    answer = file;
    b.slot(0)->click();
    widget_reference::choose_file = nullptr;
    EXPECT_EQ(b.slot(0)->image().size(), QSize(80, 40));
    EXPECT_EQ(b.slot(0)->filePath(), file);
    EXPECT_EQ(b.slot(0)->originalFileName(), "pick.png");

    // An unreadable file empties the slot.
    b.slot(0)->loadImage(dir.filePath("missing.png"));
    EXPECT_FALSE(b.slot(0)->hasImage());
}

TEST(WidgetReference, DropsOfFilesImageDataAndSlots)
{
    QTemporaryDir dir;
    Bar b(3, 3);
    const QString file = writePng(dir.path(), "dropped.png", 50, 25);
    QSignalSpy loaded(&b.bar, &ref_image_bar::referenceImageLoaded);

    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(file)});
    EXPECT_TRUE(drop(b.slot(0), &urls));
    EXPECT_EQ(b.slot(0)->filePath(), file);

    QMimeData data;
    data.setImageData(picture(30, 60));
    EXPECT_TRUE(drop(b.slot(1), &data));
    EXPECT_EQ(b.slot(1)->image().size(), QSize(30, 60));
    // Bare picture data has no file behind it, so the slot must not keep or invent a path.
    EXPECT_TRUE(b.slot(1)->filePath().isEmpty());

    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(drop(b.slot(2), &text));
    EXPECT_FALSE(b.slot(2)->hasImage());

    // A slot dragged onto another copies picture and file.
    widget_reference::widget_being_dragged = b.slot(0);
    // The mime data still holds the 30 x 60 picture, yet the slot ends up with 50 x 25 from slot
    // 0: a slot being dragged takes precedence over the mime data.
    EXPECT_TRUE(drop(b.slot(2), &data));
    widget_reference::widget_being_dragged = nullptr;
    EXPECT_EQ(b.slot(2)->image().size(), QSize(50, 25));
    EXPECT_EQ(b.slot(2)->filePath(), file);
    // The file, the picture data and the slot copy were each announced; the refused text was not.
    EXPECT_EQ(loaded.count(), 3);
}

// Picture data dropped from another program goes through the size check
// as its bytes: a run-length BMP declaring 16384 x 16384 over a few bytes,
// and SVG, are ignored without a message, as data that is no picture is;
// Qt's own unchecked decode of the bytes is never asked for.
TEST(WidgetReference, DroppedPictureDataIsReadThroughTheSizeCheck)
{
    vireo_test::install_svg_reader_stand_in();
    Bar b(3, 3);
    QStringList boxes;
    tl::scoped_message_box_answerer const answerer([&](QMessageBox& box) {
        boxes << box.text();
        return QMessageBox::Ok;
    });
    const QString hostile = QStringLiteral(VIREO_TEST_DIR "/data/hostile/");
    // 16384 x 16384 is 268,435,456 pixels, or 1 GiB at four bytes each, which a few bytes of input
    // must not be able to claim. The last two entries offer the same SVG bytes under different
    // types, so the declared type alone cannot decide.
    for (const auto& [type, name] : {std::pair{"image/bmp", "freeimage-bmp-rle8-16384-square-end-of-bitmap.bmp"},
                                     std::pair{"image/svg+xml", "freeimage-svg-named-png-16384-square.png"},
                                     std::pair{"image/png", "freeimage-svg-named-png-16384-square.png"}}) {
        QFile file(hostile + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        vireo_test::platform_mime_data data(type, file.readAll());
        EXPECT_FALSE(drop(b.slot(0), &data)) << type;
        EXPECT_FALSE(b.slot(0)->hasImage()) << type;
        EXPECT_EQ(data.pictures_decoded, 0) << type;
    }
    EXPECT_TRUE(boxes.isEmpty());

    // An ordinary PNG through the same kind of mime data is taken, which shows that the refusals
    // above come from the content and not from the way it is delivered.
    vireo_test::platform_mime_data png("image/png", vireo_test::image_bytes(picture(30, 60)));
    EXPECT_TRUE(drop(b.slot(1), &png));
    EXPECT_EQ(b.slot(1)->image().size(), QSize(30, 60));
    EXPECT_EQ(png.pictures_decoded, 0);
}

TEST(WidgetReference, DraggingOutCarriesTheFileOrATemporaryJpegThatGoesAway)
{
    QTemporaryDir dir;
    Bar b(3, 3);
    b.slot(0)->show();
    const QString file = writePng(dir.path(), "source.png", 40, 40);
    b.slot(0)->loadImage(file);
    {
        // The block ends this spy before the next one is made. Both use the same static hook, and
        // the destructor of either clears it.
        DragSpy spy;
        dragOut(b.slot(0));
        EXPECT_TRUE(spy.sourceWasSet);
        // A slot loaded from a file hands out that file itself and no temporary copy.
        EXPECT_EQ(spy.urls, QStringList{file});
        EXPECT_TRUE(spy.formats.contains("image/bmp"));
    }
    // A pointer left set would make the next drop of any kind copy this slot.
    EXPECT_TRUE(widget_reference::widget_being_dragged.isNull());

    // The temporary file outlives a drag held past its lifetime and goes after the drag.
    loadData(b.slot(0), 40, 20);
    DragSpy spy;
    // With 0 ms a lifetime counted from the start of the drag would run out inside the hook, where
    // the spy runs the events.
    widget_reference::drag_file_lifetime_ms = 0;
    dragOut(b.slot(0));
    ASSERT_EQ(spy.urls.size(), 1);
    EXPECT_TRUE(spy.filesKeptWhileHeld);
    const QFileInfo temp(spy.urls[0]);
    EXPECT_EQ(temp.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(temp.fileName().startsWith("vireo_ref_1_")) << temp.fileName().toStdString();
    EXPECT_TRUE(temp.fileName().endsWith(".jpg"));
    EXPECT_EQ(QImage(temp.filePath()).size(), QSize(40, 20));
    // The removal needs a running event loop, which qWaitFor provides for up to five seconds. The
    // size had to be read before this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(temp.filePath()); }, 5000));

    // An empty slot does not drag.
    spy.urls.clear();
    b.slot(1)->show();
    dragOut(b.slot(1));
    EXPECT_TRUE(spy.urls.isEmpty());
}

TEST(WidgetReference, ContextMenuOffersWhatTheSlotCanDo)
{
    QTemporaryDir dir;
    Bar b(3, 3);
    RevealSpy reveal;
    EXPECT_EQ(b.slot(0)->createContextMenu(), nullptr);
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(20, 60), QPoint(20, 60));
    QCoreApplication::sendEvent(b.slot(0), &onEmpty);
    // A context menu event starts out accepted, so false means that the empty slot explicitly
    // passed it on.
    EXPECT_FALSE(onEmpty.isAccepted());
    EXPECT_EQ(b.slot(0)->findChild<QMenu*>(), nullptr);

    loadData(b.slot(0), 20, 20);
    std::unique_ptr<QMenu> menu(b.slot(0)->createContextMenu());
    EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Show in View", "Copy to project folder"}));
    action(menu.get(), "Show in View")->trigger();
    // Calls logged before the trigger are cut off; after "view 0" nothing but "fit" may follow.
    EXPECT_EQ(b.h.calls.mid(b.h.calls.indexOf("view 0")), (QStringList{"view 0", "fit"}));

    const QString file = writePng(dir.path(), "shown.png", 20, 20);
    b.slot(1)->loadImage(file);
    menu.reset(b.slot(1)->createContextMenu());
    // The file browser entry appears only for a slot that has a file path, which the picture
    // loaded from data lacked.
    EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Show in View", "Show in File Browser", "Copy to project folder"}));
    action(menu.get(), "Show in File Browser")->trigger();
    EXPECT_EQ(reveal.revealed, QStringList{file});

    // The event opens the menu without blocking.
    menu.reset();
    QContextMenuEvent onLoaded(QContextMenuEvent::Mouse, QPoint(20, 60), QPoint(20, 60));
    QCoreApplication::sendEvent(b.slot(1), &onLoaded);
    EXPECT_TRUE(onLoaded.isAccepted());
    // The test's own menu was destroyed beforehand, so a menu found among the children is the one
    // the event opened.
    QMenu* shown = b.slot(1)->findChild<QMenu*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
}

TEST(WidgetReference, CopyToProjectFolderKeepsNamesAndNumbersDuplicates)
{
    QTemporaryDir source, project;
    Bar b(3, 3);
    const QString file = writePng(source.path(), "cat.photo.png", 20, 20);
    b.slot(0)->loadImage(file);
    b.slot(0)->save_to_project_folder(); // no project folder: nothing
    EXPECT_TRUE(QDir(project.path()).isEmpty());

    b.h.projectFolder = project.path();
    b.slot(0)->save_to_project_folder();
    b.slot(0)->save_to_project_folder();
    loadData(b.slot(1), 30, 10);
    b.slot(1)->save_to_project_folder();
    // The number goes before the first dot, so "cat.photo.png" becomes "cat 2.photo.png"; it is
    // listed first because a space sorts before a dot. A picture without a file name is saved as
    // JPEG under the slot's name.
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Files),
              (QStringList{"cat 2.photo.png", "cat.photo.png", "ref2.jpg"}));
    EXPECT_EQ(QImage(project.filePath("ref2.jpg")).size(), QSize(30, 10));
}

// A picture of a name of 254 or 255 bytes copied into its own folder: the
// copy's name gives way to its number (the copy once looped for good).
TEST(WidgetReference, CopiesOfLongNamesAreShortenedToLeaveRoomForTheNumber)
{
    QTemporaryDir project;
    Bar b(3, 3);
    b.h.projectFolder = project.path();
    hang_guard guard("Copy to project folder");
    // With ".png" the names take 254 and 255 bytes, and " 2" would bring them to 256 and 257. Cut
    // to 249 letters the copy has 249 + 2 + 4 = 255. Each length has its own letter, as both
    // copies would otherwise want the same name.
    for (const auto& [length, letter] : {std::pair{250, 'p'}, std::pair{251, 'q'}}) {
        b.slot(0)->loadImage(writePng(project.path(), QString(length, QLatin1Char(letter)) + ".png", 20, 20));
        const QString copy = b.slot(0)->save_to_project_folder();
        EXPECT_EQ(copy, project.filePath(QString(249, QLatin1Char(letter)) + " 2.png")) << length;
        EXPECT_EQ(QImage(copy).size(), QSize(20, 20));
    }
}

// A name stored in a prompt file is a label only: nothing reads, reveals,
// drags or writes at that path.
TEST(WidgetReference, StoredFileNamesNeverBecomePaths)
{
    QTemporaryDir root;
    // Two levels below the root, "../../x" would resolve to a file directly in root, where the
    // listings at the end would find it.
    const QString project = root.filePath("project/inner");
    ASSERT_TRUE(QDir().mkpath(project));
    Bar b(3, 3);
    b.h.projectFolder = project;
    RevealSpy reveal;
    DragSpy drag;
    const QStringList hostile{"/etc/passwd", "../../x", QDir(root.path()).filePath("victim.png")};
    writePng(root.path(), "victim.png", 5, 5);
    const QDateTime victimTime = QFileInfo(root.filePath("victim.png")).lastModified();

    QMap<QString, tl::SnippetPicture> pictures;
    for (int i = 0; i < hostile.size(); ++i) {
        tl::SnippetPicture p;
        // At 12 x 8 these differ from the 5 x 5 victim, so an overwritten victim would show by its
        // size as well as by its time.
        p.base64image = base64Png(12, 8);
        p.slotNumber = i + 1;
        p.originalFileName = hostile[i];
        pictures.insert(QString("ref%1").arg(i + 1), p);
    }
    b.bar.loadReferencePicturesFromBase64(std::move(pictures));

    for (int i = 0; i < hostile.size(); ++i) {
        widget_reference* slot = b.slot(i);
        // The stored name survives as originalFileName while filePath stays empty, and it is
        // filePath that the menu and the drag go by.
        EXPECT_TRUE(slot->filePath().isEmpty());
        EXPECT_EQ(slot->originalFileName(), hostile[i]);
        std::unique_ptr<QMenu> menu(slot->createContextMenu());
        EXPECT_EQ(action(menu.get(), "Show in File Browser"), nullptr);
        slot->show();
        dragOut(slot);
        slot->save_to_project_folder();
    }
    EXPECT_TRUE(reveal.revealed.isEmpty());
    ASSERT_EQ(drag.urls.size(), 3);
    for (const QString& url : drag.urls)
        EXPECT_TRUE(QFileInfo(url).fileName().startsWith("vireo_ref_")) << url.toStdString();
    // Only the name part is used, inside the project folder.
    EXPECT_EQ(QDir(project).entryList(QDir::Files), (QStringList{"passwd.jpg", "victim.png", "x.jpg"}));
    EXPECT_EQ(QDir(root.filePath("project")).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{"victim.png"});
    EXPECT_EQ(QFileInfo(root.filePath("victim.png")).lastModified(), victimTime);
    EXPECT_EQ(QImage(root.filePath("victim.png")).size(), QSize(5, 5));
}

} // namespace widget_reference_test
