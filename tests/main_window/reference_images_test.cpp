/*
 * Runs pictures with a slot number and a crop through prepare_reference_images and checks what
 * would be sent: size, padding, drawn label and picture number, or the title and text of the first
 * error. Small helpers build one-colour pictures and a model with wide limits, so each test
 * tightens just the limit it is about. Expected labels are drawn with add_reference_text itself
 * and compared pixel by pixel. The numbers in the result are then fed to the prompt replacement,
 * which ties the words of the prompt to the labels in the pictures. Cropping, centring on noise
 * and the choice of slots are also tested on their own.
 */
#include "prompt_references.h"
#include "reference_images.h"

#include "prompt_ui/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

using tl::api_proxy::ai_model_info;
using fi_image = tl::image_unified<tl::image_freeimage>;

// Named, not anonymous: test sources are compiled together in batches.
namespace reference_images_test {

// No minimum beyond 16, no ratio limits, no shrinking, no upscaling.
ai_model_info roomy_model(int min_size = 0)
{
    // The aspect limits stay unset. A min_size of 64 makes a 50 pixel picture fail, while 1 lets a
    // 10 pixel one pass.
    ai_model_info m;
    m.vendor = "openai";
    m.min_width = m.min_height = min_size;
    m.max_dimension = 100000;
    m.max_pixels = std::numeric_limits<int>::max();
    m.max_reference_images = 3;
    return m;
}

fi_image plain(int w, int h, tl::pixel_argb colour) { return fi_image(w, h, colour); }

// The crop is given in fractions of the picture, so the default rectangle from 0 to 1 means all of
// it.
vireo::ReferenceImageEntry entry(fi_image image, int slot, QRectF crop = QRectF(0, 0, 1, 1))
{
    vireo::ReferenceImageEntry e;
    e.image = std::move(image);
    e.crop = crop;
    e.slot_number = slot;
    e.name = QStringLiteral("ref%1").arg(slot);
    return e;
}

QSize size_of(fi_image const& img) { return QSize(img.width(), img.height()); }

bool same_pixels(fi_image const& a, fi_image const& b)
{
    // Sizes are compared first, so the row comparison below cannot read past the smaller picture.
    // It takes 4 bytes per pixel and leaves out any padding at the end of a row.
    if (size_of(a) != size_of(b))
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.data_row(y), b.data_row(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// Padding is recognised as an opaque grey from 16 to 25, without expecting one exact level.
bool is_noise(tl::pixel_argb p) { return p.a == 255 && p.r == p.g && p.g == p.b && p.r >= 16 && p.r <= 25; }

// Three different channel values, so a picture pixel can never pass for grey noise.
tl::pixel_argb const colour = tl::pixel_argb::from_rgba(200, 100, 50);


TEST(ReferenceImages, EditReferenceIsLabelledAndPaddedToTheMainRatio)
{
    QList<vireo::ReferenceImageEntry> entries{entry(plain(400, 400, colour), 1)};
    vireo::ReferenceImagesResult const r =
        vireo::prepare_reference_images(entries, roomy_model(), true, QSize(1600, 900), {0, 0}, false);
    ASSERT_TRUE(r.ok) << r.error_text.toStdString();
    ASSERT_EQ(r.images.size(), 1);
    EXPECT_TRUE(r.padded);
    fi_image const& img = r.images[0].image;
    // The height stays 400 and the width follows the main image: 400 x 1600 / 900 = 711.1, cut to
    // 711.
    ASSERT_EQ(size_of(img), QSize(711, 400));
    // Centred at (711 - 400) / 2 = 155, not enlarged, noise on both sides.
    for (int x : {0, 154, 555, 710})
        EXPECT_TRUE(is_noise(img.get(x, 200))) << x;
    // Columns 155 and 554 are the first and last of the picture. The first is read in the bottom
    // row, away from the label in the top-left corner.
    EXPECT_EQ(img.get(155, 399).value(), colour.value());
    EXPECT_EQ(img.get(554, 200).value(), colour.value());
    // The label sits in the picture's own top-left corner.
    bool labelled = false;
    // One pixel that differs from the plain colour is enough; the search covers 100 x 60 pixels
    // from the picture's own left edge.
    for (int y = 0; y < 60; ++y)
        for (int x = 155; x < 255; ++x)
            labelled = labelled || img.get(x, y).value() != colour.value();
    EXPECT_TRUE(labelled);
    EXPECT_EQ(r.images[0].picture_number, 1);
}

TEST(ReferenceImages, CreateReferencesKeepTheirShapeUnlessExpanding)
{
    // There is no main image here, hence the size of -1, and the ratio comes from 16:9. The two
    // runs differ in expand alone.
    auto const run = [](bool expand) {
        return vireo::prepare_reference_images({entry(plain(400, 400, colour), 1)}, roomy_model(), false,
                                               QSize(-1, -1), {16, 9}, expand);
    };
    vireo::ReferenceImagesResult const kept = run(false);
    ASSERT_TRUE(kept.ok);
    EXPECT_FALSE(kept.padded);
    EXPECT_EQ(size_of(kept.images[0].image), QSize(400, 400));
    vireo::ReferenceImagesResult const expanded = run(true);
    ASSERT_TRUE(expanded.ok);
    EXPECT_TRUE(expanded.padded);
    // 400 x 16 / 9 = 711.1, the same width as with a 1600 x 900 main image.
    EXPECT_EQ(size_of(expanded.images[0].image), QSize(711, 400));
}

TEST(ReferenceImages, ChecksStopAtTheFirstFailure)
{
    ai_model_info model = roomy_model(64);
    // No pictures: the main image is still checked.
    vireo::ReferenceImagesResult r = vireo::prepare_reference_images({}, model, false, QSize(1600, 900), {0, 0}, false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.images.isEmpty());
    EXPECT_FALSE(r.padded);
    // A width of 60 is below the minimum of 64, although the height is ample.
    r = vireo::prepare_reference_images({}, model, false, QSize(60, 900), {0, 0}, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_title, "Image Size Error");
    EXPECT_EQ(r.error_text,
              "Main image size is too small. Minimum size is 64x64 pixels, but Main image is 60x900 pixels.");
    model.max_aspect = 2.f;
    // Both sides pass the minimum, so the ratio decides: 1000 / 300 = 3.33 is above 2.
    r = vireo::prepare_reference_images({}, model, false, QSize(1000, 300), {0, 0}, false);
    EXPECT_EQ(r.error_title, "Aspect Ratio Error");

    model.max_aspect.reset();
    // The first picture passes with 100 pixels and the second fails with 50, so the error has to
    // name number 2.
    QList<vireo::ReferenceImageEntry> const two{entry(plain(100, 100, colour), 1), entry(plain(50, 50, colour), 2)};
    r = vireo::prepare_reference_images(two, model, true, QSize(-1, -1), {1, 1}, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error_title, "Reference Image Size Error");
    EXPECT_EQ(r.error_text, "Reference image 2 size is too small. Minimum size is 64x64 pixels, but Reference image 2 "
                            "is 50x50 pixels.");
    // The first picture had passed, yet a failed result carries no pictures at all.
    EXPECT_TRUE(r.images.isEmpty());

}

TEST(ReferenceImages, CropAndItsTolerance)
{
    // An excess of 1e-13 is taken as rounding and still counts as the whole picture; 1e-9 is
    // already a crop.
    EXPECT_TRUE(vireo::is_uncropped(QRectF(0, 0, 1, 1 + 1e-13)));
    EXPECT_FALSE(vireo::is_uncropped(QRectF(0.000001, 0, 1, 1)));
    EXPECT_FALSE(vireo::is_uncropped(QRectF(0, 0, 1, 1 + 1e-9)));

    // Each pixel stores its own column in red and row in green, so a pixel of the result tells
    // where it was cut from.
    fi_image img(100, 40, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            img.get(x, y) = tl::pixel_argb::from_rgba(x, y, 0);
    vireo::ReferenceImagesResult r = vireo::prepare_reference_images(
        {entry(img, 1, QRectF(0.25, 0.5, 0.5, 0.5))}, roomy_model(), false, QSize(-1, -1), {0, 0}, false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(size_of(r.images[0].image), QSize(50, 20));
    // The crop starts at 0.25 x 100 = 25 across and 0.5 x 40 = 20 down.
    EXPECT_EQ(r.images[0].image.get(0, 0).value(), tl::pixel_argb::from_rgba(25, 20, 0).value());

    // A crop that rounds to nothing is refused by the size check rather than
    // read as the whole picture.
    r = vireo::prepare_reference_images({entry(img, 1, QRectF(0.5, 0, 0.001, 1))}, roomy_model(), false,
                                        QSize(-1, -1), {0, 0}, false);
    EXPECT_FALSE(r.ok);
    // 0.001 x 100 = 0.1 pixel rounds to a width of 0, while the full height of 40 remains.
    EXPECT_TRUE(r.error_text.contains("is 0x40 pixels")) << r.error_text.toStdString();
}

TEST(ReferenceImages, LabelAndWordsShareThePictureNumberWithSlotOneEmpty)
{
    fi_image const second = plain(300, 200, colour);
    fi_image const third = plain(200, 300, tl::pixel_argb::from_rgba(20, 40, 60));
    vireo::ReferenceImagesResult const r = vireo::prepare_reference_images(
        {entry(second, 2), entry(third, 3)}, roomy_model(), true, QSize(-1, -1), {0, 0}, false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.images.size(), 2);
    // The map goes from slot to picture number: the pictures are counted from 1 in the order sent,
    // and the empty slot 1 takes no number.
    EXPECT_EQ(r.picture_numbers(), (QMap<int, int>{{2, 1}, {3, 2}}));

    fi_image labelled_one = second, labelled_two = third;
    vireo::add_reference_text(labelled_one, 1, 20);
    vireo::add_reference_text(labelled_two, 2, 20);
    EXPECT_TRUE(same_pixels(r.images[0].image, labelled_one));
    EXPECT_TRUE(same_pixels(r.images[1].image, labelled_two));
    // The counter-check: a label with another number gives other pixels, so the matches above do
    // prove which number was drawn.
    fi_image wrong = second;
    vireo::add_reference_text(wrong, 2, 20);
    EXPECT_FALSE(same_pixels(r.images[0].image, wrong));

    QString prompt = QStringLiteral("@ref2 wears the hat of @ref3");
    vireo::replace_refs_with_names_in_prompt(prompt, r.picture_numbers(), true);
    // Only the start is compared, because the sentence about the labels follows the prompt.
    EXPECT_TRUE(prompt.startsWith(" \"Image 1\"  wears the hat of  \"Image 2\" ")) << prompt.toStdString();
}

TEST(ReferenceImages, LabelIsWhiteOnAHaloAtHalfStrength)
{
    // Mid grey leaves room both ways, so the white text shows as brighter pixels and the halo as
    // darker ones.
    tl::pixel_argb const grey = tl::pixel_argb::from_rgba(128, 128, 128);
    fi_image img = plain(200, 100, grey);
    vireo::add_reference_text(img, 7, 20);
    int brighter = 0, darker = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            // Each comparison adds 0 or 1, which makes the sums pixel counts. White at half
            // strength over 128 gives about 191, hence the bound of 200 below.
            brighter += img.get(x, y).r > 128;
            darker += img.get(x, y).r < 128;
            EXPECT_EQ(img.get(x, y).a, 255);
            // Half strength: never fully white or black.
            EXPECT_LT(img.get(x, y).r, 200);
        }
    EXPECT_GT(brighter, 0);
    EXPECT_GT(darker, 0);
    // The far corner and the very first pixel keep their grey, so the label is drawn with a margin
    // and nothing else is touched.
    EXPECT_EQ(img.get(199, 99).value(), grey.value());
    EXPECT_EQ(img.get(0, 0).value(), grey.value());

    // Too small for the label: left alone, no failure.
    fi_image small = plain(10, 10, grey);
    vireo::add_reference_text(small, 1, 20);
    EXPECT_TRUE(same_pixels(small, plain(10, 10, grey)));
    vireo::ReferenceImagesResult const r =
        vireo::prepare_reference_images({entry(plain(10, 10, grey), 1)}, roomy_model(1), true, QSize(-1, -1),
                                        {0, 0}, false);
    EXPECT_TRUE(r.ok);
}

TEST(ReferenceImages, ExpandCentresOnNoise)
{
    fi_image const img = plain(5, 3, colour);
    fi_image const out = vireo::expand_centered_image(img, 10, 2);
    // The requested height of 2 is less than the picture's 3, so the picture's height is kept.
    // Across, (10 - 5) / 2 = 2.5 is cut to 2, and the picture fills columns 2 to 6.
    ASSERT_EQ(size_of(out), QSize(10, 3));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(out.get(x, 1).value() == colour.value(), x >= 2 && x < 7) << x;
    EXPECT_TRUE(is_noise(out.get(0, 0)));
    EXPECT_TRUE(is_noise(out.get(9, 2)));
}

TEST(ReferenceImages, PickingFollowsSlotStatesAndVisibility)
{
    QVector<vireo::reference_slot_brief> const slot_list{
        {"ref1", true}, {"ref2", true}, {"ref3", true}, {"ref4", false}, {"ref5", true}};
    // The bar greys the third loaded slot for a model limit of two.
    QVector<QPair<bool, bool>> const states{{false, true}, {false, true}, {true, false}, {true, false}, {false, true}};
    // The result holds positions counted from 0, not slot numbers, so ref5 appears as 4.
    EXPECT_EQ(vireo::pick_reference_slots(slot_list, states, nullptr), (QList<int>{0, 1, 4}));
    QMap<QString, tl::SnippetPictureVariant> visibility;
    // A variant that is not active drops its slot, here position 1. Slots without an entry, such
    // as ref1, are still sent.
    visibility["ref2"].active = false;
    visibility["ref5"].active = true;
    EXPECT_EQ(vireo::pick_reference_slots(slot_list, states, &visibility), (QList<int>{0, 4}));
    // Slots beyond the states given are not sent.
    EXPECT_EQ(vireo::pick_reference_slots(slot_list, states.mid(0, 2), nullptr), (QList<int>{0, 1}));
}

} // namespace reference_images_test
