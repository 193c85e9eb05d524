/*
 * Judges picture sizes against a model's limits, finds the pixels a request covers and normalises
 * pixel data in place. The checks answer by text, where an empty string means the size passes, and
 * check_size chains two of them and stops at the first message. request_region and
 * check_request_region work as a pair: the first cuts a selection to the image, the second turns
 * an empty cut into a message. The pixel passes hand bands of rows to tl::threaded_process and
 * write straight into the image's own buffer.
 */
#include "request_image_preparation.h"

#include "tl/colour/image_icc.h"
#include "tl/core/threaded_process.h"
#include "main_window_texts.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace vireo {

namespace {

Q_LOGGING_CATEGORY(log_preparation, "vireo.request_images")

QString name_or_image(QString const& label) { return label.isEmpty() ? main_window_texts::tr("Image") : label; }

// Every pixel with alpha 0 becomes white, alpha kept; rows of stride bytes.
void whiten_transparent(std::uint8_t* first, std::int64_t stride, int width, int height)
{
    // Without a first row or with an empty side there is nothing to split into bands, and the
    // workers would compute row addresses from null.
    if (!first || width < 1 || height < 1)
        return;
    tl::threaded_process(
        QRect(0, 0, width, height),
        [first, stride](QRect band) {
            // QRect's bottom() and right() are inclusive, so both loops need <=; with < the last
            // row and column of every band would keep their old colour.
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<tl::pixel_argb*>(first + y * stride);
                for (int x = band.left(); x <= band.right(); ++x)
                    if (row[x].a == 0)
                        row[x].b = row[x].g = row[x].r = 255;
            }
        },
        false, 0);
}

} // namespace

QString check_minimum_size(tl::api_proxy::ai_model_info const& model, int width, int height, QString const& label)
{
    // The fallback applies to each side on its own: a model with min_width 0 and min_height 512
    // asks for at least 16x512.
    int const min_w = model.min_width > 0 ? model.min_width : 16;
    int const min_h = model.min_height > 0 ? model.min_height : 16;
    if (width >= min_w && height >= min_h)
        return {};
    // arg() fills every occurrence of the lowest-numbered marker still left, so one label serves
    // both %1 and the calls must follow the marker numbers.
    return main_window_texts::tr("%1 size is too small. Minimum size is %2x%3 pixels, but %1 is %4x%5 pixels.")
        .arg(name_or_image(label))
        .arg(min_w)
        .arg(min_h)
        .arg(width)
        .arg(height);
}

QString check_aspect_ratio_limits(tl::api_proxy::ai_model_info const& model, int width, int height,
                                  QString const& label)
{
    // Needs a height above 0. check_size ensures that by testing the minimum first, which is at
    // least one pixel for any model.
    double const ratio = double(width) / double(height);
    bool const min_applies = model.min_aspect && *model.min_aspect > 0;
    bool const max_applies = model.max_aspect && *model.max_aspect > 0;
    // A ratio exactly on a limit passes. With a minimum of 0.5, 512x1024 is accepted, while
    // 500x1024 gives 0.488 and is reported as 0.49:1.
    if (min_applies && ratio < *model.min_aspect)
        return main_window_texts::tr(
                   "%1 aspect ratio is too small. Minimum aspect ratio is %2:1, but %1 aspect ratio is %3:1.")
            .arg(name_or_image(label))
            .arg(double(*model.min_aspect), 0, 'f', 2)
            .arg(ratio, 0, 'f', 2);
    if (max_applies && ratio > *model.max_aspect)
        return main_window_texts::tr(
                   "%1 aspect ratio is too large. Maximum aspect ratio is %2:1, but %1 aspect ratio is %3:1.")
            .arg(name_or_image(label))
            .arg(double(*model.max_aspect), 0, 'f', 2)
            .arg(ratio, 0, 'f', 2);
    return {};
}

size_check check_size(tl::api_proxy::ai_model_info const& model, QSize size, QString const& label,
                      QString const& size_title, QString const& ratio_title)
{
    QString text = check_minimum_size(model, size.width(), size.height(), label);
    if (!text.isEmpty())
        return {size_title, text};
    // Runs only after the minimum size has passed, so the division inside never meets a zero
    // height.
    text = check_aspect_ratio_limits(model, size.width(), size.height(), label);
    if (!text.isEmpty())
        return {ratio_title, text};
    return {};
}

QSize fit_size_to_model(tl::api_proxy::ai_model_info const& model, QSize size)
{
    // Reads from the inside out; each step takes the size the previous one returned, so the
    // nesting is the order of the rules.
    return model.upscale_to_model(model.constrain_to_pixel_count(model.constrain_to_edge_length(size)));
}

QRect request_region(QSize image_size, bool selection, QRect rect, QRectF normalised)
{
    int const w = image_size.width(), h = image_size.height();
    QRect const whole(0, 0, w, h);
    if (!selection)
        return whole;
    // A valid rect wins over the normalised selection. A default-constructed QRect is invalid and
    // so falls through to the fractions.
    if (rect.isValid())
        return rect.intersected(whole);
    // For a 1000x800 image and the selection x 0.25, y 0.5, width 0.5, height 0.25, this gives
    // left 250 and top 400, then right 749 and bottom 599, which is 500x200 pixels.
    int const left = int(normalised.x() * w);
    int const top = int(normalised.y() * h);
    // The -1 makes the corners inclusive. A selection narrower than one pixel truncates to width
    // 0, puts right one before left and so stays empty after the cut.
    QRect const region(QPoint(left, top),
                       QPoint(left + int(normalised.width() * w) - 1, top + int(normalised.height() * h) - 1));
    return region.intersected(whole);
}

