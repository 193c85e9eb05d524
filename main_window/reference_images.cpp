/*
 * Brings the chosen reference pictures within the model's limits by cropping, checking, scaling
 * and padding them with dark noise, and burns in numbered labels on request. pick_reference_slots
 * chooses the slots, and prepare_reference_images works through the resulting entries in list
 * order. The number it gives each entry is both the one in the label and the one picture_numbers
 * reports for the slot. A valid main image size makes the pictures follow that image's ratio;
 * otherwise the requested aspect may apply. The first failed check ends the run without pictures.
 */
#include "reference_images.h"

#include "request_image_preparation.h"

#include "tl/core/threaded_process.h"
#include "main_window_texts.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace vireo {

namespace {

// The picture widened (or heightened) to the ratio, never shrunk; the
// picture's own size when it is within 0.001 of it.
QSize widened_to_ratio(QSize picture, double ratio)
{
    // The picture's height and the ratio must not be zero. At ratio 1, a picture of 1000x500
    // becomes 1000x1000 by growing in height, and one of 500x1000 becomes 1000x1000 by growing in
    // width.
    double const r = double(picture.width()) / double(picture.height());
    if (std::fabs(r - ratio) <= 0.001)
        return picture;
    if (r > ratio)
        return QSize(picture.width(), int(std::lround(picture.width() / ratio)));
    return QSize(int(std::lround(ratio * picture.height())), picture.height());
}

void scale_to(tl::image_unified<tl::image_freeimage>& picture, QSize size)
{
    // A picture that already has the size is not resampled and keeps its exact pixels.
    if (size != QSize(picture.width(), picture.height()))
        picture = picture.scaled_bilinear(size.width(), size.height());
}

// Grey 16..25, made once per process.
std::array<tl::pixel_argb, 32 * 32> const& noise_tile()
{
    static std::array<tl::pixel_argb, 32 * 32> const tile = [] {
        std::array<tl::pixel_argb, 32 * 32> t;
        // The standard fixes the sequence of minstd_rand, so this seed gives the same tile in
        // every run.
        std::minstd_rand random(20240917u);
        for (auto& p : t) {
            int const v = 16 + int(random() % 10u);
            p = tl::pixel_argb::from_rgba(v, v, v, 255);
        }
        return t;
    }();
    return tile;
}

void draw_label_text(QImage& label, QRect const& area, QFont const& font, QString const& text, QColor const& colour)
{
    QPainter p(&label);
    // Qt 5.15 folds high-quality antialiasing into Antialiasing.
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setFont(font);
    p.setPen(colour);
    // TextDontClip lets strokes that reach past the measured area run into the label's margin
    // instead of being cut.
    p.drawText(area, Qt::AlignLeft | Qt::TextDontClip, text);
}

// Clamping before the conversion keeps values outside 0 to 255 from wrapping round. Halves are
// rounded up, so 177.5 gives 178.
std::uint8_t clamp_byte(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

bool is_uncropped(QRectF const& crop)
{
    // qFuzzyCompare is relative and does not work against 0, so the offsets are compared exactly,
    // while the sides may differ from 1 by a rounding error.
    return crop.x() == 0 && crop.y() == 0 && qFuzzyCompare(crop.width(), 1.0) && qFuzzyCompare(crop.height(), 1.0);
}

QMap<int, int> ReferenceImagesResult::picture_numbers() const
{
    QMap<int, int> numbers;
    // If two entries share a slot number, the later one's picture number stays. After a failure
    // images is empty and so is the map.
    for (ReferenceImageEntry const& e : images)
        numbers.insert(e.slot_number, e.picture_number);
    return numbers;
}

QList<int> pick_reference_slots(QVector<reference_slot_brief> const& slot_list,
                                QVector<QPair<bool, bool>> const& slot_states,
                                QMap<QString, tl::SnippetPictureVariant> const* picture_states)
{
    QList<int> picked;
    for (int i = 0; i < slot_list.size(); ++i) {
        // A slot is dropped when the first flag of its state is set, and also when slot_states is
        // too short to hold a state for it.
        if (!slot_list[i].has_picture || i >= slot_states.size() || slot_states[i].first)
            continue;
        // A null map means no filtering by picture. A name the map does not hold keeps its slot;
        // only an entry marked inactive drops it.
        if (picture_states) {
            auto const it = picture_states->constFind(slot_list[i].name);
            if (it != picture_states->constEnd() && !it->active)
                continue;
        }
        picked << i;
    }
    return picked;
}

ReferenceImagesResult prepare_reference_images(QList<ReferenceImageEntry> entries,
                                               tl::api_proxy::ai_model_info const& model, bool labels,
                                               QSize main_size, QPair<int, int> aspect, bool expand_to_aspect)
{
    ReferenceImagesResult result;
    // Pictures finished before the failure are discarded too, so a caller gets either the whole
    // set or none.
    auto failed = [&result](size_check const& check) {
        result.ok = false;
        result.error_title = check.title;
        result.error_text = check.text;
        result.images.clear();
        result.padded = false;
        return result;
    };

    // A main image size with both sides at least 1 selects the edit path for the whole list.
    bool const edit = main_size.width() >= 1 && main_size.height() >= 1;
    if (edit) {
        size_check const check =
            check_size(model, main_size, main_window_texts::tr("Main image"), main_window_texts::tr("Image Size Error"),
                       main_window_texts::tr("Aspect Ratio Error"));
        if (!check.ok())
            return failed(check);
        // From here on main_size is the fitted size, and its ratio shapes the canvases below.
        main_size = fit_size_to_model(model, main_size);
    }
    QString const size_title = main_window_texts::tr("Reference Image Size Error");
    QString const ratio_title = main_window_texts::tr("Reference Image Aspect Ratio Error");

    int number = 0;
    for (ReferenceImageEntry& entry : entries) {
        // Numbers follow the list and not the slots: entries of slots 2 and 5 become pictures 1
        // and 2.
        entry.picture_number = ++number;
        QString const label = main_window_texts::tr("Reference image %1").arg(number);
        auto& picture = entry.image;

        if (!is_uncropped(entry.crop)) {
            int const w = picture.width(), h = picture.height();
            // The crop is given in fractions of the picture: x 0.25, y 0, width 0.5 and height 1
            // of an 800x600 picture select 400x600 pixels starting at x 200.
            QRect const area(qRound(entry.crop.x() * w), qRound(entry.crop.y() * h), qRound(entry.crop.width() * w),
                             qRound(entry.crop.height() * h));
            // The region copy reads a size below 1 as the whole picture;
            // such a crop is reported by the size check instead.
            if (area.width() < 1 || area.height() < 1)
                return failed(check_size(model, QSize(std::max(0, area.width()), std::max(0, area.height())),
                                         label, size_title, ratio_title));
            picture = picture.copy(area.x(), area.y(), area.width(), area.height(), tl::pixel_argb::from_rgba(0, 0, 0));
        }
        QSize const size(picture.width(), picture.height());
        size_check check = check_size(model, size, label, size_title, ratio_title);
        if (!check.ok())
            return failed(check);

        double const r = double(size.width()) / double(size.height());
        if (edit) {
            // For a main image of 1600x900, a 1000x1000 picture gets a canvas of 1778x1000. The
            // canvas is checked as well, because the added width or height can break a limit that
            // the picture alone meets.
            QSize canvas = widened_to_ratio(size, double(main_size.width()) / double(main_size.height()));
            check = check_size(model, canvas, label, size_title, ratio_title);
            if (!check.ok())
                return failed(check);
            canvas = model.constrain_to_pixel_count(model.constrain_to_edge_length(canvas));
            // The largest size of the picture's own ratio inside the canvas. If the canvas were
            // reduced to 889x500, the square picture would fit as 500x500. Cutting off the
            // fraction keeps the size within the canvas, so the padding below only ever adds
            // pixels.
            QSize const fit = r > double(canvas.width()) / double(canvas.height())
                ? QSize(canvas.width(), int(canvas.width() / r))
                : QSize(int(r * canvas.height()), canvas.height());
            // Pictures are only reduced here; one smaller than the fit keeps its size and gets
            // more padding.
            if (size.width() > fit.width() || size.height() > fit.height())
                scale_to(picture, fit);
            // Drawn before the padding, so the label lies in the picture's own corner and not on
            // the noise. The upscaling at the end enlarges it together with the picture.
            if (labels)
                add_reference_text(picture, number, 20);
            if (canvas != QSize(picture.width(), picture.height())) {
                picture = expand_centered_image(picture, canvas.width(), canvas.height());
                result.padded = true;
            }
            scale_to(picture, model.upscale_to_model(QSize(picture.width(), picture.height())));
        } else {
            if (expand_to_aspect && aspect.first > 0 && aspect.second > 0) {
                QSize const canvas = widened_to_ratio(size, double(aspect.first) / double(aspect.second));
                // A picture within 0.001 of the aspect comes back with its own size and is left
                // unpadded.
                if (canvas != size) {
                    picture = expand_centered_image(picture, canvas.width(), canvas.height());
                    result.padded = true;
                }
            }
            scale_to(picture, fit_size_to_model(model, QSize(picture.width(), picture.height())));
            // On this path the label comes last, after padding and scaling, so it sits in the
            // corner of the whole canvas at its drawn size.
            if (labels)
                add_reference_text(picture, number, 20);
        }
        // entries was passed by value, so moving the picture out of it changes only the local
        // list.
        result.images << std::move(entry);
    }
    return result;
}

void add_reference_text(tl::image_unified<tl::image_freeimage>& image, int number, int point_size)
{
    // The blending below reads and writes 4-byte pixels, so pictures of another depth stay
    // unlabelled, without an error.
    if (image.width() < 1 || image.height() < 1 || image.bytes_per_pixel() != 4)
        return;
    QString const text = QStringLiteral("Image %1").arg(number);
    // A painter needs a device to measure on; one pixel is enough, since nothing is drawn.
    QImage probe(1, 1, QImage::Format_ARGB32);
    QFont font;
    QRect bounds;
    {
        QPainter p(&probe);
        font = p.font();
        font.setPointSize(point_size);
        p.setFont(font);
        bounds = p.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, text);
    }
    // The 20 extra pixels are a margin of 10 on each side, which gives the blurred outline room.
    // Text of 90x30 needs a picture of at least 110x50; a smaller one is left as it is.
    int const lw = bounds.width() + 20, lh = bounds.height() + 20;
    if (lw > image.width() || lh > image.height())
        return;

    QImage blank(lw, lh, QImage::Format_ARGB32);
    blank.fill(0u);
    tl::image_unified<tl::image_crossbreed> label(blank);
    QRect const area(10, 10, bounds.width(), bounds.height());
    draw_label_text(label, area, font, text, QColor(0, 0, 0, 255));
    label.blur_box(3, true, true, 1);
    // Taken here: the bands must not detach the picture from several threads.
    uchar* const label_bits = label.bits();
    std::int64_t const label_stride = label.bytesPerLine();
    // Blurring leaves a faint shade around the black text. Multiplying its alpha by 32 makes that
    // a firm outline: 2 becomes 64, and 8 or more becomes 255. The white text drawn next then
    // stands out on light pictures too.
    tl::threaded_process(
        QRect(0, 0, lw, lh),
        [label_bits, label_stride](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<tl::pixel_argb*>(label_bits + y * label_stride);
                for (int x = band.left(); x <= band.right(); ++x)
                    row[x].a = std::uint8_t(std::min(32 * int(row[x].a), 255));
            }
        },
        false, 0);
    draw_label_text(label, area, font, text, QColor(255, 255, 255, 255));

