/*
 * Pins down the exact style sheets, icon tints, painting and mouse behaviour of the dark button
 * family. Expected sheets are put together from the string constants and dark_main and compared
 * character for character, so rule order, spacing and doubled semicolons all count. The padding
 * default is a static of the button class shared by all tests, which is why padding_switch saves
 * and restores it. Icon tests write small images to a temporary directory and read the tinted
 * results back pixel by pixel.
 */
#include "tl/widgets/button_dark.h"

#include <QButtonGroup>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace button_dark_test {

QString const tooltip = "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";
QString const checked_dark = "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}";
QString const pressed_dark = "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}";
QString const disabled = "QPushButton::disabled{color:rgba(129,136,133,50%);}";

QString dark_main(QString const& extras, bool padding)
{
    // The extras come after the default colour and alignment, so a colour given there wins by the
    // CSS rule that the later declaration counts. With empty extras the result contains
    // "center;;background", and the comparison relies on that.
    return "QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;border-image:url(:/gui/button/"
           "dark_normal.png) 3 stretch;text-align:center;" +
           extras + ";background:transparent;" + (padding ? "padding: 0.25em 1em;" : "") +
           "}QPushButton::hover{color:#f0f0f0;}" + tooltip;
}

struct padding_switch
{
    // old is read in the initialiser list, before the body overwrites the static. Nested switches
    // must end in reverse order, as they do on the stack: the inner one restores the outer one's
    // value.
    explicit padding_switch(bool on) : old(tl::button_dark::enable_padding) { tl::button_dark::enable_padding = on; }
    ~padding_switch() { tl::button_dark::enable_padding = old; }
    bool old;
};

// An icon file of two pixels: opaque (10, 20, 30) and half-transparent (200, 100, 50).
QString write_icon(QTemporaryDir const& dir)
{
    // The half-transparent pixel shows whether a tint keeps alpha or overwrites it. PNG stores
    // these ARGB values without loss.
    QImage icon(2, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(10, 20, 30, 255));
    icon.setPixel(1, 0, qRgba(200, 100, 50, 128));
    QString path = dir.filePath("icon.png");
    icon.save(path);
    return path;
}

TEST(button_dark, sheets_with_and_without_padding)
{
    {
        padding_switch on(true);
        tl::button_dark b("x");
        EXPECT_EQ(b.styleSheet(), dark_main("", true) + checked_dark + pressed_dark + disabled);
        // Nested inside on: later is built without padding, while b keeps what it was built with,
        // even after a rebuild.
        padding_switch off(false);
        tl::button_dark later("y");
        EXPECT_EQ(later.styleSheet(), dark_main("", false) + checked_dark + pressed_dark + disabled);
        b.update_stylesheet();
        EXPECT_TRUE(b.styleSheet().contains("padding: 0.25em 1em;")) << "built at construction";
    }
    padding_switch off(false);
    tl::button_dark b("x");
    b.set_extra_padding(7);
    EXPECT_EQ(b.styleSheet(), dark_main("padding-left: 7px; padding-right: 7px;", false) + checked_dark + pressed_dark + disabled);

    b.set_extra_padding(0);
    b.set_text_color(tl::pixel_argb::from_rgba(255, 0, 0));
    // The text colour shows up twice: as an extra in the main rule and, at 50%, in the disabled
    // rule.
    EXPECT_EQ(b.styleSheet(), dark_main("color:rgba(255,0,0,255);", false) + checked_dark + pressed_dark +
                                  "QPushButton::disabled{color:rgba(255,0,0,50%);}");
    b.reset_text_color();
    EXPECT_EQ(b.styleSheet(), dark_main("", false) + checked_dark + pressed_dark + disabled);

    b.set_type("header");
    b.set_text_align("left");
    // The plain style brings no checked or pressed image, so those two rules vanish. hover_image
    // adds a second hover rule with the type's own picture; checked_icon_highlight leaves no trace
    // in the sheet.
    tl::button_dark_style header = tl::button_dark_style::plain();
    header.checked_icon_highlight = true;
    header.hover_image = true;
    b.set_style(header);
    EXPECT_EQ(b.styleSheet(), QString(dark_main("", false)).replace("dark_normal", "header_normal").replace("center", "left") +
                                  "QPushButton::hover{border-style:none;border-width:3px;border-image:url(:/gui/button/"
                                  "header_hover.png) 3 stretch;}" + disabled);
}

