/*
 * Turns a finished AI picture into a file and prepares its pixels. The naming and tag functions
 * supply what the two writers need, and both writers hand a callback to
 * tl::write_new_file_under_free_name, which picks the final name. write_new_file stores bytes that
 * are already encoded, while save_new_image encodes the picture itself. The blend and the sizing
 * functions work on pixels in memory and touch no file.
 */
#include "ai_result.h"

#include "generated_file_names.h"
#include "request_image_preparation.h"

#include "tl/core/threaded_process.h"
#include "tl/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace vireo {

QString result_base_name(bool create, QString const& prompt, QString const& source_base_name,
                         QString const& current_file_path, QString const& label, int variant_index, int variant_count,
                         QString const& timestamp_suffix)
{
    QString stem = prompt;
    if (!create) {
        // completeBaseName() cuts only the last suffix: "a.b.jpg" gives "a.b".
        stem = source_base_name.isEmpty() ? QFileInfo(current_file_path).completeBaseName() : source_base_name;
        stem = tl::stripGeneratedImageTimestampAndVariantSuffix(stem);
    }
    return tl::buildGeneratedImageBasename(stem, timestamp_suffix, label, variant_index, variant_count);
}

QJsonObject result_metadata(QString const& prompt, QString const& model_name, bool save_prompt, bool save_model)
{
    QJsonObject o;
    if (save_prompt && !prompt.isEmpty())
        o.insert(QStringLiteral("prompt"), prompt);
    if (save_model && !model_name.isEmpty())
        o.insert(QStringLiteral("model"), model_name);
    return o;
}

// Both values travel as one JSON text in a single tag, so reading them back means parsing that
// description.
tl::exif_tag_map result_tags(QJsonObject const& metadata)
{
    tl::exif_tag_map tags;
    if (!metadata.isEmpty())
        tags.insert(QStringLiteral("XMP-dc:Description"),
                    QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)));
    return tags;
}

// Only builds the path; the folder is not created here.
QString recovery_folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Recovered AI results"));
}

QString write_new_file(QString const& folder, QString const& base, QString const& ext, QByteArray const& bytes,
                       std::function<bool(QString const& temp_path)> const& tag_step, QString* error)
{
    // Set inside the callback and read after it, to tell a refused tag step from a failed write.
    bool tags_refused = false;
    QString const path = tl::write_new_file_under_free_name(
        folder, base, ext,
        [&](tl::new_file& temp) {
            if (!temp.write(bytes))
                return false;
            // The tag step writes by name: only into the file created.
            tags_refused = tag_step && !(temp.still_ours() && tag_step(temp.path()));
            // Returning false gives the file up. Without a tag_step the flag stays false and the
            // written bytes are accepted as they are.
            return !tags_refused;
        },
        error);
    // Callers can compare the error with the bare word "metadata"; other failures get the intended
    // path put in front of the text already in error.
    if (path.isEmpty() && error)
        *error = tags_refused ? QStringLiteral("metadata") : QDir(folder).filePath(base + QLatin1Char('.') + ext) +
                                                                 QStringLiteral(": ") + *error;
    return path;
}

QString save_new_image(result_image const& image, QString const& folder, QString const& base, QString const& ext,
                       int quality, QString* error, bool* metadata_failed)
{
    // Cleared first, so the caller reads no old value if the callback is never reached.
    if (metadata_failed)
        *metadata_failed = false;
    QString const path = tl::write_new_file_under_free_name(
        folder, base, ext,
        [&](tl::new_file& temp) {
            return image.save(temp.path(), ext, quality, tl::save_libraries::freeimage,
                tl::image_save_options::with_tags(),
                              metadata_failed);
        },
        error);
    if (path.isEmpty() && error)
        *error = QDir(folder).filePath(base + QLatin1Char('.') + ext) + QStringLiteral(": ") + *error;
    return path;
}

void image_replace_area_blend(result_image& destination, result_image const& source, QPoint position, QRect area)
{
    // The loop below copies four bytes per pixel, so other formats leave the destination
    // unchanged.
    if (!destination || !source || destination.bytes_per_pixel() != 4 || source.bytes_per_pixel() != 4)
        return;
    // A negative position is moved to 0 before the area is translated, so the area and the pixels
    // use the same offset.
    position.setX(std::max(0, position.x()));
    position.setY(std::max(0, position.y()));
    int const dw = destination.width(), dh = destination.height();
    bool const on_left = area.left() < 1;
    bool const on_top = area.top() < 1;
    // QRect::right() is the last column inside, so in a destination 100 wide an area ending at
    // column 99 touches the border.
    bool const on_right = area.right() >= dw - 1;
    bool const on_bottom = area.bottom() >= dh - 1;
    // The area in source coordinates, cut to the source, because the feather distances are
    // measured from source pixels.
    QRect const local = area.translated(-position).intersected(QRect(0, 0, source.width(), source.height()));
    tl::image_access<tl::pixel_argb> const dst = destination.to_image_access_argb32();
    tl::image_access<tl::pixel_argb> const src = source.to_image_access_argb32();
    constexpr float feather = 6.f;
    tl::threaded_process(
        QRect(0, 0, source.width(), source.height()),
        [&](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                int const ty = y + position.y();
                if (ty < 0 || ty >= dh)
                    continue;
                // An edge on the border counts as a full feather away and so never lowers the
                // weight.
                float const top = on_top ? feather : float(y - local.top());
                float const bottom = on_bottom ? feather : float(local.bottom() - y);
                for (int x = band.left(); x <= band.right(); ++x) {
                    int const tx = x + position.x();
                    if (tx < 0 || tx >= dw)
                        continue;
                    float const left = on_left ? feather : float(x - local.left());
                    float const right = on_right ? feather : float(local.right() - x);
                    // The nearest edge decides. On the edge itself the weight is 0, 3 pixels in it
                    // is 0.5 and from 6 pixels on it is 1; outside the area the distance is
                    // negative and clamps to 0. At 0.5 a source value of 200 over 100 gives 150.
                    float const weight = std::clamp(std::min({top, bottom, left, right}) / feather, 0.f, 1.f);
                    auto const* s = reinterpret_cast<std::uint8_t const*>(&src.at(x, y));
                    auto* d = reinterpret_cast<std::uint8_t*>(&dst.at(tx, ty));
                    for (int c = 0; c < 4; ++c)
                        d[c] = std::uint8_t(std::clamp(
                            int(std::lround(weight * float(s[c]) + (1.f - weight) * float(d[c]))), 0, 255));
                }
            }
        },
        false, 0);
}

result_image resized_exactly(result_image const& image, int width, int height)
{
    // Avoids resampling a picture that already has the right size.
    if (image.width() == width && image.height() == height)
        return image;
    return image.scaled_bilinear(width, height);
}

result_image true_size_result(result_image const& image, QRectF area)
{
    int const w = int(std::trunc(area.width()));
    int const h = int(std::trunc(area.height()));
    // An area of 640.9 x 480.2 becomes 640 x 480. One that truncates to 0 on either side leaves
    // the picture as it is.
    if (w < 1 || h < 1)
        return image;
    // Cropping to the ratio first keeps the scaling from stretching the picture.
    return resized_exactly(center_crop_to_aspect_ratio(image, w, h), w, h);
}

} // namespace vireo
