// Writes a contact sheet of the toolkit's widgets in their states to
// <build>/widgets_contact_sheet.png, for a person to review the look.
#include "tl/widgets/button.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/checkbox.h"
#include "tl/widgets/dial.h"
#include "tl/widgets/fader.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/label.h"
#include "tl/widgets/look.h"
#include "tl/widgets/text_fields.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace contact_sheet_test {

enum class state { normal, hover, pressed, checked, disabled };
// Runs parallel to state_names, and the test relies on the order: index 0 is normal and index 4 is
// disabled. A new state also needs a name, a wider sheet and a higher bound in the loops that
// count to 5.
state const states[] = {state::normal, state::hover, state::pressed, state::checked, state::disabled};
const char* const state_names[] = {"normal", "hover", "pressed", "checked", "disabled"};

// One line of the sheet: a label, the size the widget must take, and a factory for it.
struct row
{
    const char* name;
    QSize size;
    // Called once per state. It returns a new widget that the caller owns, so nothing set for one
    // picture carries over to the next.
    std::function<QWidget*()> make;
    bool disabled_differs = true; // some widgets draw their disabled state like the normal one
};

tl::pixel_argb const icon_high = tl::pixel_argb::from_rgba(240, 240, 240);
tl::pixel_argb const icon_normal = tl::pixel_argb::from_rgba(129, 136, 133);

// Puts a widget that is not on screen into a state by setting attributes and properties instead of
// sending events. Pressed and checked apply to QAbstractButton types only; labels, text fields and
// the like are drawn as normal in those columns.
void set_state(QWidget* w, state s)
{
    auto* b = qobject_cast<QAbstractButton*>(w);
    switch (s) {
    case state::normal: break;
    case state::hover:
        w->setAttribute(Qt::WA_Hover, true);
        // No pointer is over the widget, so the flag behind underMouse() is set by hand; Qt's
        // styles take their hover state from it.
        w->setAttribute(Qt::WA_UnderMouse, true);
        break;
    case state::pressed:
        if (b)
            b->setDown(true);
        break;
    case state::checked:
        if (b) {
            // Qt ignores setChecked(true) on a button that is not checkable, so this has to come
            // first.
            b->setCheckable(true);
            b->setChecked(true);
        }
        break;
    case state::disabled: w->setEnabled(false); break;
    }
}

// Builds the table in the order the lines appear on the sheet. An entry that leaves out the last
// field is expected to look different when disabled.
std::vector<row> rows()
{
    return {
        {"button_dark", {120, 28}, [] { return new tl::button_dark("Dark"); }},
        {"button_dark + icon", {120, 28},
         [] {
             auto* b = new tl::button_dark("");
             b->set_icon(":/images/icon_plus.png", -1, -1, icon_high, icon_normal);
             return b;
         }},
        {"button_dark header", {120, 28},
         [] {
             auto* b = new tl::button_dark("Header");
             b->set_type("header");
             return b;
         }},
        {"button_dark_flat", {120, 28},
         [] {
             auto* b = new tl::button_dark_flat("Flat");
             b->set_type("blank");
             return b;
         }},
        {"button_dark_round", {120, 28}, [] { return new tl::button_dark_round("Round"); }},
        {"tl::button", {120, 28}, [] { return new tl::button("Button"); }},
        {"button_toggle", {120, 28}, [] { return new tl::button_toggle("Toggle"); }},
        {"button_round_vireo", {120, 28}, [] { return new button_round_vireo("Create", ":/images/icon_plus.png"); }},
        {"round, spinning", {120, 28},
         [] {
             auto* b = new button_round_vireo("Edit", ":/images/icon_plus.png");
             b->startSpinner();
             // Set after the spinner starts, so the picture shows a chosen angle.
             b->spinner_angle = 60;
             return b;
         }},
        {"AnimatedPlusButton", {28, 28}, [] { return new AnimatedPlusButton; }, false},
        {"checkbox", {120, 24}, [] { return new tl::checkbox("Check box"); }},
        {"checkbox_special", {120, 19}, [] { return new checkbox_special("Special"); }, false},
        {"lineedit", {120, 24},
         [] {
             auto* e = new tl::lineedit;
             e->setText("Line edit");
             return e;
         }},
        {"textedit", {120, 48}, [] { return new tl::textedit("Text edit\nsecond line"); }},
        {"label", {120, 24}, [] { return new tl::label("Label"); }},
        {"fader_small at 60", {81, 12}, [] { return new tl::fader_small(0, 100, 60, false); }},
        {"fader_long_round", {140, 44},
         [] { return new tl::fader_long_round(-1000, 1000, 500, false, "Contrast: %1", 2, false, 0.5f, 1, 1.5f); }},
        {"dial at 0.25", {33, 40}, [] { return new tl::dial(0, 1, 0.25, nullptr); }, false},
    };
}

TEST(contact_sheet, widgets_in_their_states)
{
    // A cell has to hold the largest widget: 140 wide and 48 high fit into 150 by 56. With 18
    // entries the sheet is 170 + 5 * 150 = 920 wide and 30 + 18 * 56 = 1038 high.
    int const name_w = 170, cell_w = 150, row_h = 56, head_h = 30;
    auto const all = rows();
    QImage sheet(name_w + cell_w * 5, head_h + row_h * int(all.size()), QImage::Format_ARGB32);
    sheet.fill(tl::look::window);
    QPainter p(&sheet);
    p.setPen(tl::look::text);
    for (int s = 0; s < 5; ++s)
        p.drawText(QRect(name_w + s * cell_w, 0, cell_w, head_h), Qt::AlignCenter, state_names[s]);

    for (size_t r = 0; r < all.size(); ++r) {
        int const y = head_h + int(r) * row_h;
        p.setPen(tl::look::text);
        p.drawText(QRect(8, y, name_w - 8, row_h), Qt::AlignVCenter | Qt::AlignLeft, all[r].name);
        std::vector<QImage> shots;
        for (int s = 0; s < 5; ++s) {
            std::unique_ptr<QWidget> w(all[r].make());
            w->resize(all[r].size);
            set_state(w.get(), states[s]);
            QImage shot = w->grab().toImage();
            // A minimum or fixed size can override resize(). The test stops here if so, since the
            // picture might no longer fit its cell.
            ASSERT_EQ(shot.size(), all[r].size) << all[r].name;
            shots.push_back(shot);
            // Centres the picture in its cell: a 120 x 28 widget in the first cell lands at x 170
            // + 15 = 185, y 30 + 14 = 44.
            p.drawImage(name_w + s * cell_w + (cell_w - shot.width()) / 2, y + (row_h - shot.height()) / 2, shot);
        }
        if (all[r].disabled_differs) {
            // Compares whole images, so a single differing pixel is enough to pass.
            EXPECT_NE(shots[0], shots[4]) << all[r].name << ": disabled looks like normal";
        }
    }
    // The painter is still in scope, so it is ended by hand to finish drawing before the image is
    // saved.
    p.end();
    QString const path = QStringLiteral(VIREO_BINARY_DIR "/widgets_contact_sheet.png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace contact_sheet_test
