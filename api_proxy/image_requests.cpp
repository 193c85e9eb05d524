// Image generation and editing requests.
#include "api_proxy.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/net/network_request.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTimer>

#include <cstdint>

#include "tl/files/freeimage_codec.h"

namespace tl::api_proxy {

namespace {

// The size of the image in a file, decoded as the loader does (camera RAW
// files as their embedded preview); 0 x 0 when it cannot be decoded.
QSize image_file_size(QString const& path)
{
    int load_error = 0;
    FIBITMAP* bitmap = freeimage_decode_file(path, true, load_error);
    if (!bitmap)
        return QSize(0, 0); // QSize() would read "-1x-1"
    // The size is copied out before the bitmap is released, as the bitmap cannot be asked
    // afterwards.
    QSize const size(int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)));
    tl::freeimage_unload(bitmap);
    return size;
}

} // namespace

namespace {

// Wraps raw images as alternative 0 of picture, so that both kinds of callers share one request
// path. The order is kept, because the "Reference Image 1", "Reference Image 2" labels count by
// position.
QList<api_proxy::picture> as_pictures(QList<api_proxy::image> const& images)
{
    QList<api_proxy::picture> pictures;
    pictures.reserve(images.size());
    for (api_proxy::image const& img : images)
        pictures.append(api_proxy::picture(std::in_place_index<0>, img));
    return pictures;
}

} // namespace

// Generating passes a ratio and no base image; the edit methods do the reverse. That difference
// alone decides whether the request body carries "aspect_ratio" or "base_image".
QPointer<handle> api_proxy::generate_image(QString model_id, QString prompt, aspect_ratio ratio,
                                           QList<image> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, ratio, std::nullopt, as_pictures(reference_images));
}

// The index picks the base_image alternative: 0 is a raw image still to be encoded, 1 a file path,
// 2 an already encoded picture. start_image_gen_or_edit branches on the same numbers, so they must
// change together.
QPointer<handle> api_proxy::edit_image(QString model_id, QString prompt, image input_image,
                                       QList<image> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, std::nullopt,
                                     base_image(std::in_place_index<0>, std::move(input_image)),
                                     as_pictures(reference_images));
}

// With a path the file's own bytes are uploaded, without a new JPEG encoding.
QPointer<handle> api_proxy::edit_image(QString model_id, QString prompt, QString input_image_path,
                                       QList<image> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, std::nullopt,
                                     base_image(std::in_place_index<1>, std::move(input_image_path)),
                                     as_pictures(reference_images));
}

QPointer<handle> api_proxy::generate_image_prepared(QString model_id, QString prompt, aspect_ratio ratio,
                                                    QList<picture> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, ratio, std::nullopt, reference_images);
}

// The prepared variants take pictures that may already hold their JPEG bytes, so the request has
// only to check their size and turn them into Base64.
QPointer<handle> api_proxy::edit_image_prepared(QString model_id, QString prompt, encoded_picture input_image,
                                                QList<picture> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, std::nullopt,
                                     base_image(std::in_place_index<2>, std::move(input_image)), reference_images);
}

QPointer<handle> api_proxy::edit_image_prepared(QString model_id, QString prompt, QString input_image_path,
                                                QList<picture> reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, std::nullopt,
                                     base_image(std::in_place_index<1>, std::move(input_image_path)),
                                     reference_images);
}

// Sends each alternative to its own overload. main_image is dropped for an encoded picture,
// because its JPEG quality was settled when it was encoded.
std::optional<QString> api_proxy::picture_text(handle* h, picture const& pic, ai_model_info const& record,
                                               QString const& label, bool main_image) const
{
    if (pic.index() == 0)
        return picture_text(h, std::get<0>(pic), record, label, main_image);
    return picture_text(h, std::get<1>(pic), record, label);
}

// The limits are tested before encoding, so a refused picture costs no JPEG work. In both
// overloads an empty result means that the handle has already been marked, and the caller just
// returns.
std::optional<QString> api_proxy::picture_text(handle* h, image const& img, ai_model_info const& record,
                                               QString const& label, bool main_image) const
{
    if (!check_image_constraints(h, img, record, label))
        return std::nullopt;
    return encode_image_base64(h, img, label, main_image);
}

std::optional<QString> api_proxy::picture_text(handle* h, encoded_picture const& encoded, ai_model_info const& record,
                                               QString const& label) const
{
    // The size tested is the one stored beside the JPEG; the bytes themselves are not opened to
    // confirm it.
    if (!check_size_constraints(h, encoded.size, record, label))
        return std::nullopt;
    // encode_jpeg reports failure as an empty array, so empty bytes here are treated as a failed
    // encoding.
    if (encoded.jpeg.isEmpty()) {
        h->mark_error(ApiError::encoding_failed,
                      label + ": " + get_api_error_description(ApiError::encoding_failed, QString(), true));
        return std::nullopt;
    }
    save_debug_data(h, encoded.jpeg, label, "jpg");
    return QString::fromLatin1(encoded.jpeg.toBase64());
}