    uchar const* const drawn = label.constBits();
    // The label's origin is the picture's upper-left corner. The size test above ensures that
    // every label row and column exists in the picture.
    tl::threaded_process(
        QRect(0, 0, lw, lh),
        [drawn, label_stride, &image](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto const* src = reinterpret_cast<tl::pixel_argb const*>(drawn + y * label_stride);
                auto* dst = reinterpret_cast<tl::pixel_argb*>(image.data_row(y));
                for (int x = band.left(); x <= band.right(); ++x) {
                    tl::pixel_argb const l = src[x];
                    tl::pixel_argb& d = dst[x];
                    double const a = l.a / 255.0, A = d.a / 255.0;
                    double blend[4];
                    // Nearly opaque and nearly transparent label pixels are taken directly from
                    // one side. The second case also keeps a + m away from zero when both pixels
                    // are transparent, which the division for k relies on.
                    if (a > 0.999) {
                        blend[0] = l.b, blend[1] = l.g, blend[2] = l.r, blend[3] = l.a;
                    } else if (a < 0.001) {
                        blend[0] = d.b, blend[1] = d.g, blend[2] = d.r, blend[3] = d.a;
                    } else {
                        // The label is laid over the picture with straight alpha: m is the weight
                        // left to the picture, and k scales the colours back by the combined
                        // alpha. With a = 0.2 on an opaque pixel, m is 0.8, so 255 over 100 gives
                        // about 131.
                        double const m = (1 - a) * A, k = 1 / (a + m);
                        blend[0] = int((l.b * a + d.b * m) * k);
                        blend[1] = int((l.g * a + d.g * m) * k);
                        blend[2] = int((l.r * a + d.r * m) * k);
                        blend[3] = int((a + m) * 255);
                    }
                    // Half of the blend and half of the old pixel let the picture show through the
                    // label: solid white over 100 gives 127.5 + 50 = 177.5, stored as 178.
                    d.b = clamp_byte(0.5 * blend[0] + 0.5 * d.b);
                    d.g = clamp_byte(0.5 * blend[1] + 0.5 * d.g);
                    d.r = clamp_byte(0.5 * blend[2] + 0.5 * d.r);
                    d.a = clamp_byte(0.5 * blend[3] + 0.5 * d.a);
                }
            }
        },
        false, 0);
}

