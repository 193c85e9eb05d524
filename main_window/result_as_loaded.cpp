/*
 * Decides from a picture's encoded bytes and file tags whether the decoded copy in memory can
 * serve as if it had been loaded from its file, and if so gives it the matching tags, flags and
 * profile. image_bytes_traits scans the container without decoding pixels, and
 * make_result_as_loaded changes the picture only once every test has passed. tags_as_renamed
 * stands apart and adapts the path tags to a new name.
 */
#include "result_as_loaded.h"

#include "tl/files/jpeg_segments.h"

#include <lcms2.h>

#include <QBuffer>

#include <QFileInfo>

namespace vireo {

served_image_traits image_bytes_traits(QByteArray const& bytes)
{
    served_image_traits t;
    auto const* b = reinterpret_cast<unsigned char const*>(bytes.constData());
    qsizetype const n = bytes.size();
    // Does no bounds check; the loop condition below guarantees the bytes it reads.
    auto be32 = [b](qsizetype i) {
        return quint32(b[i]) << 24 | quint32(b[i + 1]) << 16 | quint32(b[i + 2]) << 8 | b[i + 3];
    };
    if (n >= 8 && bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        t.recognised = true;
        for (qsizetype i = 8; i + 8 <= n;) {
            quint32 const length = be32(i);
            QByteArray const type = bytes.mid(i + 4, 4);
            // Chunk data starts at i + 8, and IHDR holds four bytes each of width and height
            // before the bit depth, hence i + 16.
            if (type == "IHDR" && length >= 13 && i + 17 <= n)
                t.deep_or_keyed |= b[i + 16] > 8;
            t.deep_or_keyed |= type == "tRNS";
            t.icc |= type == "iCCP";
            t.exif |= type == "eXIf";
            // ImageMagick and ExifTool keep EXIF in text chunks as "Raw profile type exif/APP1".
            t.exif |= (type == "tEXt" || type == "zTXt" || type == "iTXt") &&
                      bytes.mid(i + 8, 16).toLower().startsWith("raw profile type");
            if (type == "IEND" || length > quint32(n - i))
                break;
            // Length, type and checksum take 12 bytes besides the data: an IHDR of 13 at offset 8
            // leads to the next chunk at 33.
            i += 12 + qsizetype(length);
        }
    } else if (n >= 4) {
        // The segments before the scan: APP1 "Exif" holds the tags, APP2 the profile.
        QBuffer in;
        in.setData(bytes);
        // peek leaves the read position alone for the walk. The explicit lengths keep the zero
        // bytes, at which a plain C string would end.
        auto const visit = [&](unsigned marker, qint64, qint64) {
            t.exif |= marker == 0xe1 && in.peek(6) == QByteArray("Exif\0\0", 6);
            t.icc |= marker == 0xe2 && in.peek(12) == QByteArray("ICC_PROFILE\0", 12);
        };
        t.recognised = in.open(QIODevice::ReadOnly) && tl::walk_jpeg_segments(in, visit);
    }
    return t;
}

bool make_result_as_loaded(result_image& decoded, QByteArray const& bytes, QString const& path,
                           tl::exif_tag_map const& file_tags)
{
    if (!decoded || decoded.bytes_per_pixel() != 4)
        return false;
    QString const suffix = QFileInfo(path).suffix().toLower();
    bool const jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    if (!jpeg && suffix != QLatin1String("png"))
        return false;
    served_image_traits const traits = image_bytes_traits(bytes);
    // An unrecognised container is refused too, since its unset traits prove nothing.
    if (!traits.recognised || traits.exif || traits.icc || traits.deep_or_keyed)
        return false;
    // The load turns the picture by these and picks its profile by these.
    for (char const* key : {"Orientation", "ColorSpace", "InteropIndex"})
        if (tl::exif_tag_contains(file_tags, QLatin1String(key)))
            return false;
    decoded.tags = file_tags;
    decoded.is_jpeg = jpeg;
    decoded.is_tiff = false;
    decoded.is_raw = false;
    // A file without a profile opens as sRGB, with its transforms.
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    decoded.set_icc_profile(srgb.get());
    return true;
}

tl::exif_tag_map tags_as_renamed(tl::exif_tag_map tags, QString const& path)
{
    QFileInfo const file(path);
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // Only tags already present are rewritten, in the by-value copy; none are added.
        QString const name = tl::exif_tag_bare_name(it.key());
        if (name == QLatin1String("FileName"))
            it.value() = file.fileName();
        else if (name == QLatin1String("Directory"))
            it.value() = file.absolutePath();
    }
    return tags;
}

} // namespace vireo
