/*
 * Exercises ref_image_bar: which slots are greyed under a model limit, where imported pictures
 * land, what is exported again, and which calls reach the host. Two helpers flatten computed slot
 * states into strings, so one comparison covers a whole row of slots. Names count from one (ref1)
 * while slot() counts from zero, so slot(0) is ref1. The host refresh is deferred to the event
 * loop, so a test that compares the fixture's host calls first settles it and clears the recorded
 * list; otherwise calls from the setup would be counted too.
 */
#include "reference_test_support.h"
#include "tl/widgets/button_dark.h"
#include "widget_reference.h"

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ref_image_bar_test {
using namespace reference_test;

// The first member of a state is the greyed flag; a row such as ".x.x" means slots 2 and 4 are
// greyed.
QString greyedOf(const ref_image_bar::SlotStates& states)
{
    QString s;
    for (const auto& state : states)
        s += state.first ? 'x' : '.';
    return s;
}

// The second member tells whether the eye is drawn at full strength; 'o' is full, '-' is dimmed.
QString fullEyesOf(const ref_image_bar::SlotStates& states)
{
    QString s;
    for (const auto& state : states)
        s += state.second ? 'o' : '-';
    return s;
}

TEST(RefImageBar, SlotStatesFollowTheModelLimit)
{
    // Slots 1 and 3 loaded and active, 2 loaded but inactive in the map, 4 empty.
    Bar b(4);
    b.load(0);
    b.load(1);
    b.load(2);
    const auto map = states({{"ref2", false}});
    struct Case
    {
        int limit;
        const char* greyed;
        const char* fullEyes;
    };
    // Two active pictures (slots 1 and 3) compete for the limit. At 1 the first takes the place
    // and slot 3 is greyed; at 2 both are open and nothing is left for slots 2 and 4; at 3 a place
    // is left over, so the inactive and the empty slot open too. The empty slot's eye stays dimmed
    // at every limit.
    const Case cases[] = {
        {0, "xxxx", "----"}, {1, ".xxx", "o---"}, {2, ".x.x", "o-o-"}, {3, "....", "ooo-"}, {5, "....", "ooo-"},
    };
    for (const Case& c : cases) {
        const auto result = b.bar.computeSlotStates(map, c.limit);
        EXPECT_EQ(greyedOf(result), c.greyed) << "limit " << c.limit;
        EXPECT_EQ(fullEyesOf(result), c.fullEyes) << "limit " << c.limit;
    }

    // More active pictures than the limit: the first ones in slot order stay open.
    EXPECT_EQ(greyedOf(b.bar.computeSlotStates({}, 1)), ".xxx");
    EXPECT_EQ(greyedOf(b.bar.computeSlotStates({}, 2)), "..xx");

    // Nothing loaded: the first slots up to the limit are open.
    Bar empty(4);
    EXPECT_EQ(greyedOf(empty.bar.computeSlotStates({}, 2)), "..xx");
    EXPECT_TRUE(Bar(0).bar.computeSlotStates({}, 2).isEmpty());
}

TEST(RefImageBar, ApplyingStatesGreysSlotsAndDimsEyes)
{
    Bar b(3, 1);
    b.load(0);
    b.load(1);
    // An empty map counts every loaded slot as active.
    b.bar.applySlotStatesToUI({}, -1);
    EXPECT_FALSE(b.slot(0)->isForceDrawDisabled());
    EXPECT_TRUE(b.slot(1)->isForceDrawDisabled());
    EXPECT_TRUE(b.slot(2)->isForceDrawDisabled());
    EXPECT_EQ(b.slot(0)->eyeButton()->graphicsEffect(), nullptr);
    // The cast gives null for a missing effect as well as for one of another type, so the
    // assertion below has to stop the test before opacity() is read.
    auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(b.slot(1)->eyeButton()->graphicsEffect());
    ASSERT_NE(dimmed, nullptr);
    EXPECT_DOUBLE_EQ(dimmed->opacity(), 0.5);
    EXPECT_TRUE(b.slot(0)->isActiveAndEnabled());
    EXPECT_FALSE(b.slot(1)->isActiveAndEnabled());

    EXPECT_EQ(b.bar.getReferenceNames(false), (QStringList{"ref1", "ref2"}));
    // ref2 is loaded but greyed by the limit of 1, so it does not count as active.
    EXPECT_EQ(b.bar.getReferenceNames(true), QStringList{"ref1"});
    EXPECT_TRUE(b.bar.hasReferenceImages(true));
    b.slot(0)->setButtonEyeChecked(false);
    EXPECT_FALSE(b.bar.hasReferenceImages(true));
    EXPECT_TRUE(b.bar.hasReferenceImages(false));

    // The count from a map: loaded slots missing from it or active in it.
    EXPECT_EQ(b.bar.getActiveImageCountFromMap({}), 0);
    // ref9 matches no slot and adds nothing; ref1 and ref2 are missing from the map and count,
    // giving 2. The wholly empty map above is a special case that gives 0, although
    // applySlotStatesToUI treats it as all active.
    EXPECT_EQ(b.bar.getActiveImageCountFromMap(states({{"ref9", true}})), 2);
    EXPECT_EQ(b.bar.getActiveImageCountFromMap(states({{"ref2", false}})), 1);
}

TEST(RefImageBar, ImportPlacesPicturesBySlotNumberThenKeyThenFirstFreeSlot)
{
    auto entry = [](int slotNumber, QColor colour) {
        tl::SnippetPicture p;
        p.base64image = base64Png(8, 8, colour);
        p.slotNumber = slotNumber;
        return p;
    };
    const QColor red(200, 0, 0), green(0, 200, 0), blue(0, 0, 200);
    auto colourAt = [](widget_reference* slot) { return slot->hasImage() ? slot->image().pixelColor(7, 7) : QColor(); };

    struct Case
    {
        const char* what;
        QMap<QString, tl::SnippetPicture> pictures;
        QList<QColor> expected; // per slot, invalid = empty
    };
    QList<Case> cases;
    cases.append({"ref2 keeps its number, ref5 has none and its key is out of range",
                  {{"ref2", entry(2, red)}, {"ref5", entry(0, green)}},
                  {green, red, QColor()}});
    // Text order puts "ref10" before "ref2", so green takes slot 3. Red finds its number taken and
    // goes to the first free slot, 1, not to slot 2 as its key would suggest.
    cases.append({"same number: the first key in text order (ref10) wins",
                  {{"ref2", entry(3, red)}, {"ref10", entry(3, green)}},
                  {red, QColor(), green}});
    // Neither 0 nor -1 is a slot number, so the key decides: ref3 gives slot 3, while refX holds
    // no number and falls back to the first free slot.
    cases.append({"numbers from keys",
                  {{"ref3", entry(-1, red)}, {"refX", entry(0, green)}},
                  {green, QColor(), red}});
    cases.append({"more entries than slots are dropped",
                  {{"ref1", entry(1, red)}, {"ref2", entry(2, green)}, {"ref3", entry(3, blue)},
                   {"ref4", entry(4, blue)}},
                  {red, green, blue}});
    for (Case& c : cases) {
        Bar b(3);
        // Index 1 is slot 2, which the second and third cases expect to be empty, so a picture
        // left over from before the import would show up there.
        b.load(1, blue); // replaced by the import
        b.bar.loadReferencePicturesFromBase64(std::move(c.pictures));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(colourAt(b.slot(i)), c.expected[i]) << c.what << ", slot " << i + 1;
    }

    // A picture that does not decode leaves its slot empty.
    Bar b(2);
    tl::SnippetPicture broken;
    broken.base64image = "bm90IGEgcGljdHVyZQ==";
    broken.slotNumber = 1;
    b.bar.loadReferencePicturesFromBase64({{"ref1", broken}});
    EXPECT_FALSE(b.slot(0)->hasImage());
}

TEST(RefImageBar, ExportAfterImportIsUnchanged)
{
    Bar b(3, 3);
    QMap<QString, tl::SnippetPicture> stored;
    stored["ref1"].base64image = base64Png(10, 10);
    stored["ref1"].slotNumber = 1;
    stored["ref1"].originalFileName = "cat.png";
    stored["ref7"].base64image = "data:image/png;base64," + base64Png(6, 9);
    stored["ref7"].slotNumber = 7;
    // The import below takes the map by move, so the expected values must be kept beforehand.
    const auto copy = stored;
    b.bar.loadReferencePicturesFromBase64(std::move(stored));

    const auto exported = b.bar.getReferencePictureBase64(false);
    ASSERT_EQ(exported.keys(), (QStringList{"ref1", "ref2"}));
    EXPECT_EQ(exported["ref1"].base64image, copy["ref1"].base64image);
    EXPECT_EQ(exported["ref1"].originalFileName, "cat.png");
    // Number 7 is beyond the three slots, so the picture moved to slot 2 and is exported under
    // that slot's name and number. Its text still carries the data URL prefix, exactly as stored.
    EXPECT_EQ(exported["ref2"].base64image, copy["ref7"].base64image);
    EXPECT_EQ(exported["ref2"].slotNumber, 2);
    EXPECT_TRUE(exported["ref2"].active);
    EXPECT_TRUE(exported["ref2"].originalFileName.isEmpty());

    // Only active pictures with the flag; the eye state travels as active.
    b.slot(0)->setButtonEyeChecked(false);
    EXPECT_EQ(b.bar.getReferencePictureBase64(true).keys(), QStringList{"ref2"});
    EXPECT_FALSE(b.bar.getReferencePictureBase64(false)["ref1"].active);
}

TEST(RefImageBar, ChangesWithinOnePassRefreshTheHostOnce)
{
    Bar b(4, 2);
    b.settle();
    b.h.calls.clear();

    QMap<QString, tl::SnippetPicture> pictures;
    for (int i = 1; i <= 3; ++i)
        pictures[QString("ref%1").arg(i)].base64image = base64Png(8, 8);
    b.bar.loadReferencePicturesFromBase64(std::move(pictures));
    EXPECT_EQ(b.h.calls, QStringList{"sync"}); // the import's own sync; the refresh waits
    b.h.calls.clear();

    QCoreApplication::processEvents();
    EXPECT_EQ(b.h.calls, (QStringList{"references", "sync", "prices 0", "image 1"}));
    b.settle();
    // Settling runs any work still queued; a count of 1 shows that three loaded pictures did not
    // queue further refreshes.
    EXPECT_EQ(b.h.count("references"), 1) << b.h.calls.join(", ").toStdString();
    EXPECT_TRUE(b.slot(2)->isForceDrawDisabled());

    // The refresh goes with the bar.
    auto* gone = new ref_image_bar;
    host h;
    gone->setHost(&h);
    gone->setWidgetCount(2);
    // Deleted before the event loop runs, while its refresh may still be pending; the host
    // outlives the bar and would record a late call.
    delete gone;
    b.settle();
    EXPECT_TRUE(h.calls.isEmpty());
}

TEST(RefImageBar, SlotCountGrowsAndShrinksKeepingLoadedPictures)
{
    Bar b(2, 2);
    QSignalSpy loaded(&b.bar, &ref_image_bar::referenceImageLoaded);
    auto* layout = qobject_cast<QVBoxLayout*>(b.bar.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 20));
    EXPECT_EQ(layout->spacing(), 35);

    b.bar.setWidgetCount(4);
    ASSERT_EQ(b.bar.widgetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.slot(i)->index(), i + 1);
        EXPECT_EQ(layout->indexOf(b.slot(i)), i);
    }
    // The stretch stays behind the last slot, so growing the bar has to insert new slots before
    // it.
    EXPECT_NE(layout->itemAt(4)->spacerItem(), nullptr);

    tl::image_unified<tl::image_crossbreed> image(picture(20, 10));
    b.slot(3)->loadImageInternal(image, true);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "ref4");
    // QPointer turns null when its object is destroyed, which lets the test tell a deleted slot
    // from a hidden one without touching freed memory.
    QPointer<widget_reference> third = b.slot(2);
    QPointer<widget_reference> fourth = b.slot(3);

    b.settle();
    b.h.calls.clear();
    b.bar.setWidgetCount(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.h.count("references"), 1);
    b.settle();
    EXPECT_EQ(b.bar.widgetCount(), 2);
    EXPECT_TRUE(third.isNull());
    // The empty third slot is destroyed, but the fourth holds a picture and is only hidden. While
    // hidden it is left out of the reference names.
    ASSERT_FALSE(fourth.isNull());
    EXPECT_FALSE(fourth->isVisible());
    EXPECT_EQ(b.bar.getReferenceNames(false), QStringList{});

    // A model with more slots shows the picture again, in its own place.
    b.bar.setWidgetCount(4);
    EXPECT_EQ(b.slot(3), fourth.data());
    EXPECT_EQ(b.slot(3)->image().size(), QSize(20, 10));
    EXPECT_EQ(b.bar.getReferenceNames(false), QStringList{"ref4"});
    EXPECT_EQ(layout->indexOf(b.slot(3)), 3);

    // The same count only syncs.
    b.settle();
    b.h.calls.clear();
    b.bar.setWidgetCount(4);
    EXPECT_EQ(b.h.calls, QStringList{"sync"});
}

} // namespace ref_image_bar_test
