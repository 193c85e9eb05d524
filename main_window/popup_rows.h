#pragma once

// The rows of the window's pop-up lists (library selects, prompt history):
// a name button and small icon buttons side by side.

#include "tl/widgets/button_dark.h"

#include <QHBoxLayout>
#include <QSize>
#include <QString>

namespace vireo {

// A row with margins 10, 0, 10, 0 and spacing 5.
QHBoxLayout* make_popup_row();

// A flat button whose caption is left-aligned.
tl::button_dark_flat* make_popup_name_button(QString const& text);

// A small icon-only button, the icon drawn scaled into the button.
template<typename Button>
Button* make_popup_icon_button(QString const& icon, QString const& tooltip, QSize size)
{
    auto* button = new Button(QString());
    button->set_type(QStringLiteral("blank"));
    button->set_icon(icon, -1, -1, tl::pixel_argb::from_rgba(240, 240, 240), tl::pixel_argb::from_rgba(129, 136, 133));
    button->scale_icon = true;
    button->setFixedSize(size);
    button->setToolTip(tooltip);
    return button;
}

} // namespace vireo
