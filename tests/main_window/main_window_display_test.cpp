#include "main_window.h"

#include "display_colour_table.h"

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

namespace {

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
        window.calc_image(input, out, QRect(0, 0, 3, 1), QRect(0, 0, 2, 1), false, false, true, true);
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
    window.calc_image(input, out, QRect(0, 0, 1, 1), QRect(0, 0, 1, 1), false, false, true, true);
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

} // namespace
