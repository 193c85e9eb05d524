/*
 * Fills one grid row by row with controls set to fixed values, renders the whole sheet to an image
 * and saves it. It then grabs single widgets and compares their pixels, so a state that stops
 * showing fails the test without anybody opening the picture. The grid hands its widgets to the
 * sheet, which deletes them. The two navigator panels work on a separate view that is not part of
 * the sheet.
 */
#include "tl/widgets/combobox.h"
#include "tl/widgets/dial.h"
#include "tl/widgets/fader.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/fader_normal_vertical_texts.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/view_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The faders, dials and navigator panels side by side in their states, saved
// as <build>/view_stack_contact_sheet.png for looking at them (the taller
// ones do not fit the rows of the widget contact sheet); the states that must
// look different are checked to draw differently.
TEST(contact_sheet, view_stack_widgets)
{
    QWidget sheet;
    sheet.setStyleSheet("background-color:rgb(47,47,47);");
    auto* grid = new QGridLayout(&sheet);
    int row = 0;
    // Captures row by reference, so a caption lands in whichever row is current; each ++row below
    // closes a row.
    auto caption = [&](const QString& text) { grid->addWidget(new QLabel(text), row, 0); };

    caption("fader_small 0 / 50 / 100 / disabled");
    std::vector<tl::fader_small*> small;
    for (int i = 0; i < 4; ++i) {
        auto* f = new tl::fader_small(0, 100, 0, false);
        // The first three get 0, 50 and 100. The disabled one repeats 100 instead of 150, so it
        // differs from the third only in being disabled, which the pixel check below relies on.
        f->setValue_float(i == 3 ? 100 : 50 * i, false);
        f->setEnabled(i != 3);
        small.push_back(f);
        grid->addWidget(f, row, 1 + i);
    }
    ++row;

    caption("fader_long_round contrast 500 / chroma -1000 / luminance 6250");
    tl::fader_long_round* contrast = new tl::fader_long_round(-1000, 1000, 0, false, "Contrast: %1", 2, true, 0.5f, 1, 1.5f);
    contrast->setValue_float(500, false);
    auto* chroma = new tl::fader_long_round(-1000, 1000, 0, false, "Chroma: %1", 2, true, 0, 1, 2);
    chroma->setValue_float(-1000, false);
    chroma->value_color = QColor(86, 178, 160);
    auto* luminance = new tl::fader_long_round(-12500, 12500, 0, false, "Luminance: %1", 2, true, -1, 0, 1);
    luminance->setValue_float(6250, false);
    // Each long fader covers two columns, so the three take columns 1 to 6.
    grid->addWidget(contrast, row, 1, 1, 2);
    grid->addWidget(chroma, row, 3, 1, 2);
    grid->addWidget(luminance, row, 5, 1, 2);
    ++row;

    caption("vertical faders, dials 0 / 0.5 / 1 with text");
    auto* marked = new tl::fader_normal_vertical_texts(0, 100, 80, false, true, "+", "-");
    auto* plain = new tl::fader_normal_vertical_texts(0, 100, 20, false, false, "", "");
    grid->addWidget(marked, row, 1);
    grid->addWidget(plain, row, 2);
    std::vector<tl::dial*> dials;
    for (int i = 0; i < 3; ++i) {
        auto* d = new tl::dial(0, 1, 0.5 * i, nullptr);
        d->setFixedSize(33, 40);
        auto* text = new tl::dial_text(0, 1, "%1");
        d->set_line_edit(text);
        // A grid cell takes one widget, so the box holds the dial and its text together.
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(d);
        column->addWidget(text);
        dials.push_back(d);
        grid->addWidget(box, row, 3 + i);
    }
    ++row;

    caption("navigator panels");
    tl::view_widget view(nullptr, false);
    view.resize(400, 300);
    QImage picture(800, 600, QImage::Format_ARGB32);
    picture.fill(QColor(36, 104, 120));
    view.set_image(picture, false);
    auto* compact = new tl::navigator_zoom_widget_2(&view, nullptr);
    auto* full = new tl::navigator_zoom_widget(&view, nullptr, [] {});
    grid->addWidget(compact, row, 1, 1, 3);
    grid->addWidget(full, row, 4, 1, 3);

    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    view.show();
    // Both panels drive the same view. The fit comes first, so the level of 0.5 set last is the
    // one that the combo box must show as 50%.
    compact->zoom_to_fit();
    full->set_zoom_level(0.5f);

    const QImage shot = sheet.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(VIREO_BINARY_DIR "/view_stack_contact_sheet.png")));

    // Grabs the widget alone, so its place on the sheet has no influence. Comparing QImages
    // compares their contents, not their addresses.
    auto pixels = [](QWidget* w) { return w->grab().toImage(); };
    EXPECT_NE(pixels(small[0]), pixels(small[2]));
    EXPECT_NE(pixels(small[2]), pixels(small[3])); // disabled looks different
    EXPECT_NE(pixels(dials[0]), pixels(dials[2]));
    // Only the inner faders are compared, so the "+" and "-" texts cannot cause the difference by
    // themselves.
    EXPECT_NE(pixels(marked->fader), pixels(plain->fader));
    // The middle dial stands at 0.5 in a range of 0 to 1, and that value must select frame 30.
    EXPECT_EQ(dials[1]->frame_index(), 30);
    EXPECT_EQ(full->combo_zoom->currentText(), "50%");
}
