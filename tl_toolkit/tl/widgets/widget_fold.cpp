/*
 * Opens and shuts a content area by animating three heights at once. A click on the header button
 * reaches on_clicked, which runs the animation group forward or backward, and on_finished reports
 * the state reached. The heights come from update_content_layout, so a content layout must be set
 * before folding has anything to animate. open, close, toggle and set_folded change the button and
 * then emit its clicked signal themselves, so they take the same path as the user.
 */
#include "tl/widgets/widget_fold.h"

#include "tl/widgets/look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tl {

widget_fold::widget_fold(const QString& title, QAbstractButton* button, int duration, bool open, QWidget* parent)
    : QWidget(parent)
    , header_button(button)
    , duration(duration)
    , initially_open(open)
{
    setStyleSheet(QStringLiteral("*{color:rgb(150,150,150);}"));
    // True when the caller brought the button, which then gets a separate title label. It is read
    // from the parameter, since header_button is filled in below either way.
    const bool own_button = button != nullptr;
    if (!header_button) {
        header_button = new QCheckBox(title);
        header_button->setStyleSheet(
            QStringLiteral("QCheckBox{font-size: 16px;}"
                           "QCheckBox::indicator:unchecked{image:url(:/gui/fold_closed.png);}"
                           "QCheckBox::indicator:checked{image:url(:/gui/fold_open.png);}")
            + tooltip_sheet);
    }
    header_button->setCheckable(true);
    header_button->setChecked(open);

    content.setObjectName(QStringLiteral("tl--widget_fold.scroll"));
    content.setStyleSheet(QStringLiteral("tl--widget_fold.scroll { border: none; }"));
    content.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content.setFrameShape(QFrame::NoFrame);
    // Starts shut even with open set: update_content_layout gives a checked fold its full height
    // once there is content, without animation.
    content.setMaximumHeight(0);
    content.setMinimumHeight(0);

    // The order counts, as update_content_layout finds the animations by index: 0 and 1 are this
    // widget's limits, 2 the content's. Moving minimum and maximum together pins the widget to the
    // animated height.
    animation.addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    animation.addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    animation.addAnimation(new QPropertyAnimation(&content, "maximumHeight"));

    auto* main_layout = new QVBoxLayout;
    main_layout->setSpacing(0);
    main_layout->setContentsMargins(0, 0, 0, 0);
    header_row = new QHBoxLayout;
    header_row->setContentsMargins(10, 5, 10, 5);
    header_row->setSpacing(10);
    header_row->addWidget(header_button);
    if (own_button) {
        auto* label = new QLabel(title);
        label->setStyleSheet(QStringLiteral("QLabel{font-size: 16px; }"));
        header_row->addWidget(label);
    }
    header_row->addStretch(1);
    main_layout->addLayout(header_row);
    main_layout->addWidget(&content, 1);
    setLayout(main_layout);

    // Bound to clicked and not to toggled, so a bare setChecked starts nothing; on_clicked needs
    // that to undo a click while locked.
    connect(header_button, &QAbstractButton::clicked, this, &widget_fold::on_clicked);
    connect(&animation, &QAbstractAnimation::finished, this, &widget_fold::on_finished);
}

void widget_fold::set_folded(bool folded)
{
    // Checked means open, so unequal values mean the wanted state is already there: folded true
    // with an unchecked button returns here.
    if (folded != header_button->isChecked())
        return;
    header_button->setChecked(!folded);
    emit header_button->clicked(!folded);
}

bool widget_fold::is_folded() const
{
    return !header_button->isChecked();
}

void widget_fold::set_content_layout(QLayout* layout)
{
    // A widget refuses a new layout while it has one, so the old one goes first. Its widgets are
    // not deleted with it and stay children of content.
    delete content.layout();
    content.setLayout(layout);
    update_content_layout();
}

void widget_fold::update_content_layout()
{
    QLayout* layout = content.layout();
    if (!layout)
        return;
    const int c = layout->sizeHint().height();
    if (first_update) {
        // Measured once, while the content is still limited to height 0, so the hint covers the
        // header alone. Widgets that make the header taller belong in it before the first content
        // layout is set.
        header_height = sizeHint().height() - content.maximumHeight();
        first_update = false;
    }
    // An open fold jumps to its new size at once. With a header of 30 and content of 200 it
    // becomes 230 high, and the animations run from 30 to 230 and from 0 to 200.
    if (header_button->isChecked()) {
        content.setMaximumHeight(c);
        setMinimumHeight(header_height + c);
        setMaximumHeight(header_height + c);
    }
    for (int i = 0; i < 2; ++i) {
        auto* fold = static_cast<QPropertyAnimation*>(animation.animationAt(i));
        fold->setDuration(duration);
        fold->setStartValue(header_height);
        fold->setEndValue(header_height + c);
    }
    auto* area = static_cast<QPropertyAnimation*>(animation.animationAt(2));
    area->setDuration(duration);
    area->setStartValue(0);
    area->setEndValue(c);
}

void widget_fold::set_fold_checkbox_stylesheet(const QString& sheet)
{
    header_button->setStyleSheet(sheet);
}

void widget_fold::set_alternate_button_design()
{
    header_button->setStyleSheet(
        QStringLiteral(
            "QCheckBox{font-size:16px;spacing:7px;}"
            "QCheckBox::indicator:unchecked{image:url(:/gui/checkbox/icon_arrow_down_2.png);width:14px;height:14px;}"
            "QCheckBox::indicator:checked{image:url(:/gui/checkbox/icon_arrow_up_2.png);width:14px;height:14px;}")
        + tooltip_sheet);
}

QHBoxLayout* widget_fold::get_fold_row_layout()
{
    return header_row;
}

void widget_fold::insert_into_header_before_stretch(QWidget* w, int stretch, Qt::Alignment alignment)
{
    // The trailing stretch is the row's last item until something goes after it.
    int stretch_index = header_row->count() - 1;
    // Takes the first spacer, so widgets added after the stretch do not matter. In a row of
    // button, label and stretch the index is 2, and repeated calls keep their order.
    for (int i = 0; i < header_row->count(); ++i)
        if (header_row->itemAt(i)->spacerItem()) {
            stretch_index = i;
            break;
        }
    header_row->insertWidget(stretch_index, w, stretch, alignment);
}

void widget_fold::insert_into_header_after_stretch(QWidget* w, int stretch, Qt::Alignment alignment)
{
    header_row->addWidget(w, stretch, alignment);
}

void widget_fold::open()
{
    if (header_button->isChecked())
        return;
    header_button->setChecked(true);
    emit header_button->clicked(true);
}

void widget_fold::close()
{
    if (!header_button->isChecked())
        return;
    header_button->setChecked(false);
    emit header_button->clicked(false);
}

void widget_fold::toggle()
{
    const bool checked = !header_button->isChecked();
    header_button->setChecked(checked);
    emit header_button->clicked(checked);
}

void widget_fold::on_clicked(bool checked)
{
    if (locked) {
        // The button has already flipped when clicked arrives, so it is flipped back; open, close
        // and toggle are undone here too.
        header_button->setChecked(!checked);
        return;
    }
    animation.setDirection(checked ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // Does nothing if the animation is running; the new direction then turns it round from where
    // it stands.
    animation.start();
}

void widget_fold::on_finished()
{
    // Read at the end and not at the click, so a fold reversed halfway reports the state it
    // finally reached.
    const bool open = header_button->isChecked();
    if (open)
        emit opened();
    else
        emit closed();
    emit state_changed(open);
}

} // namespace tl
