/*
 * Checks the steps a picture passes on its way into a request: the size and ratio limits of the
 * model, the region cut out by a selection, the fit to the model's pixel class, the centre crop
 * and the final clean-up of pixels and colour profile. A check that passes gives an empty text,
 * and a failed one gives the full message, which is compared word for word. The crop tests use
 * pictures whose pixels hold their own coordinates, so that an offset can be read from the result.
 * Colour conversion is compared with a transform built directly with Little CMS.
 */
#include "request_image_preparation.h"

#include "tl/colour/image_icc.h"
#include "tl/colour/monitor_profile_helper.h"

#include <FreeImage.h>
#include <lcms2.h>

#include "message_recorder.h"
#include "prompt_ui/qt_print.h"

#include <gtest/gtest.h>

using tl::api_proxy::ai_model_info;
using fi_image = tl::image_unified<tl::image_freeimage>;

namespace request_image_preparation_test {

// A limit of 0 does not switch the size check off: the floor of 16 x 16 pixels still holds. Empty
// optionals mean no ratio limit.
ai_model_info limits(int min_w, int min_h, std::optional<float> min_aspect, std::optional<float> max_aspect)
{
    ai_model_info m;
    m.min_width = min_w;
    m.min_height = min_h;
    m.min_aspect = min_aspect;
    m.max_aspect = max_aspect;
    return m;
}

// Pixel (x, y) holds x in red and y in green, opaque.
fi_image coordinates(int w, int h)
{
    // Blue counts the full 256s of x, so wide pictures stay unambiguous: column 999 is stored as
    // red 231 and blue 3.
    fi_image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.get(x, y) = tl::pixel_argb::from_rgba(x % 256, y % 256, x / 256, 255);
    return img;
}

QString profile_description(fi_image const& img)
{
    return tl::monitor_profile_helper::get_profile_description(img.icc_profile.get());
}

TEST(RequestImageSizeChecks, MinimumSizeTexts)
{
    ai_model_info const none = limits(0, 0, {}, {});
    // Exactly 16 passes and 15 on one side is refused. Without a name the message speaks of
    // "Image".
    EXPECT_EQ(vireo::check_minimum_size(none, 16, 16, QString()), QString());
    EXPECT_EQ(vireo::check_minimum_size(none, 15, 16, QString()),
              "Image size is too small. Minimum size is 16x16 pixels, but Image is 15x16 pixels.");
    ai_model_info const big = limits(512, 256, {}, {});
    // Width and height have their own minimum. The width meets 512 exactly, so it is the height,
    // one pixel short, that fails.
    EXPECT_EQ(vireo::check_minimum_size(big, 512, 255, "Main image"),
              "Main image size is too small. Minimum size is 512x256 pixels, but Main image is 512x255 pixels.");
    EXPECT_EQ(vireo::check_minimum_size(big, 512, 256, "Main image"), QString());
}

TEST(RequestImageSizeChecks, AspectRatioLimitsWithTwoDecimals)
{
    // The ratio is width by height: 1000 / 250 = 4.00 is above 3.
    EXPECT_EQ(vireo::check_aspect_ratio_limits(limits(0, 0, {}, 3.f), 1000, 250, QString()),
              "Image aspect ratio is too large. Maximum aspect ratio is 3.00:1, but Image aspect ratio is 4.00:1.");
    // 100 / 300 = 0.33 is below 0.5; a tall picture is measured as a fraction and not turned
    // round.
    EXPECT_EQ(vireo::check_aspect_ratio_limits(limits(0, 0, 0.5f, {}), 100, 300, "Reference image 2"),
              "Reference image 2 aspect ratio is too small. Minimum aspect ratio is 0.50:1, but Reference image 2 "
              "aspect ratio is 0.33:1.");
    // The minimum is reported first; limits of 0 or none accept anything.
    EXPECT_TRUE(vireo::check_aspect_ratio_limits(limits(0, 0, 0.9f, 0.95f), 100, 300, "x").contains("too small"));
    EXPECT_EQ(vireo::check_aspect_ratio_limits(limits(0, 0, {}, {}), 10000, 1, "x"), QString());
    EXPECT_EQ(vireo::check_aspect_ratio_limits(limits(0, 0, 0.f, 0.f), 1, 10000, "x"), QString());

    // The combined check: size first, with its title.
    ai_model_info const m = limits(100, 100, {}, 2.f);
    vireo::size_check c = vireo::check_size(m, QSize(90, 300), "Main image", "Size", "Ratio");
    EXPECT_EQ(c.title, "Size");
    // Both sides reach 100, so the check goes on to the ratio, where 300 / 100 = 3 is above 2.
    c = vireo::check_size(m, QSize(300, 100), "Main image", "Size", "Ratio");
    EXPECT_EQ(c.title, "Ratio");
    // 200 / 100 is exactly the maximum of 2, and the limit itself is allowed.
    EXPECT_TRUE(vireo::check_size(m, QSize(200, 100), "Main image", "Size", "Ratio").ok());
}

TEST(RequestImageRegion, SelectionIsTruncatedAndCutToTheImage)
{
    QSize const size(1001, 1001);
    QRectF const quarter(0.25, 0.25, 0.5, 0.5);
    // With the selection switched off the quarter is ignored and the whole image is used.
    EXPECT_EQ(vireo::request_region(size, false, QRect(), quarter), QRect(0, 0, 1001, 1001));
    // 0.25 x 1001 = 250.25 is truncated to 250. The two points are inclusive corners, so the
    // region runs to 749 and is 500 pixels wide.
    EXPECT_EQ(vireo::request_region(size, true, QRect(), quarter), QRect(QPoint(250, 250), QPoint(749, 749)));
    // A given rectangle wins over the selection and is cut to the image.
    EXPECT_EQ(vireo::request_region(size, true, QRect(-15, -15, 150, 100), quarter), QRect(0, 0, 135, 85));
    // The selection would reach 0.5 + 0.75 = 1.25 of the image; it starts at 50, 25 and ends at
    // the last pixel, 99, 49.
    EXPECT_EQ(vireo::request_region(QSize(100, 50), true, QRect(), QRectF(0.5, 0.5, 0.75, 0.75)),
              QRect(QPoint(50, 25), QPoint(99, 49)));
}

TEST(RequestImageRegion, SelectionOutsideTheImageIsRefusedWithTheSizeMessage)
{
    ai_model_info const m = limits(0, 0, {}, {});
    // The rectangle shares no pixel with the 100 x 100 image, so the cut leaves an empty region,
    // reported below as 0x0.
    QRect const outside = vireo::request_region(QSize(100, 100), true, QRect(200, 200, 50, 50), QRectF());
    EXPECT_TRUE(outside.isEmpty());
    EXPECT_EQ(vireo::check_request_region(m, outside, "Main image"),
              "Main image size is too small. Minimum size is 16x16 pixels, but Main image is 0x0 pixels.");
    // The same refusal for a selection in fractions that starts at 1.2, right of the image.
    QRect const beyond = vireo::request_region(QSize(100, 100), true, QRect(), QRectF(1.2, 0, 0.5, 1));
    EXPECT_FALSE(vireo::check_request_region(m, beyond, "Main image").isEmpty());
    // This check refuses an empty region but lets 5 x 5 through, although that is below the floor
    // of 16 used by check_minimum_size.
    EXPECT_EQ(vireo::check_request_region(m, QRect(0, 0, 5, 5), "Main image"), QString());
}

TEST(RequestImageFit, ForEditUsesTheSelectionAndReportsMissingParts)
{
    ai_model_info m;
    // The class starts at one million pixels and has no upper end, so only too few pixels can miss
    // it.
    m.class_pixels_min = 1000000;
    m.class_pixels_max = std::numeric_limits<float>::infinity();
    m.class_label = "1 MP";
    // Without a model there is nothing to miss, so the answer is true and the text says why.
    EXPECT_EQ(vireo::check_fit_for_edit(nullptr, QSize(10, 10), false, {}),
              std::make_pair(true, QString("No model selected")));
    {
        // Every start without a picture asks this: no warning for it.
        vireo_test::message_recorder recorder;
        EXPECT_EQ(vireo::check_fit_for_edit(&m, QSize(), false, {}), std::make_pair(true, QString("No image loaded")));
        EXPECT_EQ(recorder.messages(), QStringList());
    }
    // 2000 x 1000 is two million pixels and fits. With half of each side selected, 1000 x 500 =
    // 500000 remain, which is too few.
    EXPECT_EQ(vireo::check_fit_for_edit(&m, QSize(2000, 1000), false, {}), std::make_pair(true, QString("1 MP")));
    EXPECT_EQ(vireo::check_fit_for_edit(&m, QSize(2000, 1000), true, QRectF(0, 0, 0.5, 0.5)),
              std::make_pair(false, QString("1 MP")));
}

TEST(RequestImageCrop, CentreCropToRatio)
{
    fi_image const img = coordinates(1000, 500);
    fi_image const square = vireo::center_crop_to_aspect_ratio(img, 1, 1);
    ASSERT_EQ(QSize(square.width(), square.height()), QSize(500, 500));
    // The cut starts at (1000 - 500) / 2 = 250. Blue 0 confirms column 250 and not 506, which has
    // the same red.
    EXPECT_EQ(square.get(0, 0).r, 250 % 256);
    EXPECT_EQ(square.get(0, 0).b, 0);
    EXPECT_EQ(square.get(499, 499).r, 749 % 256);
    EXPECT_EQ(square.get(499, 499).g, 499 % 256);

    fi_image const tall = vireo::center_crop_to_aspect_ratio(coordinates(300, 1000), 3, 2);
    ASSERT_EQ(QSize(tall.width(), tall.height()), QSize(300, 200));
    // 3:2 at a width of 300 gives a height of 200, and (1000 - 200) / 2 = 400 rows are dropped
    // above.
    EXPECT_EQ(tall.get(0, 0).g, 400 % 256);

    // No ratio, or one within 0.001, leaves the pixels alone.
    for (auto const& r : {std::make_pair(0, 1), std::make_pair(1, -1), std::make_pair(20001, 10000)}) {
        // The three pairs are a zero side, a negative side and 2.0001, which is just 0.0001 away
        // from the picture's own ratio of 2.
        fi_image const same = vireo::center_crop_to_aspect_ratio(img, r.first, r.second);
        ASSERT_EQ(QSize(same.width(), same.height()), QSize(1000, 500));
        EXPECT_EQ(same.get(999, 0).r, 999 % 256);
    }
}

TEST(RequestImageFixup, TransparentPixelsTurnWhite)
{
    fi_image img(3, 1, false);
    // Alpha 0, 1 and 255 mark the border: only full transparency turns white, and its alpha stays
    // 0. Even alpha 1 keeps its colour.
    img.get(0, 0) = tl::pixel_argb::from_rgba(10, 20, 30, 0);
    img.get(1, 0) = tl::pixel_argb::from_rgba(10, 20, 30, 1);
    img.get(2, 0) = tl::pixel_argb::from_rgba(10, 20, 30, 255);
    vireo::fixup_image(img);
    EXPECT_EQ(img.get(0, 0).value(), tl::pixel_argb::from_rgba(255, 255, 255, 0).value());
    EXPECT_EQ(img.get(1, 0).value(), tl::pixel_argb::from_rgba(10, 20, 30, 1).value());
    EXPECT_EQ(img.get(2, 0).value(), tl::pixel_argb::from_rgba(10, 20, 30, 255).value());
    // Without a transform of its own the image still ends up with the sRGB profile.
    EXPECT_EQ(profile_description(img), "sRGB built-in");
    ASSERT_NE(img.get_icc_profile(), nullptr);
    EXPECT_GT(img.get_icc_profile()->size, 0);

    // 16-bit pixels are left alone rather than labelled sRGB unconverted.
    fi_image wide(2, 1, false);
    wide.convert_to_64_bits();
    // Eight bytes per pixel show that the conversion took place, so the missing profile below is
    // due to the depth.
    ASSERT_EQ(wide.bytes_per_pixel(), 8);
    vireo::fixup_image(wide);
    EXPECT_EQ(wide.icc_profile, nullptr);

    // Format_ARGB32 keeps colours unmultiplied, so 1, 2, 3 is stored intact beside alpha 0 or 1
    // before the fix-up runs.
    QImage q(2, 1, QImage::Format_ARGB32);
    q.setPixel(0, 0, qRgba(1, 2, 3, 0));
    q.setPixel(1, 0, qRgba(1, 2, 3, 1));
    tl::image_unified<tl::image_crossbreed> display(q);
    vireo::fixup_image(display);
    EXPECT_EQ(display.pixel(0, 0), qRgba(255, 255, 255, 0));
    EXPECT_EQ(display.pixel(1, 0), qRgba(1, 2, 3, 1));
}

TEST(RequestImageFixup, ConvertsToSrgbAndAttachesTheProfile)
{
    fi_image img(64, 3, false);
    for (int x = 0; x < 64; ++x) {
        // The three rows are a pure green ramp, mixed colours and greys, in steps of 4 so that 64
        // columns span 0 to 252.
        img.get(x, 0) = tl::pixel_argb::from_rgba(0, 4 * x, 0, 255);
        img.get(x, 1) = tl::pixel_argb::from_rgba(4 * x, 2 * x, 255 - x, 255);
        img.get(x, 2) = tl::pixel_argb::from_rgba(4 * x, 4 * x, 4 * x, 255);
    }
    // Copied before the profile is attached; these raw pixels are converted separately below and
    // serve as the reference.
    fi_image expected = img;
    tl::cms_profile const adobe = tl::load_adobe_rgb_profile();
    ASSERT_NE(adobe, nullptr);
    img.set_icc_profile(adobe.get());
    // Makes sure the image has a transform of its own, otherwise the conversion path would not be
    // tested.
    ASSERT_NE(img.get_icc_profile_transform(), nullptr);

    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    tl::cms_transform const t(
        cmsCreateTransform(adobe.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0));
    // Converted in place, row by row. Without the copy-alpha flag Little CMS leaves the alpha
    // bytes alone, so they keep their 255.
    for (int y = 0; y < 3; ++y)
        cmsDoTransform(t.get(), expected.data_row(y), expected.data_row(y), 64);

    vireo::fixup_image(img);
    EXPECT_EQ(profile_description(img), "sRGB built-in");
    int differing = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_EQ(img.get(x, y).value(), expected.get(x, y).value()) << x << "," << y;
            // Compares with the green written at the start, 2 * x in row 1 and 4 * x in the
            // others. If nothing were converted on either side, the comparison above would still
            // pass, but this count would stay 0.
            differing += img.get(x, y).g != std::uint8_t(y == 1 ? 2 * x : 4 * x);
        }
    EXPECT_GT(differing, 0) << "the AdobeRGB pixels were converted";
}

} // namespace request_image_preparation_test
