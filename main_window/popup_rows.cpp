/*
 * Creates the layout and the caption button of a pop-up row.
 */
#include "popup_rows.h"

namespace vireo {

QHBoxLayout* make_popup_row()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    return row;
}

tl::button_dark_flat* make_popup_name_button(QString const& text)
{
    auto* button = new tl::button_dark_flat(text);
    button->set_type(QStringLiteral("blank"));
    // Appended, because setStyleSheet replaces the whole sheet and would drop the button's own
    // rules.
    button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton{text-align:left;}"));
    return button;
}

} // namespace vireo
