/*
 * Connects image_freeimage to the free-standing FreeImage load and save functions. The
 * constructors go through load(), which packs the Exif colour tags and the shared profile settings
 * into options, has the file read, then replaces the object's bitmap, ICC profile and both colour
 * transforms with the result. loadFromData() does the same from bytes in memory. Saving passes the
 * bitmap on to one of two writers.
 */
#include "tl/image/image_freeimage.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_load.h"
#include "tl/colour/image_icc.h"

#include <FreeImage.h>
#include <lcms2.h>

namespace tl {

// Shared by all images and read at each load: a change affects later loads only.
bool image_freeimage::ignore_non_d50_profile = false;
int image_freeimage::non_d50_profile_fallback = 0;

image_freeimage::image_freeimage(QString const& path, bool, exif_tag_map const& tags)
{
    init();
    load(path, tags, false);
}

image_freeimage::image_freeimage(std::string const& path)
{
    init();
    load(QString::fromStdString(path), exif_tag_map(), false);
}

image_freeimage::image_freeimage(char const* path)
{
    init();
    load(QString::fromLatin1(path), exif_tag_map(), false);
}

namespace {

// Tag values that outlive the load options pointing at them.
struct colour_tag_values
{
    QString color_space, interop_index;
    bool has_color_space, has_interop_index;
    explicit colour_tag_values(exif_tag_map const& tags)
        : color_space(exif_tag_value(tags, QStringLiteral("ColorSpace"))),
          interop_index(exif_tag_value(tags, QStringLiteral("InteropIndex"))),
          has_color_space(exif_tag_contains(tags, QStringLiteral("ColorSpace"))),
          has_interop_index(exif_tag_contains(tags, QStringLiteral("InteropIndex")))
    {
    }
    // A null pointer stands for an absent tag, so a tag present with an empty value stays distinct
    // from it.
    exif_colour_tags view() const
    {
        return {has_color_space ? &color_space : nullptr, has_interop_index ? &interop_index : nullptr};
    }
};

} // namespace

void image_freeimage::load(QString path, exif_tag_map const& tags, bool raw_preview, int preview_size)
{
    init();
    const colour_tag_values values(tags);
    freeimage_load_options options;
    options.tags = values.view();
    options.raw_preview = raw_preview;
    options.ignore_non_d50_profile = ignore_non_d50_profile;
    options.non_d50_profile_fallback = non_d50_profile_fallback;
    options.preview_size = preview_size;
    freeimage_loaded r = freeimage_load_file(path, options);
    // Runs after the read but before the assignments: any later and it would clear the new
    // picture.
    clear();
    if (r.load_error)
        load_error = r.load_error;
    bitmap = r.bitmap;
    icc_profile = std::move(r.profile);
    icc_profile_transform = std::move(r.forward);
    icc_profile_transform_reverse = std::move(r.reverse);
}

void image_freeimage::loadFromData(QByteArray const& data, exif_tag_map const& tags)
{
    init();
    // Empty input leaves the image cleared, and the reader is not called.
    if (data.isEmpty())
    {
        clear();
        return;
    }
    const colour_tag_values values(tags);
    freeimage_load_options options;
    options.tags = values.view();
    options.ignore_non_d50_profile = ignore_non_d50_profile;
    options.non_d50_profile_fallback = non_d50_profile_fallback;
    freeimage_loaded r = freeimage_load_memory(data, options);
    clear();
    bitmap = r.bitmap;
    icc_profile = std::move(r.profile);
    icc_profile_transform = std::move(r.forward);
    icc_profile_transform_reverse = std::move(r.reverse);
}

bool image_freeimage::save(QString const& path, int quality, save_libraries library, QString const& format) const
{
    // fpng is used only at 4 bytes a pixel; a 3-byte picture goes to the general writer even when
    // fpng was asked for.
    if (library == save_libraries::fpng && bitmap && bytes_per_pixel() == 4)
        return freeimage_save_bitmap_fpng(bitmap, path, quality);
    return freeimage_save_bitmap(bitmap, path, quality, format);
}

bool image_freeimage::profile_is_d50() const
{
    // False also when there is no profile or no bitmap, so it does not prove another white point.
    return icc_profile && bitmap && icc_block_is_d50(get_icc_profile());
}

void image_freeimage::create_dummy_transform()
{
    // With this flag lcms2 leaves colours unconverted.
    create_transform(icc_profile.get(), icc_profile.get(), cmsFLAGS_NULLTRANSFORM);
}

} // namespace tl