tl::image_unified<tl::image_freeimage> expand_centered_image(tl::image_unified<tl::image_freeimage> const& image,
                                                             int width, int height)
{
    // A requested side shorter than the picture's is raised to it, so the picture is never
    // cropped.
    int const w = std::max(image.width(), width), h = std::max(image.height(), height);
    tl::image_unified<tl::image_freeimage> out(w, h, false);
    if (!out)
        return out;
    out.copy_attributes_from(&image);
    auto const& tile = noise_tile();
    // The noise fills the whole canvas first and the picture is copied over it. The tile repeats
    // every 32 pixels, so x 33, y 1 reads entry 1 * 32 + 1 = 33.
    tl::threaded_process(
        QRect(0, 0, w, h),
        [&out, &tile](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<tl::pixel_argb*>(out.data_row(y));
                for (int x = band.left(); x <= band.right(); ++x)
                    row[x] = tile[(y % 32) * 32 + x % 32];
            }
        },
        false, 0);
    if (image && image.bytes_per_pixel() == 4) {
        // An odd remainder goes to the bottom or right: a height of 101 around 100 rows gives top
        // 0. The rows are copied with their alpha and not blended, so transparent parts of the
        // picture stay transparent.
        int const top = (h - image.height()) / 2, left = (w - image.width()) / 2;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.data_row(top + y) + std::size_t(left) * 4, image.data_row(y),
                        std::size_t(image.width()) * 4);
    }
    return out;
}

} // namespace vireo
