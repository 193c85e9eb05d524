#pragma once

#include "api_proxy_types.h"

#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>
#include <utility>

namespace tl::api_proxy {

using aspect_ratio = QPair<int, int>; // width part, height part

// One AI model of the built-in catalogue: its kind, limits and size rules.
struct ai_model_info
{
    QString name;
    QString vendor; // "google", "bfl", "bytedance", "openai", "anthropic"
    ai_model_type type = ai_model_type::image;
    bool image_flag_1 = false;
    bool image_flag_2 = false;
    int max_reference_images = 0;
    int min_width = 0;
    int min_height = 0;
    std::optional<float> min_aspect;
    std::optional<float> max_aspect;
    float class_pixels_min = 0;
    float class_pixels_max = 0;
    float class_pixels_nominal = 0;
    QString class_label;
    QVector<aspect_ratio> aspect_ratios;
    QVector<QSize> edit_sizes;
    int max_dimension = 0;
    int max_pixels = 0;

    // The longer side shrunk to max_dimension, keeping the ratio.
    QSize constrain_to_edge_length(QSize size) const;
    // Shrunk to at most max_pixels pixels, keeping the ratio.
    QSize constrain_to_pixel_count(QSize size) const;
    // Enlarged toward the model's resolution class (Google models only).
    QSize upscale_to_model(QSize size) const;
    // Whether width x height lies in the resolution class, with the class label.
    std::pair<bool, QString> check_fit(int width, int height) const;
    // The entry of edit_sizes whose ratio is closest to the size's.
    QSize find_closest_edit_aspect_ratio(QSize size) const;

    bool operator==(ai_model_info const& o) const;
    bool operator!=(ai_model_info const& o) const { return !(*this == o); }
};

QSize constrain_to_edge_length(QSize size, int max_edge);
QSize constrain_to_pixel_count(QSize size, int max_pixels);
aspect_ratio find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, aspect_ratio ratio);

} // namespace tl::api_proxy
