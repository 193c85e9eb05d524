/*
 * Builds two zoom panels that steer a view_widget and mirror its state. Buttons, combo box and
 * fader turn input into a zoom factor, where 1 means 100 %, and pass it to apply_zoom(), which
 * sets the view first and calls the panel's on_zoom hook second. The full panel also installs
 * set_zoom_level() as that hook and as the view's own, so its controls follow a zoom from either
 * side. Full panels share one remembered percentage, which decides whether a zoom emits
 * view_changed(). The steered view is held in a QPointer, so a panel can notice that it is gone.
 */
#include "tl/widgets/navigator_zoom_widget.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/combobox.h"
#include "tl/widgets/dial.h"
#include "tl/widgets/fader.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/view_settings.h"
#include "tl/widgets/view_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tl {

namespace {

QString one_to_one_tip()
{
    return navigator_zoom_widget::tr("Set the viewport zoom level to 100%") + QLatin1Char('\n') +
           navigator_zoom_widget::tr("(each image pixel has the size of a screen pixel, \"1:1\")");
}

// The last zoom percentage shown by any full panel.
float& last_percentage()
{
    static float p = 0;
    return p;
}

// Sets the steered view's zoom, then tells the panel's zoom hook.
void apply_zoom(view_widget* target, const std::function<void(float)>& on_zoom, float zoom)
{
    // The view may be missing or already destroyed; the hook runs even then, so the full panel's
    // controls still follow the input.
    if (target)
        target->set_zoom_level(zoom);
    if (on_zoom)
        on_zoom(zoom);
}

const QImage& dial_face()
{
    static const QImage face(QStringLiteral(":/gui/poti/background.png"));
    return face;
}

} // namespace

navigator_zoom_widget_2::navigator_zoom_widget_2(view_widget* target, QWidget* parent)
    : QWidget(parent), target(target)
{
    // Leaves room for the 240 pixel overview plus the one pixel margin on either side: 240 + 1 + 1
    // = 242. Change them together.
    setFixedWidth(242);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    setLayout(column);

    header = new QHBoxLayout;
    header->setContentsMargins(10, 5, 10, 5);
    header->setSpacing(0);
    column->addLayout(header, 0);
    auto* title = new QLabel(tr("Navigation"));
    QFont font = title->font();
    font.setPixelSize(14);
    font.setWeight(75);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color:rgb(228,228,228);"));
    header->addWidget(title);
    header->addStretch();

    navigation = new graphics_view_navigation(target ? target->view : nullptr, true);
    navigation->setParent(this);
    navigation->setFixedSize(240, 150);
    column->addWidget(navigation, 1);

    button_fit = new button_dark_flat(tr("Fit", "Button in Navigator panel"), this);
    button_fit->setToolTip(tr("Fit the image into the viewport"));
    button_fit->set_type(QStringLiteral("blank"));
    button_fit->setFixedHeight(18);
    connect(button_fit, &QPushButton::clicked, this, [this] {
        // this->target is the QPointer member, which turns null when the view is deleted; plain
        // target would name the constructor's parameter. view_changed() is emitted without a view
        // too.
        if (this->target)
            this->target->fit_image(true);
        emit view_changed();
    });
    header->addWidget(button_fit);

    button_100 = new button_dark_flat(QStringLiteral("1:1"), this);
    button_100->setToolTip(one_to_one_tip());
    button_100->set_type(QStringLiteral("blank"));
    button_100->setFixedSize(31, 18);
    connect(button_100, &QPushButton::clicked, this, [this] { apply_zoom(this->target, on_zoom, 1); });
    header->addWidget(button_100);
}

// Emits the button's signal directly, so the click handler above runs without a real press and
// even while the button is disabled.
void navigator_zoom_widget_2::zoom_to_fit() { emit button_fit->clicked(false); }

void navigator_zoom_widget_2::zoom_to_100_percent() { emit button_100->clicked(false); }

void navigator_zoom_widget_2::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The hook paints after the base class and beneath the child widgets. The painter lives only
    // for this block, so the hook must not keep the reference.
    if (on_paint) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        on_paint(painter);
    }
}

