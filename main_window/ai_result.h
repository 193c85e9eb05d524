#pragma once

// The pieces of writing an AI result into the project folder: its name, its
// metadata, the never-replacing file write, the Replace blend and the True
// Size crop. No widgets; the result step calls these on the GUI thread.

#include "tl/image/exif_tag_map.h"
#include "tl/image/image_unified.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

namespace vireo {

using result_image = tl::image_unified<tl::image_freeimage>;

// "<stem><suffix>[ [label]]": a Create is named after its prompt, an edit
// after its source file with earlier timestamps and variant markers removed
// (the current file's name when the request carried none).
QString result_base_name(bool create, QString const& prompt, QString const& source_base_name,
                         QString const& current_file_path, QString const& label, int variant_index, int variant_count,
                         QString const& timestamp_suffix);

// {"prompt", "model"}, each only when its setting is on and it is known.
QJsonObject result_metadata(QString const& prompt, QString const& model_name, bool save_prompt, bool save_model);
// {"XMP-dc:Description": compact JSON}; empty for an empty object.
tl::exif_tag_map result_tags(QJsonObject const& metadata);

// Where results go whose project folder is gone: "Recovered AI results" in
// the user's pictures folder.
QString recovery_folder();

// Writes bytes unchanged to a new short temporary file in the folder, then
// moves it under the first free name of base and ext with a move that never
// replaces an existing file. tag_step, when given, runs on the complete
// temporary file and may refuse it ("metadata" in error then). The path
// written, or empty with error set.
QString write_new_file(QString const& folder, QString const& base, QString const& ext, QByteArray const& bytes,
                       std::function<bool(QString const& temp_path)> const& tag_step, QString* error);

// Encodes the image (format from ext, with its tags through ExifTool) to a
// temporary file and moves it in as write_new_file does. metadata_failed
// tells when the file was written without its tags.
QString save_new_image(result_image const& image, QString const& folder, QString const& base, QString const& ext,
                       int quality, QString* error, bool* metadata_failed = nullptr);

// Blends source into destination at position: the area is replaced but for a
// linear 6-pixel feather inside its edges, none where the area touches the
// destination's border; pixels outside the area stay.
void image_replace_area_blend(result_image& destination, result_image const& source, QPoint position, QRect area);

// An unchanged copy at width x height, else the image scaled bilinearly.
result_image resized_exactly(result_image const& image, int width, int height);

// The True Size result: centre-cropped to the area's truncated ratio and
// scaled to exactly that many pixels.
result_image true_size_result(result_image const& image, QRectF area);

} // namespace vireo
