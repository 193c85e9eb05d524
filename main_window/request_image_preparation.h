#pragma once

// The size rules and pixel clean-up of the images a request sends: the main
// image's region, the checks against a model's limits with their user texts,
// the True Size centre crop and the clean-up every loaded image receives.
// No widgets here; the window calls these on the GUI thread.

#include "ai_model_info.h"

#include "tl/image/image_unified.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <utility>

namespace vireo {

// Empty when width x height meets the model's minimum (16 where the model
// names none), else the user text naming label ("Image" when empty).
QString check_minimum_size(tl::api_proxy::ai_model_info const& model, int width, int height, QString const& label);

// Empty when width / height lies within the model's aspect-ratio limits, else
// the user text; limits of 0 or absent do not apply. The minimum is tested first.
QString check_aspect_ratio_limits(tl::api_proxy::ai_model_info const& model, int width, int height,
                                  QString const& label);

// Both checks in their order with the titles a box shows for them; empty
// title and text when the size passes.
struct size_check
{
    QString title;
    QString text;
    bool ok() const { return text.isEmpty(); }
};
size_check check_size(tl::api_proxy::ai_model_info const& model, QSize size, QString const& label,
                      QString const& size_title, QString const& ratio_title);

// The model's edge length, pixel count and upscaling rules in that order.
QSize fit_size_to_model(tl::api_proxy::ai_model_info const& model, QSize size);

// The region of an image of image_size to render, inclusive bounds. Without
// selection the whole image; with a valid rect that rect; otherwise the
// normalised selection, truncated toward zero. Always cut to the image: a
// selection that lies outside it gives an empty rectangle.
QRect request_region(QSize image_size, bool selection, QRect rect, QRectF normalised);

// The size message for a region that request_region left empty, so that such
// a selection is refused before anything is rendered; empty for a usable region.
QString check_request_region(tl::api_proxy::ai_model_info const& model, QRect region, QString const& label);

// Whether width x height of the image (or of its selection) lies in the
// model's resolution class, with the class label.
std::pair<bool, QString> check_fit_for_edit(tl::api_proxy::ai_model_info const* model, QSize image_size,
                                            bool selection, QRectF normalised);

// The centred crop of the image to ratio_w:ratio_h; an unchanged copy when
// either part is 0 or less or the ratio is already within 0.001.
tl::image_unified<tl::image_freeimage> center_crop_to_aspect_ratio(tl::image_unified<tl::image_freeimage> const& image,
                                                                   int ratio_w, int ratio_h);

// Clean-up of a loaded image: fully transparent pixels turn white (alpha
// stays 0); the FreeImage form is also converted to sRGB through its own
// transform and then carries the sRGB profile.
void fixup_image(tl::image_unified<tl::image_freeimage>& image);
void fixup_image(tl::image_unified<tl::image_crossbreed>& image);

} // namespace vireo
