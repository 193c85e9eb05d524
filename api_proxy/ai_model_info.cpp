/*
 * Fits picture sizes to what an image model accepts. The free functions shrink a size to an edge
 * or pixel limit, keeping its proportions up to truncation, and the ai_model_info methods apply
 * them with the model's own limits. Upscaling enlarges for one vendor and passes its result
 * through the same limits. The ratio searches share closest_index and return their input when
 * nothing can be chosen.
 */
#include "ai_model_info.h"

#include <cmath>
#include <limits>

namespace tl::api_proxy {

namespace {

// Index of the entry whose width/height ratio is closest to t; -1 when none
// has a finite distance. Of equal distances the earliest wins.
template<typename List, typename Ratio>
int closest_index(List const& list, float t, Ratio ratio_of)
{
    float best = std::numeric_limits<float>::infinity();
    int chosen = -1;
    for (int i = 0; i < list.size(); ++i) {
        float const d = std::fabs(t - ratio_of(list[i]));
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

} // namespace

// Sets the longer edge to the limit and derives the other from the ratio: 2000x1000 with a limit
// of 1024 has ratio 2 and becomes 1024x512. A size within the limit comes back unchanged.
QSize constrain_to_edge_length(QSize size, int max_edge)
{
    int const w = size.width(), h = size.height();
    if (w <= max_edge && h <= max_edge)
        return size;
    float const r = float(w) / float(h);
    if (h > w)
        return QSize(int(r * float(max_edge)), max_edge);
    return QSize(max_edge, int(float(max_edge) / r));
}

// Solves width * height = max_pixels for the given ratio, so the width is sqrt(max_pixels) *
// sqrt(ratio). 4000x1000 with a limit of 1000000 has ratio 4 and becomes 2000x500. Truncation
// rounds both edges down, towards the limit's inner side.
QSize constrain_to_pixel_count(QSize size, int max_pixels)
{
    int const w = size.width(), h = size.height();
    if (w * h <= max_pixels)
        return size;
    float const r = float(w) / float(h);
    float const s = std::sqrt(r);
    int const nw = int(std::sqrt(double(max_pixels)) * double(s));
    return QSize(nw, int(float(nw) / r));
}

aspect_ratio find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, aspect_ratio ratio)
{
    float const t = float(ratio.first) / float(ratio.second);
    int const i = closest_index(ratios, t, [](aspect_ratio const& r) { return float(r.first) / float(r.second); });
    return i < 0 ? ratio : ratios[i];
}

QSize ai_model_info::constrain_to_edge_length(QSize size) const
{
    return ::tl::api_proxy::constrain_to_edge_length(size, max_dimension);
}

QSize ai_model_info::constrain_to_pixel_count(QSize size) const
{
    return ::tl::api_proxy::constrain_to_pixel_count(size, max_pixels);
}

QSize ai_model_info::upscale_to_model(QSize size) const
{
    if (vendor != QLatin1String("google"))
        return size;
    int const w = size.width(), h = size.height();
    int const area = w * h;
    int const longer = std::max(w, h);
    long w1, h1;
    // A finite, positive class maximum selects scaling by area; an infinite, NaN or zero one falls
    // through to scaling by the longer edge.
    if (std::isfinite(class_pixels_max) && class_pixels_max > 0) {
        float const nominal = class_pixels_nominal;
        // The negated comparisons also catch a NaN nominal, which returns the size unchanged.
        if (!(nominal > 0) || !(0.9f * nominal > float(area)))
            return size; // already at 90 percent of the class
        // The root turns an area factor into an edge factor: 500x500 with a nominal of 1000000
        // gives 2, hence 1000x1000.
        float const s = std::sqrt(nominal / float(area));
        w1 = std::lroundf(float(w) * s);
        h1 = std::lroundf(float(h) * s);
    } else {
        // With max_dimension 1000 the threshold is 900: an edge of 900 is left alone, while
        // 450x300 grows to 1000x667.
        long const threshold = std::lroundf(0.9f * float(max_dimension));
        if (longer >= threshold)
            return size;
        float const s = float(max_dimension) / float(longer);
        w1 = std::lroundf(float(w) * s);
        h1 = std::lroundf(float(h) * s);
    }
    QSize result = constrain_to_edge_length(QSize(int(w1), int(h1)));
    if (result.width() * result.height() > max_pixels)
        result = constrain_to_pixel_count(result);
    // The limits above may have taken back the whole gain; the original is then kept, so upscaling
    // does not return a smaller picture.
    if (result.width() * result.height() <= area)
        return size;
    return result;
}

std::pair<bool, QString> ai_model_info::check_fit(int width, int height) const
{
    float const area = float(width * height);
    // Both bounds are inclusive, and an infinite or NaN maximum means no upper bound. The label is
    // returned whether or not the size fits.
    bool const fits = area >= class_pixels_min
        && (std::isinf(class_pixels_max) || std::isnan(class_pixels_max) || class_pixels_max >= area);
    return {fits, class_label};
}

// Returns the listed size itself, not the input scaled to its ratio, so the result may be larger
// or smaller than the input.
QSize ai_model_info::find_closest_edit_aspect_ratio(QSize size) const
{
    float const t = float(size.width()) / float(size.height());
    int const i = closest_index(edit_sizes, t, [](QSize const& s) { return float(s.width()) / float(s.height()); });
    return i < 0 ? size : edit_sizes[i];
}

bool ai_model_info::operator==(ai_model_info const& o) const
{
    // NaN differs from itself, so a plain comparison would make a model with a NaN class value
    // unequal even to its own copy.
    auto const same_float = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return name == o.name && vendor == o.vendor && type == o.type && image_flag_1 == o.image_flag_1
        && image_flag_2 == o.image_flag_2 && max_reference_images == o.max_reference_images
        && min_width == o.min_width && min_height == o.min_height && min_aspect == o.min_aspect
        && max_aspect == o.max_aspect && same_float(class_pixels_min, o.class_pixels_min)
        && same_float(class_pixels_max, o.class_pixels_max) && same_float(class_pixels_nominal, o.class_pixels_nominal)
        && class_label == o.class_label && aspect_ratios == o.aspect_ratios && edit_sizes == o.edit_sizes
        && max_dimension == o.max_dimension && max_pixels == o.max_pixels;
}

} // namespace tl::api_proxy
