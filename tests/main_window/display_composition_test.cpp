/*
 * Holds the pass that draws an image into a display buffer to worked values and, bit for bit, to a
 * plain per-pixel reference. A buffer position times the scale plus the offset, cut to an integer,
 * picks the image pixel; markings, fader adjustments, hatching and an optional colour table then
 * act on it in that order. Small tests pin single steps, larger ones mix the switches and cut the
 * buffer into bands. The last two check the table itself, which has one entry for each of the 2^24
 * RGB values: identity without a colour transform, otherwise what Little CMS returns.
 */
#include "display_colour_table.h"
#include "display_composition.h"
#include "display_composition_reference.h"

#include "tl/colour/image_icc.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <vector>

namespace display_composition_test {

using tl::pixel_argb;

// One input pixel through one display pass at scale 1.
pixel_argb compose_one(pixel_argb in, vireo::display_pass pass, int x = 0, int y = 0)
{
    // All 16 input pixels are alike, so x and y matter only for hatching, whose stripes follow the
    // buffer position. Both must be 0 to 3. The pass is taken by value, so setting its visible
    // area leaves the caller's pass alone.
    std::vector<pixel_argb> input(16, in), out(16);
    pass.visible = QRect(0, 0, 4, 4);
    vireo::compose_display_band({input.data(), 4, 4, 0}, {out.data(), 4, 4, 0}, QRect(0, 0, 4, 4), pass);
    return out[std::size_t(y * 4 + x)];
}

vireo::display_pass adjusted(vireo::display_fader contrast, vireo::display_fader chroma,
                             vireo::display_fader luminance)
{
    vireo::display_pass pass;
    pass.adjust = vireo::display_adjustments::from_faders(contrast, chroma, luminance, true);
    return pass;
}

TEST(DisplayComposition, AdjustmentFactors)
{
    auto neutral = vireo::display_adjustments::from_faders({}, {}, {}, true);
    EXPECT_FLOAT_EQ(neutral.chroma, 1.f);
    EXPECT_FLOAT_EQ(neutral.luminance, 0.f);
    EXPECT_FLOAT_EQ(neutral.contrast, 1.f);
    // The three contrast values fit 259 * (255 + c) / (255 * (259 - c)) with c = 31, -31 and 255.
    // At c = 255 that is 259 * 510 / (255 * 4) = 129.5. The curve is not symmetric, so -1000 does
    // not undo +1000.
    EXPECT_NEAR(vireo::display_adjustments::from_faders({1000}, {}, {}, true).contrast, 1.2740, 1e-4);
    EXPECT_NEAR(vireo::display_adjustments::from_faders({-1000}, {}, {}, true).contrast, 0.7845, 1e-4);
    EXPECT_NEAR(vireo::display_adjustments::from_faders({1000, true}, {}, {}, true).contrast, 129.5, 1e-3);
    // The true in a fader multiplies its effect by 8: chroma becomes 1 + 8 * 1 = 9, and luminance
    // below becomes 8 * -0.125 = -1.
    EXPECT_FLOAT_EQ(vireo::display_adjustments::from_faders({}, {1000, true}, {}, true).chroma, 9.f);
    // Negative chroma is never multiplied.
    EXPECT_FLOAT_EQ(vireo::display_adjustments::from_faders({}, {-1000, true}, {}, true).chroma, 0.f);
    EXPECT_FLOAT_EQ(vireo::display_adjustments::from_faders({}, {}, {-12500, true}, true).luminance, -1.f);
}

TEST(DisplayComposition, PixelTable)
{
    struct row
    {
        char const* what;
        pixel_argb in;
        vireo::display_pass pass;
        pixel_argb expected;
    };
    // A grey of 0.75 (191.25) with contrast +1000: 0.8185 -> 209.
    std::vector<row> rows = {
        {"neutral keeps the colour", pixel_argb::from_rgba(10, 200, 30, 128), adjusted({}, {}, {}),
         pixel_argb::from_rgba(10, 200, 30, 128)},
        {"contrast +1000", pixel_argb::from_rgba(191, 191, 191), adjusted({1000}, {}, {}),
         pixel_argb::from_rgba(208, 208, 208)},
        {"contrast x8 saturates above 0.5", pixel_argb::from_rgba(140, 135, 100), adjusted({1000, true}, {}, {}),
         pixel_argb::from_rgba(255, 255, 0)},
        {"chroma -1000 is the mean grey", pixel_argb::from_rgba(30, 60, 90), adjusted({}, {-1000}, {}),
         pixel_argb::from_rgba(60, 60, 60)},
        {"luminance +12500 lifts black to 32", pixel_argb::from_rgba(0, 0, 0), adjusted({}, {}, {12500}),
         pixel_argb::from_rgba(32, 32, 32)},
    };
    // Whole 32-bit values are compared, so alpha must survive as well. In the x8 row, 135 is 0.029
    // above the middle and 0.029 * 129.5 already passes 1, while 100 falls below 0. In the
    // luminance row, 0.125 * 255 = 31.875 rounds to 32.
    for (auto const& r : rows)
        EXPECT_EQ(compose_one(r.in, r.pass).value(), r.expected.value()) << r.what;
}

TEST(DisplayComposition, ContrastOnAGreyOfThreeQuarters)
{
    // 0.75 exactly is not a byte; check the arithmetic on the nearest bytes.
    pixel_argb out = compose_one(pixel_argb::from_rgba(191, 191, 191), adjusted({1000}, {}, {}));
    // 191 / 255 = 0.7490 becomes 0.8173, or 208.4, and is stored as 208. The tolerance is the half
    // step lost in rounding plus a little float slack.
    float expected = ((191.f / 255.f - 0.5f) * 1.27406f + 0.5f) * 255.f;
    EXPECT_NEAR(out.r, expected, 0.51f);
}

TEST(DisplayComposition, HatchingKeepsAlphaAndStripes)
{
    vireo::display_pass pass;
    // The stripe number is (x + y) / 3 in whole numbers. Half of full scale is 127.5, which rounds
    // to 128; in the clipped case green becomes 100 / 2 + 127.5 = 177.5 and ends as 178.
    pass.hatching = true;
    pass.hatch_period = 3;
    // Transparent white: hatched red on even stripes, alpha kept.
    pixel_argb white = pixel_argb::from_rgba(255, 255, 255, 0);
    EXPECT_EQ(compose_one(white, pass, 0, 0).value(), pixel_argb::from_rgba(255, 0, 0, 0).value());
    // (x + y) / 3 = 1: odd stripe keeps white.
    EXPECT_EQ(compose_one(white, pass, 3, 0).value(), white.value());
    // Black becomes dark red on even stripes.
    EXPECT_EQ(compose_one(pixel_argb::from_rgba(0, 0, 0), pass).value(), pixel_argb::from_rgba(128, 0, 0).value());
    // A clipped channel: halved plus a half primary by stripe.
    EXPECT_EQ(compose_one(pixel_argb::from_rgba(255, 100, 0), pass, 3, 0).value(),
              pixel_argb::from_rgba(128, 178, 0).value());
}

// Bands may start anywhere: cutting a pass into odd pieces changes nothing
// (hatch stripes, image columns, background and table included).
TEST(DisplayComposition, AnyCutIntoBandsGivesTheSamePicture)
{
    int const w = 37, h = 23;
    std::vector<pixel_argb> input(std::size_t(w) * h);
    for (int i = 0; i < w * h; ++i)
        input[std::size_t(i)] = pixel_argb::from_rgba(i * 7 % 256, i % 5 ? 255 : 0, i * 13 % 256, i % 3 ? 255 : 0);
    std::vector<std::uint32_t> table(std::size_t(1) << 24);
    // XOR with a constant is one-to-one, so two colours that differ before the look-up still
    // differ after it and the table cannot hide a mismatch.
    for (std::uint32_t c = 0; c < table.size(); ++c)
        table[c] = 0xff000000u | (c ^ 0x00a5a5a5u);
    vireo::display_pass pass;
    // Smaller than the image, and with this scale and offset the buffer reaches past it on all
    // four sides, so bands meet background as well as image.
    pass.visible = QRect(2, 1, 30, 20);
    pass.scale = 0.7f;
    pass.offset_x = -1.5f;
    pass.offset_y = 0.5f;
    pass.hatching = true;
    pass.hatch_period = 4;
    pass.table = table.data();
    pass.adjust = vireo::display_adjustments::from_faders({300}, {200}, {-500}, true);

    int const bw = 53, bh = 31;
    std::vector<pixel_argb> whole(std::size_t(bw) * bh), pieces(std::size_t(bw) * bh);
    vireo::compose_display_band({input.data(), w, h, 0}, {whole.data(), bw, bh, 0}, QRect(0, 0, bw, bh), pass);
    // The four bands cover the 53 x 31 buffer exactly once. Starting at column 7 puts a band
    // inside a stripe of period 4, so the stripe phase must come from the buffer position and not
    // from the band's start.
    for (QRect band : {QRect(0, 0, 7, 31), QRect(7, 0, 46, 5), QRect(7, 5, 13, 26), QRect(20, 5, 33, 26)})
        vireo::compose_display_band({input.data(), w, h, 0}, {pieces.data(), bw, bh, 0}, band, pass);
    for (std::size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(whole[i].value(), pieces[i].value()) << "pixel " << i % bw << "," << i / bw;
}

TEST(DisplayComposition, OutsideTheImageIsOpaqueBackgroundUntouchedByTable)
{
    // Every entry is the same colour with alpha 255. A background pixel sent through the table
    // would show it, and an image pixel must take its colour but keep its own alpha of 0.
    std::vector<std::uint32_t> table(1u << 24, 0xff123456u);
    std::vector<pixel_argb> input(4, pixel_argb::from_rgba(1, 2, 3, 0)), out(36);
    vireo::display_pass pass;
    pass.visible = QRect(0, 0, 2, 2);
    // Image pixel (0, 0) lands at buffer (2, 2), leaving background two pixels wide on each side
    // of the 2 x 2 image.
    pass.offset_x = -2;
    pass.offset_y = -2;
    pass.background = pixel_argb::from_rgba(64, 64, 128);
    pass.table = table.data();
    vireo::compose_display_band({input.data(), 2, 2, 0}, {out.data(), 6, 6, 0}, QRect(0, 0, 6, 6), pass);
    EXPECT_EQ(out[0].value(), pixel_argb::from_rgba(64, 64, 128, 255).value());
    // Inside: table colour, image alpha.
    EXPECT_EQ(out[2 * 6 + 2].value(), 0x00123456u);
    EXPECT_EQ(out[5 * 6 + 5].value(), pixel_argb::from_rgba(64, 64, 128, 255).value());
}

TEST(DisplayComposition, MarkingsAndScale)
{
    std::vector<pixel_argb> input(4, pixel_argb::from_rgba(0, 0, 255)), layer(4), out(16);
    layer[1] = pixel_argb::from_rgba(255, 0, 0, 255); // opaque red mark at image (1, 0)
    vireo::display_pass pass;
    pass.visible = QRect(0, 0, 2, 2);
    pass.scale = 0.5f; // zoom 2
    pass.markings = {layer.data(), 2, 2, 0};
    vireo::compose_display_band({input.data(), 2, 2, 0}, {out.data(), 4, 4, 0}, QRect(0, 0, 4, 4), pass);
    // Buffer columns 0 and 1 read image column 0, columns 2 and 3 read column 1, so the single
    // mark covers both out[2] and out[3].
    EXPECT_EQ(out[0].value(), pixel_argb::from_rgba(0, 0, 255).value());
    EXPECT_EQ(out[2].value(), pixel_argb::from_rgba(255, 0, 0).value());
    EXPECT_EQ(out[3].value(), pixel_argb::from_rgba(255, 0, 0).value());
    // Markings of another size than the input are left out.
    pass.markings = {layer.data(), 1, 4, 0};
    // A 1 x 4 layer has as many pixels as the 2 x 2 input, so width and height must be compared,
    // not the pixel count.
    vireo::compose_display_band({input.data(), 2, 2, 0}, {out.data(), 4, 4, 0}, QRect(0, 0, 4, 4), pass);
    EXPECT_EQ(out[2].value(), pixel_argb::from_rgba(0, 0, 255).value());
}

// The vectorised pass gives exactly the picture of the plain per-pixel one:
// every combination of markings, adjustments and hatching, zooms in and out,
// views that clip the image at each border, odd sizes, a 1-pixel image, and
// the pass cut into bands as the pool cuts it.
void same_as_the_plain_pass_on_every_path(char const* build)
{
    std::vector<std::uint32_t> table(std::size_t(1) << 24);
    // The product wraps at 32 bits and its top 24 bits become the colour, which sends neighbouring
    // colours to distant entries; an input off by one shows clearly.
    for (std::uint32_t c = 0; c < table.size(); ++c)
        table[c] = 0xff000000u | (c * 2654435761u >> 8);
    struct image_case
    {
        int w, h;
    };
    struct view_case
    {
        float scale, offset_x, offset_y;
        int bw, bh;
    };
    for (image_case const ic : {image_case{1, 1}, image_case{37, 23}, image_case{64, 5}}) {
        std::vector<pixel_argb> input(std::size_t(ic.w) * ic.h), layer(input.size());
        // Set anew for each image, so the pixels are the same on every run and a reported failure
        // can be repeated.
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (std::size_t i = 0; i < input.size(); ++i) {
            std::uint32_t const v = next();
            // Alpha 0, 255 and between; channels clipped at 0 and 255 often.
            int const alpha[] = {0, 255, 128, 255};
            int const ch[] = {0, 255, int(v >> 8 & 255), int(v >> 16 & 255)};
            // Two bits of v choose each channel and two more the alpha, so 0 and 255 come up about
            // as often as other values. Those are the values the hatching tests for.
            input[i] = pixel_argb::from_rgba(ch[v & 3], ch[v >> 2 & 3], ch[v >> 4 & 3], alpha[v >> 6 & 3]);
            std::uint32_t const m = next();
            int const mark_alpha[] = {0, 0, 255, int(m >> 24)};
            // Some marks have alpha 0 but colour bits set, and these must change nothing. Colour
            // is not limited to the mark's alpha, so a blend can pass 1: white under alpha 128
            // with a channel of 255 gives 0.498 + 1, which has to saturate.
            layer[i] = (m & 3) == 0 ? pixel_argb(0) : pixel_argb((m & 0x00ffffffu) | std::uint32_t(mark_alpha[m >> 2 & 3]) << 24);
        }
        // A scale below 1 enlarges. Negative positions are cut towards zero: at 0.37 and -3.5, x =
        // 7 gives -0.91 and reads column 0, while x = 6 gives -1.28 and is background. Both passes
        // must treat this border alike.
        for (view_case const vc : {view_case{1.f, 0.f, 0.f, 40, 30}, view_case{0.37f, -3.5f, -2.25f, 61, 47},
                                   view_case{3.125f, 0.f, 0.f, 13, 9}, view_case{1.7f, 5.3f, 2.1f, 31, 17},
                                   view_case{4.f, -20.f, -9.f, 29, 11}}) {
            for (int switches = 0; switches < 16; ++switches) {
                vireo::display_pass pass;
                // Bit 8 hides a border one pixel wide. For the 1 x 1 image the rectangle then has
                // size -1 x -1, which both passes must take the same way.
                pass.visible = switches & 8 ? QRect(1, 1, ic.w - 2, ic.h - 2) : QRect(0, 0, ic.w, ic.h);
                pass.scale = vc.scale;
                pass.offset_x = vc.offset_x;
                pass.offset_y = vc.offset_y;
                pass.background = pixel_argb::from_rgba(20, 30, 40);
                if (switches & 1)
                    pass.markings = {layer.data(), ic.w, ic.h, 0};
                if (switches & 2)
                    pass.adjust = vireo::display_adjustments::from_faders({700}, {400}, {-900}, true);
                pass.hatching = (switches & 4) != 0;
                pass.hatch_period = 3 + switches % 2;
                // The table is on for 0, 3, 6, 9, 12 and 15, so it meets each of the four switches
                // both on and off.
                pass.table = switches % 3 == 0 ? table.data() : nullptr;

                std::size_t const size = std::size_t(vc.bw) * vc.bh;
                // Filled with a marker value, so a pixel that no band writes differs from the
                // plain picture.
                std::vector<pixel_argb> plain(size), fast(size, pixel_argb(0xdeadbeefu));
                display_reference::compose_display_band_plain({input.data(), ic.w, ic.h, 0}, {plain.data(), vc.bw, vc.bh, 0},
                                                              QRect(0, 0, vc.bw, vc.bh), pass);
                // The lower two bands reach below the buffer, and the last also past its right
                // edge; the pass has to cut them to the buffer itself.
                for (QRect band : {QRect(0, 0, vc.bw, vc.bh / 3), QRect(0, vc.bh / 3, 5, vc.bh),
                                   QRect(5, vc.bh / 3, vc.bw, vc.bh)})
                    vireo::compose_display_band({input.data(), ic.w, ic.h, 0}, {fast.data(), vc.bw, vc.bh, 0}, band,
                                                pass);
                // A failed ASSERT leaves only this function, so the calling test goes on and still
                // resets its build switch.
                for (std::size_t i = 0; i < size; ++i)
                    ASSERT_EQ(fast[i].value(), plain[i].value())
                        << build << ": " << ic.w << "x" << ic.h << " scale " << vc.scale << " switches " << switches
                        << " at " << i % std::size_t(vc.bw) << "," << i / std::size_t(vc.bw);
            }
        }
    }
}

// In the build for processors with AVX2 (where this one has it) and in the plain build.
TEST(DisplayComposition, SameAsThePlainPassOnEveryPath)
{
    same_as_the_plain_pass_on_every_path("as built for this processor");
    // The setting stays in force after the call, so it is turned off again at the end for whatever
    // runs later in this process.
    vireo::display_rows_baseline_only(true);
    same_as_the_plain_pass_on_every_path("plain build");
    vireo::display_rows_baseline_only(false);
}

TEST(DisplayColourTable, IdentityWithoutTransform)
{
    tl::image_simple<4> lut;
    ASSERT_TRUE(vireo::allocate_icc_lut(lut));
    testing::internal::CaptureStderr();
    // A null transform is a valid call: it reports on stderr and still fills the table, each entry
    // being its own index with alpha 255.
    vireo::update_icc_lut(lut, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("apply_icc_profile No icc_profile_transform"),
              std::string::npos);
    auto const* e = vireo::icc_lut_entries(lut);
    ASSERT_NE(e, nullptr);
    for (std::uint32_t i : {0u, 1u, 0x123456u, 0xffffffu})
        EXPECT_EQ(e[i], 0xff000000u + i);
    // Every entry, whichever worker filled its band.
    std::uint32_t wrong = 0;
    // Mismatches are counted and checked once, as 16.7 million separate expectations would be slow
    // and could flood the log.
    for (std::uint32_t i = 0; i < (1u << 24); ++i)
        wrong += e[i] != 0xff000000u + i;
    EXPECT_EQ(wrong, 0u);
}

TEST(DisplayColourTable, MatchesLittleCmsPixelByPixel)
{
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    tl::cms_profile const wide = tl::load_adobe_rgb_profile();
    ASSERT_NE(wide, nullptr);
    tl::cms_transform const t(cmsCreateTransform(srgb.get(), TYPE_BGRA_8, wide.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0));
    ASSERT_NE(t, nullptr);
    tl::image_simple<4> lut;
    ASSERT_TRUE(vireo::allocate_icc_lut(lut));
    vireo::update_icc_lut(lut, t.get());
    auto const* e = vireo::icc_lut_entries(lut);
    // The step 0xa001 moves blue by 1 and green by 160 each time, giving 410 samples spread over
    // the whole table.
    for (std::uint32_t c = 0; c < (1u << 24); c += 40961) {
        std::uint32_t in = 0xff000000u | c, expected = 0;
        // Without a copy-alpha flag Little CMS leaves the output alpha as it was, here 0, so only
        // the 24 colour bits are compared.
        cmsDoTransform(t.get(), &in, &expected, 1);
        ASSERT_EQ(e[c] & 0xffffffu, expected & 0xffffffu) << std::hex << c;
    }
}

} // namespace display_composition_test