QString check_request_region(tl::api_proxy::ai_model_info const& model, QRect region, QString const& label)
{
    if (!region.isEmpty())
        return {};
    // An empty QRect can have negative sides, which the message should not show. At least one side
    // becomes 0 here, below any minimum, so the text is never empty.
    return check_minimum_size(model, std::max(0, region.width()), std::max(0, region.height()), label);
}

std::pair<bool, QString> check_fit_for_edit(tl::api_proxy::ai_model_info const* model, QSize image_size,
                                            bool selection, QRectF normalised)
{
    // With nothing to judge the answer is true, and the second member carries the reason in place
    // of a class label.
    if (!model) {
        qCWarning(log_preparation, "Gen Edit: check_fit_for_edit() - No model selected");
        return {true, QStringLiteral("No model selected")};
    }
    if (image_size.width() <= 0 || image_size.height() <= 0) {
        // Every start without a picture comes here: not a warning.
        qCDebug(log_preparation, "Gen Edit: check_fit_for_edit() - No image loaded (size: %dx%d)",
                  std::max(0, image_size.width()), std::max(0, image_size.height()));
        return {true, QStringLiteral("No image loaded")};
    }
    QSize size = image_size;
    // Rounds to nearest where request_region truncates: half of 1001 pixels is judged here as 501
    // but cut there as 500.
    if (selection)
        size = QSize(qRound(image_size.width() * normalised.width()),
                     qRound(image_size.height() * normalised.height()));
    return model->check_fit(size.width(), size.height());
}

tl::image_unified<tl::image_freeimage> center_crop_to_aspect_ratio(tl::image_unified<tl::image_freeimage> const& image,
                                                                   int ratio_w, int ratio_h)
{
    int const w = image.width(), h = image.height();
    if (ratio_w <= 0 || ratio_h <= 0 || w < 1 || h < 1)
        return image;
    double const current = double(w) / double(h);
    double const target = double(ratio_w) / double(ratio_h);
    // Keeps pictures whose sides were merely rounded to whole pixels: 1365x768 differs from 16:9
    // by about 0.0004 and is not cropped.
    if (std::fabs(current - target) <= 0.001)
        return image;
    QRect area(0, 0, w, h);
    // Too wide: the full height stays and the sides go. 1920x1080 to 1:1 gives nw 1080 and starts
    // at x 420.
    if (current > target) {
        int const nw = int(std::lround(target * h));
        area = QRect((w - nw) / 2, 0, nw, h);
    } else {
        // Too tall: the full width stays. 1080x1920 to 4:3 gives nh 810 and starts at y 555.
        int const nh = int(std::lround(w / target));
        area = QRect(0, (h - nh) / 2, w, nh);
    }
    return image.copy(area.x(), area.y(), area.width(), area.height(), tl::pixel_argb::from_rgba(0, 0, 0));
}

void fixup_image(tl::image_unified<tl::image_freeimage>& image)
{
    // Everything below steps through the buffer four bytes at a time, so other depths keep both
    // their pixels and their profile.
    if (image && image.bytes_per_pixel() != 4) {
        // Loaded images are 32-bit by now; an sRGB label on unconverted pixels would be wrong.
        std::cerr << "fixup_image" << " bytes_per_pixel()==4" << std::endl;
        return;
    }
    if (image) {
        whiten_transparent(image.data_row(0), image.bytes_per_line(), image.width(), image.height());
        // sRGB to sRGB leaves every pixel as it is (checked over all colours).
        bool const already_srgb = tl::is_builtin_srgb_profile(image.icc_profile_data());
        auto const transform = already_srgb ? nullptr : static_cast<cmsHTRANSFORM>(image.get_icc_profile_transform());
        // A null transform means either that none is needed or that none could be had; only the
        // second case is logged.
        if (!already_srgb && !transform) {
            std::cerr << "apply_icc_profile" << " No icc_profile_transform" << std::endl;
        } else if (transform) {
            std::int64_t const stride = image.bytes_per_line();
            std::uint8_t* const first = image.data_row(0);
            tl::threaded_process(
                QRect(0, 0, image.width(), image.height()),
                [transform, first, stride](QRect band) {
                    // Each band starts at its own first pixel, and source and destination are the
                    // same address, so the conversion needs no second buffer.
                    std::uint8_t* p = first + band.top() * stride + band.left() * 4;
                    cmsDoTransformLineStride(transform, p, p, cmsUInt32Number(band.width()),
                                             cmsUInt32Number(band.height()), cmsUInt32Number(stride),
                                             cmsUInt32Number(stride), 0, 0);
                },
                false, 0);
        }
    }
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    image.set_icc_profile(srgb.get());
}

void fixup_image(tl::image_unified<tl::image_crossbreed>& image)
{
    // Other depths have no four-byte pixels to walk and are left alone, here without a message.
    // This overload does no colour conversion.
    if (image.isNull() || image.depth() != 32)
        return;
    whiten_transparent(image.bits(), image.bytesPerLine(), image.width(), image.height());
}

} // namespace vireo