navigator_zoom_widget::navigator_zoom_widget(view_widget* target, QWidget* parent,
                                             std::function<void()> on_external_view)
    : QWidget(parent), on_external_view(std::move(on_external_view)), target(target)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // The 77 pixel dial centred in 97 pixels keeps (97 - 77) / 2 = 10 pixels free on either side.
    grid->setColumnMinimumWidth(1, 97);

    navigation = new graphics_view_navigation(target ? target->view : nullptr, true);
    navigation->setFixedSize(240, 150);
    navigation->set_style_sheet(QStringLiteral("border: 2px solid rgb(55,63,61);"));
    grid->addWidget(navigation, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignBottom);

    // set_zoom_level() uses the fader and the combo box, which are created further down, so the
    // view must not report a zoom before they exist. Passing this as context ends the connection
    // with the panel.
    if (target)
        connect(target->view, &graphics_view::zoom_level_changed, this,
                [this](double zoom) { set_zoom_level(float(zoom)); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    grid->addLayout(row, 2, 0, Qt::AlignLeft | Qt::AlignTop);

    combo_zoom = new combobox(true);
    combo_zoom->setToolTip(tr("Change the viewport zoom level to the selected percentage"));
    const std::pair<const char*, double> entries[] = {{"1%", 0.01}, {"2%", 0.02}, {"5%", 0.05},  {"10%", 0.1},
                                                      {"25%", 0.25}, {"50%", 0.5}, {"100%", 1},  {"150%", 1.5},
                                                      {"200%", 2},   {"500%", 5},  {"1000%", 10}};
    // Each entry carries the zoom factor as item data, so "25%" yields 0.25 and the label is not
    // parsed.
    for (const auto& [text, zoom] : entries)
        combo_zoom->addItem(QString::fromLatin1(text), zoom);
    combo_zoom->setCurrentIndex(-1);
    combo_zoom->setMaxVisibleItems(20);
    // An editable combo box can show text that is not in its list, such as "137%" after a fader
    // move; the read-only line edit keeps the user from typing.
    combo_zoom->setEditable(true);
    combo_zoom->lineEdit()->setReadOnly(true);
    combo_zoom->setFixedSize(63, 18);
    combo_zoom->setStyleSheet(QStringLiteral(
        "QComboBox{outline:0px;selection-background-color:rgb(0,0,0);font-size:11px;color:rgb(198,213,210);"
        "background-color:rgb(47,47,47);border-style: solid; border-color: rgb(55,63,61); border-width: 0px 2px 2px "
        "2px;}QComboBox QAbstractItemView{outline:0px;selection-background-color:rgb(0,0,0);background-color:rgb(47,"
        "47,47);color:rgb(198,213,210);border: 2px solid rgb(55,63,61);}QComboBox::drop-down{outline:0px;selection-"
        "background-color:rgb(0,0,0);border-width:0px;border-left:2px solid rgb(55,63,61);}QComboBox::down-arrow{"
        "image:url(:/gui/combobox/arrow.png);width:20;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
        "background-color:rgb(47,47,47);}"));
    // activated is emitted for a user's choice only, so the text written by set_zoom_level() does
    // not come back here as a new zoom.
    connect(combo_zoom, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        apply_zoom(this->target, on_zoom, combo_zoom->itemData(index).toFloat());
    });
    row->addWidget(combo_zoom);

    button_100 = new QPushButton(QStringLiteral("1:1"));
    button_100->setToolTip(one_to_one_tip());
    button_100->setStyleSheet(QStringLiteral(
        "QPushButton{font-size:11px;border-style: solid; border-color: rgb(55,63,61); border-width: 0px 2px 2px "
        "0px;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    button_100->setFixedSize(31, 18);
    connect(button_100, &QPushButton::clicked, this, [this] { apply_zoom(this->target, on_zoom, 1); });
    row->addWidget(button_100);

    button_fit = new QPushButton(tr("Fit", "Button in Navigator panel"));
    button_fit->setToolTip(tr("Fix the image into the viewport"));
    button_fit->setStyleSheet(QStringLiteral(
        "QPushButton{font-size:11px;border-style: solid; border-color: rgb(55,63,61); border-width: 0px 2px 2px 0px; "
        "padding: 0em 0.5em 0em 0.5em;}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
        "background-color:rgb(47,47,47);}"));
    button_fit->setFixedHeight(18);
    connect(button_fit, &QPushButton::clicked, this, [this] {
        if (this->target)
            this->target->fit_image(true);
        emit view_changed();
    });
    row->addWidget(button_fit);

    fader_zoom = new fader_small(10, 1000, 100, false);
    fader_zoom->setToolTip(tr("Move to change the viewport zoom level"));
    fader_zoom->on_value_changed = [this](float percent) { apply_zoom(this->target, on_zoom, percent / 100); };
    row->addWidget(fader_zoom);
    row->addStretch();

    dial_background = new dial(0, 255, 0, nullptr);
    dial_background->setToolTip(tr("Change the background brightness of the viewport"));
    dial_background->setFixedSize(77, 61);
    grid->addWidget(dial_background, 0, 1, Qt::AlignHCenter);
    dial_background->on_value_changed = [this](float grey) {
        if (this->target)
            this->target->set_background_grayscale(grey);
        // The view gets the float, while the overview and the stored colour get whole steps: 127.6
        // becomes 127.
        const int g = int(grey);
        navigation->set_background_color(QColor(g, g, g, 255));
        // Stored as a colour, the form the main window reads and writes too.
        view_settings::set_view_background_color(QColor(g, g, g));
    };
    dial_background->on_paint = [](QPainter& painter, int& x, int& y) {
        painter.drawImage(0, 0, dial_face());
        x = 20;
        y = 6;
    };
    // qGray() weighs the stored colour's channels as (11 r + 16 g + 5 b) / 32. A grey saved by the
    // dial comes back unchanged, and pure red gives 2805 / 32 = 87.
    dial_background->setValue_float(float(qGray(view_settings::view_background_color().rgb())));

    // The member is tested because the parameter of the same name has been moved from. The button
    // is made only if the callback is set now; setting it later adds none.
    if (this->on_external_view) {
        auto* external = new button_dark;
        external->set_icon(QStringLiteral(":/gui/graphics_view/external_view.png"), -1, -1, pixel_argb(0xFFF0F0F0),
                           pixel_argb(0xFF818885));
        external->setToolTip(tr("Open the external view.") + QLatin1Char('\n') +
                             tr("The external view is a window that mirrors the viewport. It can be used e.g. to "
                                "display a preview to the customer."));
        external->setFixedSize(31, 31);
        external->setObjectName(QStringLiteral("external_view"));
        grid->addWidget(external, 1, 1, Qt::AlignHCenter);
        connect(external, &QPushButton::clicked, this, [this] {
            if (this->on_external_view)
                this->on_external_view();
        });
    }

    setLayout(grid);
    auto own_zoom = [this](float zoom) { set_zoom_level(zoom); };
    // Assignment replaces a hook the view already had, whereas the zoom_level_changed connection
    // above allows several receivers.
    if (target)
        target->view->on_zoom = own_zoom;
    on_zoom = own_zoom;
}

// 0.005 gives p = 0.5 and the text "0.5%"; 0.333 gives "33%".
QString navigator_zoom_widget::percentage_text(float zoom)
{
    const float p = zoom * 100;
    return QString::number(double(p), 'f', p < 1 ? 1 : 0) + QLatin1Char('%');
}

void navigator_zoom_widget::set_zoom_level(float zoom)
{
    const float p = zoom * 100;
    fader_zoom->setValue_float(p, false);
    combo_zoom->setCurrentText(percentage_text(zoom));
    // Compared with and stored in the value shared by full panels: of two panels told the same
    // zoom in turn, only the first emits. Storing before the signal keeps a slot that sets the
    // same zoom again from recursing.
    const bool changed = p != last_percentage();
    last_percentage() = p;
    if (changed)
        emit view_changed();
}

void navigator_zoom_widget::zoom_to_fit() { emit button_fit->clicked(false); }

void navigator_zoom_widget::zoom_to_100_percent() { emit button_100->clicked(false); }

} // namespace tl
