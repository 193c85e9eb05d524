#pragma once

// The reference pictures of one request: which slots go, their crop, the
// model's size rules, the padding to the edited image's ratio on a noise
// background and the "Image n" label burned into each. No widgets here: the
// window hands over what its slots hold.

#include "ai_model_info.h"
#include "snippet.h"

#include "tl/image/image_unified.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

namespace vireo {

// One prepared reference picture, in slot order.
struct ReferenceImageEntry
{
    tl::image_unified<tl::image_freeimage> image;
    QString path;
    QRectF crop = QRectF(0, 0, 1, 1); // fractions of the picture
    QString name;                     // slot name, "ref1" ...
    int slot_number = 0;              // 1-based
    int picture_number = 0;           // 1-based among the pictures sent; the label's number
};

struct ReferenceImagesResult
{
    bool ok = true;
    QList<ReferenceImageEntry> images; // empty when ok is false
    bool padded = false;
    QString error_title;
    QString error_text;

    // Slot number -> picture number of every picture sent, for the prompt's tags.
    QMap<int, int> picture_numbers() const;
};

// What the window knows of one slot when it picks the slots to send.
struct reference_slot_brief
{
    QString name;
    bool has_picture = false;
};

// Whether a crop rectangle is the whole picture: x and y exactly 0, width and
// height 1 within a relative 1e-12.
bool is_uncropped(QRectF const& crop);

// Indices of the slots to send: slots with a picture that the slot states
// (greyed, eye opacity) leave ungreyed and, with picture states, that the
// states do not hide.
QList<int> pick_reference_slots(QVector<reference_slot_brief> const& slot_list,
                                 QVector<QPair<bool, bool>> const& slot_states,
                                 QMap<QString, tl::SnippetPictureVariant> const* picture_states);

// Crop, check, fit, label and pad the picked entries for the model, in order.
// main_size is the edited image's size (invalid for Create); aspect is the
// Create ratio, used only with expand_to_aspect.
ReferenceImagesResult prepare_reference_images(QList<ReferenceImageEntry> entries,
                                               tl::api_proxy::ai_model_info const& model, bool labels,
                                               QSize main_size, QPair<int, int> aspect, bool expand_to_aspect);

// Burns "Image n" into the top-left corner at half strength: white text in a
// dark soft halo. Pictures smaller than the label stay as they are.
void add_reference_text(tl::image_unified<tl::image_freeimage>& image, int number, int point_size);

// At least width x height, the picture centred on dark grey noise.
tl::image_unified<tl::image_freeimage> expand_centered_image(tl::image_unified<tl::image_freeimage> const& image,
                                                             int width, int height);

} // namespace vireo
