// Writes a contact sheet of the combo boxes, their pop-ups, the tour tip, the
// fold and the About dialog to <build>/popups_contact_sheet.png, for a person
// to review the look.
#include "tl/core/global_storage.h"
#include "tl/widgets/button_combobox.h"
#include "tl/widgets/combobox.h"
#include "tl/widgets/dialog_3rd_part_lib_info.h"
#include "tl/widgets/dialog_about.h"
#include "tl/widgets/focus_screen.h"
#include "tl/widgets/guided_tour.h"
#include "tl/widgets/look.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/widget_fold.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Named, not anonymous: test sources are compiled together in batches.
namespace popups_contact_sheet_test {

// One labelled picture; the sheet stacks these in the order they were pushed.
struct shot
{
    QString name;
    QImage image;
};

// Faces in the normal, hover and disabled states, side by side.
QImage states(const std::function<QWidget*()>& make, QSize size)
{
    // Three faces with two gaps of 10: a size of 160 x 24 gives a row of 500 x 24.
    QImage row(size.width() * 3 + 20, size.height(), QImage::Format_ARGB32);
    row.fill(tl::look::window);
    QPainter p(&row);
    for (int s = 0; s < 3; ++s) {
        // make must return a new widget without a parent on each call, since it is deleted at the
        // end of the pass.
        std::unique_ptr<QWidget> w(make());
        w->resize(size);
        // No mouse is involved, so hover is faked by setting the attributes Qt itself uses to mark
        // a widget under the pointer.
        if (s == 1) {
            w->setAttribute(Qt::WA_Hover, true);
            w->setAttribute(Qt::WA_UnderMouse, true);
        }
        w->setEnabled(s != 2);
        // grab renders a widget that was never shown. With a width of 160 the faces start at 0,
        // 170 and 340.
        p.drawImage(s * (size.width() + 10), 0, w->grab().toImage());
    }
    return row;
}

// The layout and its labels have no parent yet; they get one when a fold takes the layout, so each
// fold needs a fresh call.
QVBoxLayout* fold_content()
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(new QLabel("Brightness"));
    layout->addWidget(new QLabel("Contrast"));
    return layout;
}


// The checks cover only that the pop-ups open, that no picture is null and that the sheet is
// saved; the look itself is left to the person viewing it.
TEST(contact_sheet, popups_tour_fold_and_about)
{
    // A fixed screen keeps the native pop-up's size and place the same on every machine.
    tl::scoped_focus_screen screen(QRect(0, 0, 1920, 1080));
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    std::vector<shot> shots;

    shots.push_back({"combobox", states([] {
        auto* c = new tl::combobox;
        c->addItems({"Nano Banana", "Flux"});
        return c;
    }, {160, 24})});
    shots.push_back({"combobox_flat", states([] {
        auto* c = new tl::combobox_flat;
        c->addItems({"16:9", "1:1"});
        return c;
    }, {160, 24})});
    shots.push_back({"button_combobox", states([] { return new tl::button_combobox("Aspect ratio", 100, 50); }, {160, 30})});

    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* button_combo = new tl::button_combobox("Aspect ratio", 200, 100, &window, &window);
    button_combo->setGeometry(10, 10, 180, 30);
    button_combo->add_text("Choose a ratio");
    for (const char* name : {"1:1", "16:9", "9:16"})
        button_combo->add_button(name, std::function<void()>());
    auto* native = new tl::native_button_combobox("Model", &window);
    native->setGeometry(200, 10, 180, 30);
    native->add_text("Image models");
    native->add_button("Nano Banana", std::function<void()>());
    native->add_separator();
    native->add_button("Flux Kontext", std::function<void()>());
    window.show();

    button_combo->showPopup();
    // Stops the test here, as a picture of a closed panel would be of no use on the sheet.
    ASSERT_TRUE(button_combo->popup->isVisible());
    shots.push_back({"button_combobox panel", button_combo->popup->grab().toImage()});
    native->showPopup();
    ASSERT_TRUE(native->view->window()->isVisible());
    // Grabs the view's top-level window, so the pop-up's frame is in the picture too.
    shots.push_back({"native_button_combobox pop-up", native->view->window()->grab().toImage()});
    native->hidePopup();

    // Declared after window, so it is destroyed before the window and the combo its tip points at.
    tl::guided_tour tour(&window);
    // The offset (60, 140) puts the text box at (70, 150) in canvas pixels, which are shown at
    // half size. The arrow runs from (40, 130) up to (10, 10), and the two null points mean there
    // is no second one.
    auto* tip = tour.add(button_combo, QPointF(0.5, 1), QPointF(0, 0), "Choose the aspect ratio\nof the new image", false,
        false, 60, 140, QPoint(40, 130), QPoint(10, 10), QPoint(), QPoint());
    // Starts the tour before the grab, so the tip has the buttons of a lone step: just the close
    // button.
    tour.set_step(0);
    shots.push_back({"guided tour text tip", tip->grab().toImage()});

    for (bool open : {true, false}) {
        tl::widget_fold fold("Photo", nullptr, 0, open);
        fold.set_content_layout(fold_content());
        // No parent layout sizes the fold, so it takes a fixed width and the height it asks for in
        // its present state.
        fold.resize(260, fold.sizeHint().height());
        shots.push_back({open ? "widget_fold open" : "widget_fold closed", fold.grab().toImage()});
    }
    tl::widget_fold arrows("Photo", nullptr, 0, false);
    arrows.set_alternate_button_design();
    arrows.resize(260, arrows.sizeHint().height());
    shots.push_back({"widget_fold arrows", arrows.grab().toImage()});

    tl::dialog_about about(nullptr, true, "#logobg{background-color:rgb(25,25,25);}", 70, 20);
    shots.push_back({"dialog_about", about.grab().toImage()});
    tl::dialog_3rd_part_lib_info credits;
    credits.add_library({"Example 1.0", "This software uses an example library.\nSee its web site.", QString()});
    // Has to follow add_library, so that the dialog's size takes in the added entry.
    credits.adjustSize();
    shots.push_back({"dialog_3rd_part_lib_info", credits.grab().toImage()});

    const int name_w = 230;
    // Starts with the top margin of 10, and each shot adds its height and 10 below it: shots of 24
    // and 30 give 10 + 34 + 40 = 84.
    int width = 0, height = 10;
    for (const shot& s : shots) {
        EXPECT_FALSE(s.image.isNull()) << s.name.toStdString();
        // The widest shot sets the width: the 230-pixel name column, the picture and a margin of
        // 10, so a 500-pixel row needs 740.
        width = std::max(width, name_w + s.image.width() + 10);
        height += s.image.height() + 10;
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    // Darker than the window colour, so the edges of the pictures stand out from the sheet.
    sheet.fill(tl::look::window.darker(130));
    QPainter p(&sheet);
    p.setPen(tl::look::text);
    // Starts and advances exactly as height did above; a change to one spacing has to be made in
    // both, or the last shots run off the sheet.
    int y = 10;
    for (const shot& s : shots) {
        p.drawText(QRect(8, y, name_w - 8, 24), Qt::AlignVCenter | Qt::AlignLeft, s.name);
        p.drawImage(name_w, y, s.image);
        y += s.image.height() + 10;
    }
    // Ends the painting before the sheet is read for saving.
    p.end();
    // The macro must expand to a string literal, because it is joined with the file name at
    // compile time.
    const QString path = QStringLiteral(VIREO_BINARY_DIR "/popups_contact_sheet.png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace popups_contact_sheet_test
