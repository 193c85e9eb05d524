/*
 * Draws parts of the header with a painter the caller supplies. For a drop-down, the widget's
 * state picks fill and opacity, and one caption rectangle limits both the shortening of the text
 * and its drawing. The arrow and logo are loaded from resources at first use and kept for later
 * paints.
 */
#include "header_painting.h"

#include "model_caption.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/native_button_combobox.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QVariant>

QString const dark_dropdown_popup_style =
    QStringLiteral("#tl--popup{background-color: rgb(47,47,47);border: 2px solid rgb(100,100,100);}");

dropdown_face dropdown_face_for(dropdown_state state)
{
    // The order decides: disabled beats hovered, and hovered beats an open pop-up.
    QColor const fill(52, 52, 52);
    if (!state.enabled)
        return {fill, 0.5};
    if (state.hovered)
        return {fill.lighter(150), 1.0};
    if (state.popup_open)
        return {fill.lighter(130), 1.0};
    return {fill, 1.0};
}

namespace {

bool popup_open(tl::native_button_combobox* dropdown)
{
    // Until the list sits in a window of its own, window() gives the one that holds the drop-down,
    // which is visible too and must not count as an open pop-up.
    QWidget* popup = dropdown->view ? dropdown->view->window() : nullptr;
    return popup && popup != dropdown->window() && popup->isVisible();
}

// Width and height of a picture scaled so its longer side is `longer`.
QSize fitted_size(double aspect, int longer)
{
    // int() cuts the fraction: 16:9 with 12 gives 12 / 1.78 = 6.75, so 12 x 6, and 9:16 gives 6 x
    // 12. A square takes the second branch.
    if (aspect > 1)
        return {longer, int(longer / aspect)};
    return {int(longer * aspect), longer};
}

// The box has a fixed width: a caption too long for it (a long model name, a
// translated text) is elided instead of being cut mid-letter.
QRect caption_rect(QSize size)
{
    // QRect counts both corner points as inside, so the width is the box's minus 50: a box of 200
    // gives x 20 to 169, 150 wide, with 30 pixels left over for the arrow.
    return {QPoint(20, 0), QPoint(size.width() - 31, size.height() - 1)};
}

} // namespace

char const* const dropdown_model_names = "dropdown_model_names";

QString dropdown_caption(tl::native_button_combobox const* dropdown, QFontMetrics const& metrics)
{
    int const room = caption_rect(dropdown->size()).width();
    QVariant const names = dropdown->property(dropdown_model_names);
    if (names.isValid())
        return model_caption(dropdown->text, names.toStringList(), metrics, room);
    return metrics.elidedText(dropdown->text, Qt::ElideRight, room);
}

void set_dropdown_caption(tl::native_button_combobox* dropdown, QString const& text)
{
    // The text goes in first because dropdown_caption reads it from the widget, and polishing
    // applies a style sheet's font before fontMetrics() measures with it.
    dropdown->text = text;
    dropdown->ensurePolished();
    dropdown->setToolTip(dropdown_caption(dropdown, dropdown->fontMetrics()) == text ? QString() : text);
    dropdown->update();
}

void draw_button_combobox(QPainter& painter, tl::native_button_combobox* dropdown)
{
    if (!dropdown)
        return;
    int const w = dropdown->width();
    int const h = dropdown->height();
    dropdown_state state;
    state.enabled = dropdown->isEnabled();
    state.hovered = dropdown->underMouse();
    state.popup_open = popup_open(dropdown);
    dropdown_face const face = dropdown_face_for(state);
    // The opacity holds for outline, caption and arrow as well. The painter is not saved here, so
    // opacity, pen and brush stay changed for the caller.
    painter.setOpacity(face.opacity);
    painter.setBrush(face.fill);
    painter.setPen(QPen(QColor(100, 100, 100), 1.5));
    painter.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 5, 5, Qt::AbsoluteSize);

    painter.setPen(QColor(255, 255, 255));
    painter.drawText(caption_rect(dropdown->size()), Qt::AlignLeft | Qt::AlignVCenter,
                     dropdown_caption(dropdown, painter.fontMetrics()));

    static QImage const arrow(QStringLiteral(":/images/dropdown_icon.png"));
    if (arrow.isNull())
        return;
    QSize const size = fitted_size(double(arrow.width()) / arrow.height(), 12);
    painter.drawImage(QRect(w - 12 - size.width(), h / 2 - size.height() / 2, size.width(), size.height()), arrow);
}

void draw_button_fold(tl::button_dark* button, QPainter& painter, QImage const& open_image,
                      QImage const& folded_image)
{
    if (!button)
        return;
    QImage const& image = button->isChecked() ? folded_image : open_image;
    painter.drawImage(QRect(0, 0, button->width(), button->height()), image);
}

QImage const& header_logo_image()
{
    static QImage const logo(QStringLiteral(":/images/logo_wren_kit.png"));
    return logo;
}

void draw_header_logo(QPainter& painter, QWidget* label)
{
    if (!label)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(label->rect(), header_logo_image());
}

QSize ratio_icon_size(tl::api_proxy::aspect_ratio ratio)
{
    return fitted_size(double(ratio.first) / ratio.second, 12);
}

QRect ratio_icon_rect(tl::api_proxy::aspect_ratio ratio, int entry_height)
{
    QSize const size = ratio_icon_size(ratio);
    return {40 - size.width() / 2, entry_height / 2 - size.height() / 2, size.width(), size.height()};
}

void draw_ratio_icon(QPainter& painter, QWidget* entry, tl::api_proxy::aspect_ratio ratio)
{
    if (!entry)
        return;
    // Without antialiasing a 1-pixel outline covers exactly the box's pixels.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(148, 148, 148), 1));
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect covers one pixel more than the rectangle each way, so a 12 x 6
    // box is passed as 11 x 5.
    painter.drawRect(ratio_icon_rect(ratio, entry->height()).adjusted(0, 0, -1, -1));
    painter.restore();
}
