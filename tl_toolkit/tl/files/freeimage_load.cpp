#include "tl/files/freeimage_load.h"

#include "tl/files/freeimage_codec.h"

#include <iostream>
#include <utility>

namespace tl {

namespace {

void finish(freeimage_loaded& r, FIBITMAP* dib, freeimage_load_options const& options, QString const& who,
            QString const& unsupported_prefix)
{
    r.bitmap = dib;
    // Standard bitmaps of 1 and 4 bits a pixel (bilevel scans, 16-colour
    // pictures) become 32-bit like every other standard bitmap.
    if (FreeImage_GetImageType(dib) != FIT_BITMAP && !freeimage_supported_bytes_per_pixel(dib))
    {
        std::cerr << unsupported_prefix.toStdString() << ". Unsupported bits per pixel "
                  << (FreeImage_GetBPP(dib) / 8) * 8 << std::endl;
        return;
    }
    if (options.preview_size > 0) {
        r.bitmap = freeimage_normalise(dib);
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

freeimage_loaded freeimage_load_file(QString const& path, freeimage_load_options const& options)
{
    freeimage_loaded r;
    FIBITMAP* dib = freeimage_decode_file(path, options.raw_preview, r.load_error, options.preview_size);
    if (dib)
        finish(r, dib, options, path, "Can't load " + path);
    return r;
}

freeimage_loaded freeimage_load_memory(QByteArray const& data, freeimage_load_options const& options)
{
    freeimage_loaded r;
    FIBITMAP* dib = freeimage_decode_memory(data);
    if (dib)
        finish(r, dib, options, "Image", "Can't load image");
    return r;
}

void release(freeimage_loaded& loaded)
{
    if (loaded.bitmap)
        FreeImage_Unload(loaded.bitmap);
    loaded = freeimage_loaded();
}

} // namespace tl
