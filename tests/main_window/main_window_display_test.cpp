#include "main_window.h"

#include "display_colour_table.h"

#include "tl/colour/image_icc.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace main_window_display_test {

struct pixel_case
{
    char const* name;
    int contrast, chroma, luminance;
    bool eye, hatching;
    QRgb input;    // ARGB
    QRgb expected; // ARGB
};

int byte_of(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// The window's per-band work reads its faders, toggles, background and table.
TEST(MainWindowDisplay, calc_image_follows_the_colour_panel)
{
    QSettings().clear();
    MainWindow window;
    ASSERT_NE(vireo::icc_lut_entries(window.icc_lut), nullptr);
    // The table maps one colour elsewhere, so its use can be seen.
    window.neutral_icc_lut(window.icc_lut);
    auto* table = reinterpret_cast<std::uint32_t*>(window.icc_lut.data());
    table[0x0a141e] = 0xff010203;

    double const grey = 191 / 255.0;
    int const contrasted = byte_of((grey - 0.5) * 1.2740 + 0.5);
    pixel_case const cases[] = {
        {"neutral gives the table colour", 0, 0, 0, true, false, 0x800a141e, 0x80010203},
        {"contrast +1000", 1000, 0, 0, true, false, 0xffbfbfbf,
         0xff000000u | QRgb(contrasted) << 16 | QRgb(contrasted) << 8 | QRgb(contrasted)},
        {"eye off ignores the faders", 1000, -1000, 0, false, false, 0xffbfbfbf, 0xffbfbfbf},
        {"chroma -1000 gives the mean grey", 0, -1000, 0, true, false, 0xffff0000, 0xff555555},
        {"luminance +12500 lifts the mean", 0, 0, 12500, true, false, 0xff000000, 0xff202020},
        {"hatching keeps alpha", 0, 0, 0, true, true, 0x00ffffff, 0x00ff0000},
    };
    for (auto const& c : cases) {
        window.fader_contrast->setValue_float(float(c.contrast), false);
        window.fader_chroma->setValue_float(float(c.chroma), false);
        window.fader_luminance->setValue_float(float(c.luminance), false);
        window.button_color_eye->setChecked(c.eye);
        window.button_hatching->setChecked(c.hatching);

        QRgb in[2] = {c.input, c.input};
        tl::image_access<tl::pixel_argb> input{reinterpret_cast<tl::pixel_argb*>(in), 2, 1, 0};
        tl::image_unified<tl::image_crossbreed> out(3, 1, false);
        window.display_scale = 1;
        window.display_offset = QPointF(0, 0);
        window.calc_image(input, out, QRect(0, 0, 3, 1), QRect(0, 0, 2, 1), MainWindow::calc_image_options());
        EXPECT_EQ(out.pixel(0, 0), c.expected) << c.name;
        // Beyond the visible image: the opaque background, never table-mapped.
        EXPECT_EQ(out.pixel(2, 0), qRgba(32, 32, 32, 255)) << c.name;
    }

    // Without the table (the ICC toggle off) colours pass as they are.
    window.fader_contrast->setValue_float(0, false);
    window.fader_chroma->setValue_float(0, false);
    window.fader_luminance->setValue_float(0, false);
    window.button_hatching->setChecked(false);
    window.button_icc->setChecked(false);
    QRgb in = 0xff0a141e;
    tl::image_access<tl::pixel_argb> input{reinterpret_cast<tl::pixel_argb*>(&in), 1, 1, 0};
    tl::image_unified<tl::image_crossbreed> out(1, 1, false);
    window.calc_image(input, out, QRect(0, 0, 1, 1), QRect(0, 0, 1, 1), MainWindow::calc_image_options());
    EXPECT_EQ(out.pixel(0, 0), 0xff0a141e);
}

TEST(MainWindowDisplay, reset_clears_faders_and_x8_toggles)
{
    QSettings().clear();
    MainWindow window;
    window.fader_contrast->setValue_float(400, false);
    window.fader_luminance->setValue_float(-700, false);
    window.cb_multiply_luminance->setChecked(true);
    window.button_reset_colors->click();
    EXPECT_EQ(window.fader_contrast->value(), 0);
    EXPECT_EQ(window.fader_luminance->value(), 0);
    EXPECT_FALSE(window.cb_multiply_luminance->isChecked());
    EXPECT_FALSE(window.cb_multiply_luminance->isVisible());
}

TEST(MainWindowDisplay, background_choice_is_stored_at_once)
{
    QSettings().clear();
    MainWindow window;
    window.set_view_background_color(QColor(192, 192, 192));
    EXPECT_EQ(QSettings().value("view_background_color").value<QColor>(), QColor(192, 192, 192));
    QStringList names;
    for (QAction* a : window.menu_view_background->actions())
        names << a->text();
    EXPECT_EQ(names, (QStringList{"White", "Light Gray", "Gray", "Dark Gray", "Very Dark Gray", "Black", "Custom"}));
    window.view_background_color_custom = QColor(9, 8, 7);
    window.menu_view_background->actions().last()->trigger();
    EXPECT_EQ(window.view_background_color, QColor(9, 8, 7));
}

// Without a display profile (an sRGB display) the table is the identity.
TEST(MainWindowDisplay, srgb_display_keeps_the_identity_table)
{
    QSettings().clear();
    MainWindow window;
    ASSERT_EQ(window.display_profile, nullptr);
    auto* table = reinterpret_cast<std::uint32_t*>(window.icc_lut.data());
    table[0x123456] = 0;
    window.update_icc_lut();
    EXPECT_EQ(table[0x123456], 0xff123456u);
    EXPECT_EQ(table[0xffffff], 0xffffffffu);
}

// The full-resolution render of the request flow: adjustments yes, hatching
// and display table no, markings only when asked.
TEST(MainWindowDisplay, full_image_renders_the_adjustments_at_full_size)
{
    QSettings().clear();
    MainWindow window;
    window.image_current = tl::image_unified<tl::image_freeimage>(6, 4, tl::pixel_argb(0xffffffffu));
    window.image_markings = tl::image_unified<tl::image_crossbreed>(6, 4, tl::pixel_argb(0));
    window.image_markings.setPixel(1, 1, 0xffff0000u);
    window.button_hatching->setChecked(true);
    window.fader_luminance->setValue_float(-12500, false);
    window.display_scale = 0.25f; // the view's state stays as it was
    window.neutral_icc_lut(window.icc_lut);
    reinterpret_cast<std::uint32_t*>(window.icc_lut.data())[0xdfdfdf] = 0xff000000u;

    tl::image_unified<tl::image_crossbreed> plain = window.generate_full_image(false, QRect(), false);
    ASSERT_EQ(plain.size(), QSize(6, 4));
    // White less 0.125 on the mean, no hatching stripes, no table.
    EXPECT_EQ(plain.pixel(0, 0), qRgba(223, 223, 223, 255));
    EXPECT_EQ(plain.pixel(1, 1), qRgba(223, 223, 223, 255));
    EXPECT_EQ(window.display_scale, 0.25f);

    // A given rectangle applies while the Selection toggle is on.
    window.button_selection->setChecked(true);
    tl::image_unified<tl::image_crossbreed> marked = window.generate_full_image(true, QRect(1, 1, 2, 2), false);
    ASSERT_EQ(marked.size(), QSize(2, 2));
    // The red marking, its mean grey lowered by 0.125 like every colour.
    EXPECT_EQ(marked.pixel(0, 0), qRgba(223, 0, 0, 255));
    EXPECT_EQ(marked.pixel(1, 1), qRgba(223, 223, 223, 255));
}

TEST(MainWindowDisplay, fixup_whitens_fully_transparent_pixels_only)
{
    QSettings().clear();
    MainWindow window;
    tl::image_unified<tl::image_crossbreed> image(3, 1, tl::pixel_argb(0x00102030u));
    image.setPixel(1, 0, 0x80102030u);
    QImage const shared = image; // the fix-up must not write into a copy's pixels
    window.fixup_image(image);
    window.fixup_image(image);
    EXPECT_EQ(image.pixel(0, 0), 0x00ffffffu);
    EXPECT_EQ(image.pixel(1, 0), 0x80102030u);
    EXPECT_EQ(shared.pixel(0, 0), 0x00102030u);
}

// Without the table (its 64 MB could not be had) the window shows colours
// as they are.
TEST(MainWindowDisplay, without_a_table_colours_pass_unmanaged)
{
    QSettings().clear();
    MainWindow window;
    window.icc_lut = tl::image_simple<4>();
    window.update_icc_lut();
    window.display_ready = true;
    window.update_image(QRect());
    QRgb in = 0xff0a141e;
    tl::image_access<tl::pixel_argb> input{reinterpret_cast<tl::pixel_argb*>(&in), 1, 1, 0};
    tl::image_unified<tl::image_crossbreed> out(1, 1, false);
    window.display_scale = 1;
    window.calc_image(input, out, QRect(0, 0, 1, 1), QRect(0, 0, 1, 1), MainWindow::calc_image_options());
    EXPECT_EQ(out.pixel(0, 0), 0xff0a141eu);
}

// A wide-gamut display: the window's table holds the current image's
// transform to it, colour for colour.
TEST(MainWindowDisplay, table_follows_the_image_to_a_wide_gamut_display)
{
    QSettings().clear();
    MainWindow window;
    window.display_profile = tl::load_adobe_rgb_profile();
    ASSERT_NE(window.display_profile, nullptr);
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    window.image_current = tl::image_unified<tl::image_freeimage>(4, 4, false);
    window.image_current.set_icc_profile(srgb.get());
    window.image_current.create_transform(window.display_profile.get());
    window.update_icc_lut();

    // Little CMS applied pixel by pixel with the image's own transform.
    auto reference = static_cast<cmsHTRANSFORM>(window.image_current.get_icc_profile_transform());
    ASSERT_NE(reference, nullptr);
    auto const* table = vireo::icc_lut_entries(window.icc_lut);
    int differing = 0;
    for (std::uint32_t c = 0; c < (1u << 24); c += 65537) {
        std::uint32_t in = 0xff000000u | c, expected = 0;
        cmsDoTransform(reference, &in, &expected, 1);
        ASSERT_EQ(table[c] & 0xffffffu, expected & 0xffffffu) << std::hex << c;
        differing += (expected & 0xffffffu) != c;
    }
    // The pair really converts: most colours move.
    EXPECT_GT(differing, 100);

    // Another image with the same profile keeps the table as it is (a mark
    // put into it stays); another profile, or no display profile, fills it again.
    auto* writable = reinterpret_cast<std::uint32_t*>(window.icc_lut.data());
    auto next_image = [&window](cmsHPROFILE profile) {
        window.image_current = tl::image_unified<tl::image_freeimage>(8, 2, false);
        window.image_current.set_icc_profile(static_cast<void*>(profile));
        window.image_current.create_transform(window.display_profile.get());
        window.update_icc_lut();
    };
    writable[0x123456] = 1;
    next_image(srgb.get());
    EXPECT_EQ(writable[0x123456], 1u);
    tl::cms_profile const wide = tl::load_adobe_rgb_profile();
    next_image(wide.get());
    EXPECT_NE(writable[0x123456], 1u);
    writable[0x123456] = 1;
    next_image(srgb.get());
    EXPECT_NE(writable[0x123456], 1u);
    window.display_profile.reset();
    window.update_icc_lut();
    EXPECT_EQ(writable[0x123456], 0xff123456u);
}

} // namespace main_window_display_test