// Returns the handle at once and leaves checking, encoding and sending to a later turn of the
// event loop. Errors found there reach the caller through the handle; only an unknown model is
// reported by a null return.
QPointer<handle> api_proxy::request_image_gen_or_edit(QString const& model_id, QString const& prompt,
                                                      std::optional<aspect_ratio> ratio, std::optional<base_image> base,
                                                      QList<picture> const& references)
{
    if (!models.contains(model_id)) {
        qCCritical(thirdparty_log, "request_image_gen_or_edit called with unknown model_id='%s'.",
                   qUtf8Printable(model_id));
        return nullptr;
    }
    auto* h = new handle(this);
    save_debug_data(h, prompt.toUtf8(), "prompt", "txt");
    // The lambda may be copied on its way into the timer. Through the shared pointer such copies
    // hold one base image between them instead of duplicating it.
    auto shared_base = std::make_shared<std::optional<base_image>>(std::move(base));
    // The caller may delete the handle before the start runs.
    QPointer<handle> guarded(h);
    // The zero timer fires only after control is back in the event loop, which gives the caller
    // time to connect to finished. The reference parameters are captured by value, as the
    // originals may be gone by then, and with this as context the lambda does not run once the
    // service is destroyed.
    QTimer::singleShot(0, this, [=] {
        if (guarded)
            start_image_gen_or_edit(guarded, model_id, prompt, ratio, *shared_base, references);
    });
    return h;
}

// Builds the request body, with the cheap checks ahead of file access and encoding. Any failure
// marks the handle and returns before send_proxy_request, so nothing is sent for a request that is
// only partly valid.
void api_proxy::start_image_gen_or_edit(handle* h, QString const& model_id, QString const& prompt,
                                        std::optional<aspect_ratio> ratio, std::optional<base_image> const& base,
                                        QList<picture> const& references)
{
    if (!is_initialised)
        return mark_error_with_default_description(h, ApiError::not_initialised);
    ai_model_info const record = model_record(model_id);
    if (record.type != ai_model_type::image)
        return mark_error_with_default_description(h, ApiError::wrong_model_type);
    if (prompt.isEmpty())
        return mark_error_with_default_description(h, ApiError::empty_prompt);

    QMap<QString, QVariant> body;
    body.insert("prompt", prompt);
    if (ratio) {
        // The ratio must be listed exactly in the model's record; no nearest match is looked for.
        // A refused pair of 16 and 9 is shown as "16:9" in the message.
        if (!record.aspect_ratios.contains(*ratio)) {
            QString const text = QStringLiteral("%1:%2").arg(ratio->first).arg(ratio->second);
            return h->mark_error(ApiError::aspect_ratio_not_supported,
                                 get_api_error_description(ApiError::aspect_ratio_not_supported, QString(), true).arg(text));
        }
        body.insert("aspect_ratio", QVariantMap{{"w", ratio->first}, {"h", ratio->second}});
    }

    if (base) {
        QString const label = tr("Main Image");
        QString encoded;
        if (base->index() == 0 || base->index() == 2) {
            // Only the raw image is encoded here, and true selects the finer main-image JPEG
            // settings.
            std::optional<QString> text = base->index() == 0
                                              ? picture_text(h, std::get<0>(*base), record, label, true)
                                              : picture_text(h, std::get<2>(*base), record, label);
            if (!text)
                return;
            encoded = *text;
        } else if (base->index() == 1) {
            QString const& path = std::get<1>(*base);
            // A file that cannot be decoded has the size 0 x 0. With a minimum side of 14 it fails
            // here as too small, before the file is opened for upload.
            if (!check_size_constraints(h, image_file_size(path), record, label))
                return;
            QFile file(path);
            QByteArray const name = QFile::encodeName(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(thirdparty_log, "Failed to open %s for reading: %s (%d)", name.constData(),
                          qUtf8Printable(file.errorString()), int(file.error()));
                return mark_error_with_default_description(h, ApiError::file_error);
            }
            if (file.size() <= 0) {
                qCWarning(thirdparty_log, "Can't read image from %s: File is empty.", name.constData());
                return mark_error_with_default_description(h, ApiError::file_error);
            }
            QByteArray const bytes = file.readAll();
            // The size was above zero a moment ago, so no bytes now means that reading failed.
            if (bytes.isEmpty()) {
                qCWarning(thirdparty_log, "Failed to read data from %s: %s (%d)", name.constData(),
                          qUtf8Printable(file.errorString()), int(file.error()));
                return mark_error_with_default_description(h, ApiError::file_error);
            }
            // The bytes go out in the file's own format; the decoding above served only to learn
            // the size.
            encoded = QString::fromLatin1(bytes.toBase64());
            QFileInfo const info(path);
            save_debug_data(h, bytes, label + "_from_disk_" + info.completeBaseName(), info.suffix());
        } else {
            qCCritical(thirdparty_log, "Unhandled variant index: %zu", base->index());
            return mark_error_with_default_description(h, ApiError::type_not_implemented);
        }
        body.insert("base_image", encoded);
    }

    // Without a base image its place is free for one more reference. A record with
    // max_reference_images 1 thus allows two references when generating and one when editing.
    int const allowed = record.max_reference_images + (base ? 0 : 1);
    if (references.size() > allowed)
        return h->mark_error(ApiError::too_many_reference_images,
                             get_api_error_description(ApiError::too_many_reference_images, QString(), true)
                                 .arg(record.max_reference_images)
                                 .arg(references.size()));
    QStringList encoded_references;
    // Labels count from 1 for the user. The first reference that fails ends the whole request, so
    // the list sent is either complete or not sent at all.
    for (int i = 0; i < references.size(); ++i) {
        QString const label = tr("Reference Image %1").arg(i + 1);
        std::optional<QString> text = picture_text(h, references[i], record, label, false);
        if (!text)
            return;
        encoded_references.append(*text);
    }
    // The key is left out rather than sent as an empty list.
    if (!encoded_references.isEmpty())
        body.insert("reference_images", encoded_references);

    send_proxy_request(h, model_id, body, &api_proxy::handle_gen_or_edit_response);
}

