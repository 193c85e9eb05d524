#include "tl/files/freeimage_load.h"

#include "tl/decoder/decoded_bitmap.h"
#include "tl/files/freeimage_codec.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace tl {

namespace {

constexpr char const* decoded_width_key = "PreviewDecodedWidth";
constexpr char const* decoded_height_key = "PreviewDecodedHeight";

void set_comment(FIBITMAP* dib, char const* key, unsigned value)
{
    QByteArray const text = QByteArray::number(value);
    FITAG* tag = FreeImage_CreateTag();
    if (!tag)
        return;
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagLength(tag, DWORD(text.size() + 1));
    FreeImage_SetTagCount(tag, DWORD(text.size() + 1));
    FreeImage_SetTagValue(tag, text.constData());
    FreeImage_SetMetadata(FIMD_COMMENTS, dib, key, tag);
    FreeImage_DeleteTag(tag);
}

// A picture decoded whole for a preview is reduced to about twice the
// preview's size before its pixels are made 32-bit: the conversion of a
// 12-MP picture writes 48 MB, most of a PNG or WebP preview's time.
FIBITMAP* reduced_for_preview(FIBITMAP* dib, int preview_size)
{
    unsigned const width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    unsigned const bound = 2 * unsigned(preview_size);
    unsigned const bpp = FreeImage_GetBPP(dib);
    if (FreeImage_GetImageType(dib) != FIT_BITMAP || (bpp != 24 && bpp != 32) || (width <= bound && height <= bound))
        return dib;
    double const scale = std::min(double(bound) / width, double(bound) / height);
    // A long, thin picture keeps three pixels across where it had them: the
    // fit that follows leaves a side of two or fewer as it is.
    unsigned const to_width = std::max(std::min(width, 3u), unsigned(width * scale + 0.5));
    unsigned const to_height = std::max(std::min(height, 3u), unsigned(height * scale + 0.5));
    FIBITMAP* reduced = FreeImage_Rescale(dib, int(to_width), int(to_height), FILTER_BOX);
    if (!reduced)
        return dib;
    set_comment(reduced, decoded_width_key, width);
    set_comment(reduced, decoded_height_key, height);
    freeimage_unload(dib);
    return reduced;
}

// Standard bitmaps of 1 and 4 bits a pixel (bilevel scans, 16-colour
// pictures) become 32-bit like every other standard bitmap.
bool unsupported_depth(FIBITMAP* dib)
{
    return FreeImage_GetImageType(dib) != FIT_BITMAP && !freeimage_supported_bytes_per_pixel(dib);
}

void finish(freeimage_loaded& r, FIBITMAP* dib, freeimage_load_options const& options, QString const& who,
            QString const& unsupported_prefix)
{
    r.bitmap = dib;
    if (unsupported_depth(dib))
    {
        std::cerr << unsupported_prefix.toStdString() << ". Unsupported bits per pixel "
                  << (FreeImage_GetBPP(dib) / 8) * 8 << std::endl;
        return;
    }
    if (options.preview_size > 0) {
        r.bitmap = freeimage_prepare_pixels(dib, options.preview_size);
        return;
    }
    QByteArray icc;
    r.profile = determine_image_profile(dib, options.tags, who, icc);
    r.bitmap = freeimage_normalise(dib);
    set_icc_block(r.bitmap, icc);
    // Layouts kept as decoded (signed, complex) have no matching pixel type.
    if (!icc_transformable(r.bitmap))
        return;

    if (!options.ignore_non_d50_profile && r.profile && !icc_block_is_d50(FreeImage_GetICCProfile(r.bitmap)))
    {
        cms_profile target = non_d50_target_profile(options.non_d50_profile_fallback);
        create_transforms(r.profile.get(), target.get(), FreeImage_GetBPP(r.bitmap), 0, r.forward, r.reverse);
        if (target && r.forward)
            apply_transform_in_place(r.bitmap, r.forward.get());
        if (target)
        {
            set_icc_block(r.bitmap, icc_profile_bytes(target.get()));
            r.profile = std::move(target);
        }
    }
    cms_profile const srgb(cmsCreate_sRGBProfile());
    create_transforms(r.profile.get(), srgb.get(), FreeImage_GetBPP(r.bitmap), 0, r.forward, r.reverse);
}

} // namespace

FIBITMAP* freeimage_prepare_pixels(FIBITMAP* dib, int preview_size)
{
    if (!dib || unsupported_depth(dib))
        return dib;
    return freeimage_normalise(preview_size > 0 ? reduced_for_preview(dib, preview_size) : dib);
}

freeimage_loaded freeimage_load_file(QString const& path, freeimage_load_options const& options)
{
    freeimage_loaded r;
    // The decoder lays the pixels out as finish would: they arrive ready.
    FIBITMAP* dib = freeimage_decode_file(path, options.raw_preview, r.load_error, options.preview_size,
                                          {true, options.preview_size});
    if (dib)
        finish(r, dib, options, path, "Can't load " + path);
    return r;
}

freeimage_loaded freeimage_load_memory(QByteArray const& data, freeimage_load_options const& options)
{
    freeimage_loaded r;
    FIBITMAP* dib = freeimage_decode_memory(data, {true, options.preview_size});
    if (dib)
        finish(r, dib, options, "Image", "Can't load image");
    return r;
}

QSize preview_decoded_size(FIBITMAP* dib)
{
    auto value = [dib](char const* key) {
        FITAG* tag = nullptr;
        if (!dib || !FreeImage_GetMetadata(FIMD_COMMENTS, dib, key, &tag) || !tag)
            return 0;
        return QByteArray(static_cast<char const*>(FreeImage_GetTagValue(tag))).toInt();
    };
    // FreeImage's JPEG reader keeps the size before its scaled decode; a
    // reduction after it keeps those comments.
    QSize const jpeg(value("OriginalJPEGWidth"), value("OriginalJPEGHeight"));
    if (!jpeg.isEmpty())
        return jpeg;
    return QSize(value(decoded_width_key), value(decoded_height_key));
}

void release(freeimage_loaded& loaded)
{
    if (loaded.bitmap)
        freeimage_unload(loaded.bitmap);
    loaded = freeimage_loaded();
}

} // namespace tl
