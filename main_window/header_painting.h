#pragma once

// Painters of the header's drop-downs, fold arrow, logo and ratio entries.
// The dark drop-down painter also serves the window's other drop-downs.

#include "ai_model_info.h"

#include <QColor>
#include <QRect>
#include <QString>

class QFontMetrics;
class QImage;
class QPainter;
class QWidget;

namespace tl {
class button_dark;
class native_button_combobox;
} // namespace tl

// The pop-up frame of the window's dark drop-downs: 2 pixels, lighter than
// the toolkit's.
extern QString const dark_dropdown_popup_style;

// How the closed face of a dark drop-down is filled. A disabled drop-down is
// drawn at half opacity with the plain fill, even under the mouse.
struct dropdown_face
{
    QColor fill;
    qreal opacity = 1.0;
};
struct dropdown_state
{
    bool enabled = true;
    bool hovered = false;
    bool popup_open = false;
};
dropdown_face dropdown_face_for(dropdown_state state);

// Fill, outline, caption and arrow of a closed drop-down.
void draw_button_combobox(QPainter& painter, tl::native_button_combobox* dropdown);
// The caption as the closed drop-down shows it: whole when it fits, else
// elided at the end; a drop-down of model names (its property
// dropdown_model_names holds the names offered) shortens a name so that the
// part that tells it from the others stays (model_caption).
QString dropdown_caption(tl::native_button_combobox const* dropdown, QFontMetrics const& metrics);
extern char const* const dropdown_model_names;
// Sets the caption; one that the face must cut is its tool tip, whole.
void set_dropdown_caption(tl::native_button_combobox* dropdown, QString const& text);

// The fold button as a picture: folded_image while checked (folded).
void draw_button_fold(tl::button_dark* button, QPainter& painter, QImage const& open_image,
                      QImage const& folded_image);

// The product logo of the header; the label is half its size.
QImage const& header_logo_image();
void draw_header_logo(QPainter& painter, QWidget* label);

// The small box of a ratio entry: 12 pixels along the longer side.
QSize ratio_icon_size(tl::api_proxy::aspect_ratio ratio);
// The box centred 40 pixels from the left of an entry of the given height.
QRect ratio_icon_rect(tl::api_proxy::aspect_ratio ratio, int entry_height);
void draw_ratio_icon(QPainter& painter, QWidget* entry, tl::api_proxy::aspect_ratio ratio);