TEST(button_dark, flat_and_round_sheets)
{
    padding_switch off(false);
    tl::button_dark_flat flat("f");
    // A new flat button still has the dark sheet; set_type is the first call that produces the
    // flat one. The round button further down has its own sheet from construction on.
    EXPECT_EQ(flat.styleSheet(), dark_main("", false) + checked_dark + pressed_dark + disabled) << "until a setter rebuilds";
    EXPECT_EQ(flat.contentsMargins(), QMargins());
    flat.set_type("blank");
    QString const flat_main =
        "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;border-image:url(:/gui/button/"
        "blank_normal.png) 3 stretch;font-size:12px;background:transparent;}QPushButton::hover{color:#d0d0d0;}QToolTip{"
        "border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);"
        "font-size:10px;} /*blank center */";
    // The checked rule is expected twice, with its run of spaces, because the comparison is
    // literal.
    QString const flat_states = "QPushButton::checked      {color:rgb(228,228,228);}QPushButton::checked:hover{color:rgb(255,"
                                "255,255);}QPushButton::checked      {color:rgb(228,228,228);}";
    EXPECT_EQ(flat.styleSheet(), flat_main + flat_states + disabled);

    tl::button_dark_round round("r");
    EXPECT_TRUE(round.styleSheet().startsWith("QPushButton{color:rgb(146,152,148);border:1px solid rgb(75,75,75);"
                                              "background-color:rgb(68,68,68);border-radius:5px;font-size:12px;}"));
    // The trailing CSS comment carries the button's type and alignment, here the defaults.
    EXPECT_TRUE(round.styleSheet().endsWith(" /*dark center */" + flat_states + disabled));
}

TEST(button_dark, icon_tints)
{
    QTemporaryDir dir;
    QString path = write_icon(dir);
    tl::button_dark b("i");
    auto normal = tl::pixel_argb::from_rgba(129, 136, 133), high = tl::pixel_argb::from_rgba(240, 240, 240);
    // The highlight colour is passed before the normal one. Both replace a pixel's RGB completely
    // and leave its alpha alone.
    b.set_icon(path, -1, -1, high, normal);
    ASSERT_TRUE(b.icon_normal.normal && b.icon_normal.highlight && b.icon_normal.disabled);
    EXPECT_EQ(b.icon_normal.width, 2);
    EXPECT_EQ(b.icon_normal.normal->pixel(0, 0), qRgba(129, 136, 133, 255));
    EXPECT_EQ(b.icon_normal.normal->pixel(1, 0), qRgba(129, 136, 133, 128));
    EXPECT_EQ(b.icon_normal.highlight->pixel(1, 0), qRgba(240, 240, 240, 128));
    // The disabled picture has the normal colour at half the alpha, rounded down: 255 gives 127
    // and 128 gives 64.
    EXPECT_EQ(b.icon_normal.disabled->pixel(0, 0), qRgba(129, 136, 133, 127));
    EXPECT_EQ(b.icon_normal.disabled->pixel(1, 0), qRgba(129, 136, 133, 64));

    // A missing file keeps the previous icon, recoloured.
    b.set_icon(dir.filePath("missing.png"), -1, -1, high, tl::pixel_argb::from_rgba(1, 2, 3));
    EXPECT_EQ(b.icon_normal.normal->pixel(0, 0), qRgba(1, 2, 3, 255));

    // Multicolour: the pixel nearest the normal colour is the reference.
    tl::button_dark m("m");
    // The normal colour (11, 20, 30) is closest to the pixel (10, 20, 30), which becomes the
    // reference. The highlight shifts every pixel by target minus reference, (20, 40, 60) - (10,
    // 20, 30) = (10, 20, 30), so (200, 100, 50) turns into (210, 120, 80). Starting from the
    // normal colour itself would give 209 for red.
    m.set_multicolor_icon(path, 0, 0, tl::pixel_argb::from_rgba(20, 40, 60), tl::pixel_argb::from_rgba(11, 20, 30));
    EXPECT_EQ(m.icon_normal.normal->pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(m.icon_normal.highlight->pixel(0, 0), qRgba(20, 40, 60, 255));
    EXPECT_EQ(m.icon_normal.highlight->pixel(1, 0), qRgba(210, 120, 80, 128));
    // Unlike a plain icon, a multicolour one keeps its own RGB when disabled; only alpha is
    // halved.
    EXPECT_EQ(m.icon_normal.disabled->pixel(1, 0), qRgba(200, 100, 50, 64));
}

TEST(button_dark, multicolour_without_a_near_pixel_uses_black)
{
    QTemporaryDir dir;
    QImage icon(1, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(255, 255, 255, 255));
    icon.save(dir.filePath("w.png"));
    tl::button_dark m("m");
    // The only pixel is white, too far from the black normal colour to serve as reference. Black
    // gives a shift of (5, 6, 7), and white stays at 255 by clamping. With white as the reference
    // the result would be (5, 6, 7).
    m.set_multicolor_icon(dir.filePath("w.png"), 0, 0, tl::pixel_argb::from_rgba(5, 6, 7), tl::pixel_argb::from_rgba(0, 0, 0));
    EXPECT_EQ(m.icon_normal.highlight->pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(button_dark, scaled_icon_rectangle)
{
    QTemporaryDir dir;
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    icon.save(dir.filePath("white.png"));
    tl::button_dark b("");
    b.set_style(tl::button_dark_style::plain());
    b.resize(40, 30);
    // The scaling fields are set before set_icon and the grab.
    b.scale_icon = true;
    b.scaled_icon_width = 20;
    b.set_icon(dir.filePath("white.png"), 0, 0, tl::pixel_argb::from_rgba(255, 255, 255), tl::pixel_argb::from_rgba(255, 255, 255));
    QImage shot = b.grab().toImage();
    // Target (10, 8, 20, 15): inside white, just outside not.
    EXPECT_EQ(QColor(shot.pixel(11, 9)), QColor(Qt::white));
    // The target covers x 10 to 29 and y 8 to 22. Probes stay one pixel inside or two outside,
    // clear of blended edges; the empty caption keeps text out of the picture.
    EXPECT_EQ(QColor(shot.pixel(28, 21)), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(8, 15)), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(31, 15)), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(20, 24)), QColor(Qt::white));
}