bool api_proxy::check_image_constraints(handle* h, image const& img, ai_model_info const& record,
                                        QString const& label) const
{
    return check_size_constraints(h, QSize(img.width(), img.height()), record, label);
}

// Marks the handle for the first limit broken and returns false: too small, then too long a side,
// then too many pixels. The limits themselves are allowed values, so a side of exactly min_width
// passes. For 3000 x 2000 and max_pixels 4000000 both side tests pass with a max_dimension of
// 6000, but 6000000 pixels are too many, and the text reads 6.00 against 4.00 megapixels.
bool api_proxy::check_size_constraints(handle* h, QSize size, ai_model_info const& record, QString const& label) const
{
    int const w = size.width(), h_px = size.height();
    std::int64_t const pixels = std::int64_t(w) * h_px; // no int overflow for huge sizes
    auto const fail = [&](ApiError code, QString const& text) {
        h->mark_error(code, label + ": " + text);
        return false;
    };
    // One side below its minimum is enough. The four-value arg() fills all placeholders in a
    // single pass.
    if (w < record.min_width || h_px < record.min_height)
        return fail(ApiError::image_too_small,
                    get_api_error_description(ApiError::image_too_small, QString(), true)
                        .arg(QString::number(w), QString::number(h_px), QString::number(record.min_width),
                             QString::number(record.min_height)));
    // Both sides share one limit, so it fills the placeholders for width and height alike.
    if (w > record.max_dimension || h_px > record.max_dimension)
        return fail(ApiError::image_too_big,
                    get_api_error_description(ApiError::image_too_big, QString(), true)
                        .arg(QString::number(w), QString::number(h_px), QString::number(record.max_dimension),
                             QString::number(record.max_dimension)));
    if (pixels > record.max_pixels)
        return fail(ApiError::too_many_pixels,
                    get_api_error_description(ApiError::too_many_pixels, QString(), true)
                        .arg(QString::number(double(pixels) / 1000000.0, 'f', 2),
                             QString::number(double(record.max_pixels) / 1000000.0, 'f', 2)));
    return true;
}

void api_proxy::handle_gen_or_edit_response(handle* h, network_request::Reply* reply, QNetworkReply* raw)
{
    bool resent = false;
    auto const result = check_reply(h, reply, raw, proxy_reply_fields("images"), thirdparty_log(), resent);
    // When check_reply has sent the request again, the handle is still waiting for an answer and
    // must not be finished here.
    if (resent)
        return;
    if (result)
        take_image_reply(h, result->object);
    // Reached with and without a usable result, and also after take_image_reply has marked an
    // error, so each reply that was not resent ends here.
    finish_reply(h, reply, false);
}

void api_proxy::take_image_reply(handle* h, QJsonObject const& object)
{
    // The tokens are taken before the images are looked at, so they are also read from a reply
    // that brings no image.
    take_reply_tokens(h, object);
    // Qt's toObject() and toArray() give empty values for a missing key or a wrong type, so a
    // malformed reply ends in the empty branch below instead of needing its own checks.
    QJsonArray const images = object.value("data").toObject().value("images").toArray();
    if (images.isEmpty()) {
        mark_error_with_default_description(h, ApiError::no_image_returned);
        return;
    }
    // Only the first image is used. An entry that is not a string becomes empty text, which
    // decode_image_base64 refuses as a decoding failure.
    QByteArray const text = images.first().toString().toUtf8();
    h->result_image = decode_image_base64(h, text, tr("Output Image"));
    // The file bytes are stored only while no error is set, so they do not appear beside a picture
    // that failed to decode. fromBase64 skips line breaks in its default mode, so the text needs
    // no cleaning here.
    if (h->error == ApiError::no_error)
        h->result_bytes = QByteArray::fromBase64(text);
}

} // namespace tl::api_proxy