TEST(button_dark, check_on_press_and_right_click)
{
    tl::button_dark b("c");
    b.setCheckable(true);
    b.check_on_press = true;
    QSignalSpy right(&b, &tl::button_dark::rightClicked);
    int releases = 0;
    b.on_release = [&](QMouseEvent*) { ++releases; };
    b.resize(40, 20);
    // check_on_press checks the button already on the press. The release then completes a normal
    // Qt click, which toggles it back, so the left pair ends unchecked.
    QTest::mousePress(&b, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(b.isChecked());
    EXPECT_EQ(b.modifiers(), Qt::ShiftModifier);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(b.modifiers(), Qt::NoModifier);
    QTest::mousePress(&b, Qt::RightButton);
    QTest::mouseRelease(&b, Qt::RightButton);
    // Qt clicks only with the left button, so no toggle follows the right release and the button
    // stays checked. on_release has run for both buttons.
    EXPECT_TRUE(b.isChecked());
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(releases, 2);
}

TEST(button_dark, exclusive_group_unchecks_its_checked_button)
{
    // Declared before the buttons, so they are destroyed first and leave the parent; in the
    // opposite order the parent would delete objects that live on the stack.
    QWidget parent;
    QButtonGroup group;
    tl::button_dark a("a", &parent), b("b", &parent);
    for (auto* x : {&a, &b}) {
        x->setCheckable(true);
        x->resize(40, 20);
        group.addButton(x);
    }
    group.setExclusive(true);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.isChecked());
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.isChecked()) << "a plain exclusive group keeps one checked";
    a.uncheck_in_exclusive_group = true;
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_FALSE(a.isChecked());
    EXPECT_FALSE(b.isChecked());
    // Qt itself does not let a click clear the checked button of an exclusive group. However the
    // button gets there, the group must be exclusive again afterwards.
    EXPECT_TRUE(group.exclusive());
}

} // namespace button_dark_test
