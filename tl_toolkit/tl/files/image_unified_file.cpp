// Loading and saving image files by container kind, with the metadata going
// through ExifTool.
#include "tl/files/checked_image_read.h"
#include "tl/files/exiftool.h"
#include "tl/files/freeimage_file_extensions.h"
#include "tl/files/new_file.h"
#include "tl/image/image_unified.h"
#include "tl/image/shared_qimage.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QBuffer>

#include <cstring>
#include <type_traits>

namespace tl {

namespace {

template <typename Impl>
constexpr bool is_freeimage = std::is_same<Impl, image_freeimage>::value;
template <typename Impl>
constexpr bool is_crossbreed = std::is_same<Impl, image_crossbreed>::value;
// 0 stands for a store that is not an image_simple of bytes, while the specialisation below takes
// the channel count from the type itself. encode needs that count at compile time to choose its
// pixel layout.
template <typename Impl>
struct store_channels
{
    static constexpr int value = 0;
};
template <int N>
struct store_channels<image_simple<N, unsigned char>>
{
    static constexpr int value = N;
};

// Decodes path into the store of the container, replacing its pixels.
template <typename Impl>
void decode_into(image_unified<Impl>& target, QString const& path, exif_tag_map const& tags)
{
    // The assignments to a base reference replace the pixel store alone: the tags and the is_jpeg,
    // is_tiff and is_raw flags belong to image_unified and stay as they are, so load may set them
    // before it decodes.
    if constexpr (is_freeimage<Impl>)
        static_cast<image_freeimage&>(target) = image_freeimage(path, false, tags);
    else if constexpr (is_crossbreed<Impl>)
        target.assign_checked(image_crossbreed(read_image_any_format(path)));
    else
        static_cast<Impl&>(target) = Impl(read_image_any_format(path.trimmed()));
}

template <typename Impl>
bool holds_image(image_unified<Impl> const& image)
{
    // Each kind of container has its own sign of being empty. For the plain stores the product is
    // taken in 64 bits, because 50000 x 50000 is 2500000000 and would overflow an int.
    if constexpr (is_freeimage<Impl>)
        return bool(image);
    else if constexpr (is_crossbreed<Impl>)
        return !image.isNull();
    else
        return std::int64_t(image.width()) * image.height() >= 1;
}

// Encoded in memory, then written as write_file_checked does.
bool save_qimage(QImage const& image, QString const& path, QString const& format, int quality)
{
    QByteArray fmt = format.toUtf8();
    // Without a stated format the path's suffix decides: "photo.PNG" gives "png". A path with no
    // suffix either leaves the writer with an empty format.
    if (fmt.isEmpty())
        fmt = QFileInfo(path).suffix().toLower().toUtf8();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, fmt);
    writer.setQuality(quality);
    // The file is touched only once the whole picture has been encoded: when the writer fails,
    // write_file_checked is not called and whatever stands at path stays.
    return writer.write(image) && write_file_checked(path, buffer.data());
}

template <typename Impl>
bool encode(image_unified<Impl> const& image, QString const& path, QString const& format, int quality,
    save_libraries library)
{
    if constexpr (is_freeimage<Impl>) {
        // The qualified name reaches the container's own save. image_unified declares a save too,
        // which hides the inherited ones, and that one calls encode.
        return image.image_freeimage::save(path, quality, library, format);
    } else if constexpr (is_crossbreed<Impl>) {
        return save_qimage(image, path, format, quality);
    } else {
        constexpr int channels = store_channels<Impl>::value;
        const int w = image.width(), h = image.height();
        shared_qimage out(QSize(w, h), QImage::Format_ARGB32);
        QImage& q = out.image();
        // A picture whose memory could not be had comes back null, and the loop below would write
        // through its null rows.
        if (q.isNull())
            return false;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Rows are found by the store's own line length, which may hold padding, and the
                // offset is computed in 64 bits: at 120000 bytes a line, row 30000 starts at byte
                // 3600000000, past the range of an int.
                const unsigned char* p = image.data() + std::int64_t(y) * image.bytes_per_line() + x * channels;
                // Four channels already lie in memory as a QRgb does and are copied whole. Three
                // are packed with the first byte as red, so 10, 20, 30 becomes 0xff0a141e. One
                // grey byte is spread over all three colours, so 0x80 becomes 0xff808080.
                if constexpr (channels == 4)
                    std::memcpy(&row[x], p, 4);
                else if constexpr (channels == 3)
                    row[x] = 0xff000000u + p[0] * 0x10000u + p[1] * 0x100u + p[2];
                else
                    row[x] = 0xff000000u + p[0] * 0x010101u;
            }
        }
        // The ARGB32 picture is only a common stage. Three channels and one go on to formats
        // without alpha, so the encoder is not given an opaque alpha channel that the store never
        // had.
        if constexpr (channels == 4) {
            return save_qimage(q, path, format, quality);
        } else if constexpr (channels == 3) {
            return save_qimage(out.converted(QImage::Format_RGB888).image(), path, format, quality);
        } else {
            // Entry i is the opaque grey of level i, so each value the loop above can write for a
            // grey store has an exact match in the table, and its index is the grey level.
            QVector<QRgb> greys(256);
            for (int i = 0; i < 256; ++i)
                greys[i] = 0xff000000u + unsigned(i) * 0x010101u;
            return save_qimage(out.converted(QImage::Format_Indexed8, greys).image(), path, format, quality);
        }
    }
}

} // namespace

// The two flags are set here as well as in load, because load leaves them alone when it skips the
// metadata. The result of load is dropped, so a failed decode shows only in an image that holds
// nothing.
template <typename Impl>
image_unified<Impl>::image_unified(QString const& path, image_load_options options)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    load(path, options);
}

template <typename Impl>
bool image_unified<Impl>::load(QString const& path, image_load_options options)
{
    // A path starting with ':' names a Qt resource, which exists only inside the program and is no
    // file ExifTool could open. This branch reads no tags, turns no pixels and keeps the flags as
    // they were.
    if ((!path.isEmpty() && path.at(0) == QLatin1Char(':')) || options.skip_metadata) {
        decode_into(*this, path, tags);
    } else {
        const QString suffix = QFileInfo(path).suffix().toLower();
        is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
        is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
        // Cleared first, so that loading an ordinary file into an object that held a raw one does
        // not adjust its tones below.
        is_raw = false;
        if (!is_jpeg && !is_tiff) {
            for (const QString& pattern : freeimage_file_extensions::filter_raw()) {
                // mid(2) drops the "*." of a pattern, so "*.nef" is compared as "nef". The suffix
                // is in lower case, so a pattern has to be as well to match.
                if (pattern.mid(2) == suffix) {
                    is_raw = true;
                    break;
                }
            }
        }
        // With their groups, so a save copies them back into the same groups
        // and never hands ExifTool a bare name it acts on (HardLink, All).
        tags = exiftool::read_tags(path, true, false);
        const QString orientation = exif_tag_value(tags, QStringLiteral("Orientation"));
        decode_into(*this, path, tags);
        // Qt's TIFF reader turns the pixels itself.
        if (options.apply_orientation && (is_freeimage<Impl> || !is_tiff)) {
            // A missing or unknown orientation text gives no code, and the pixels stay as decoded.
            if (const auto code = orientation_code_from_text(orientation))
                this->correct_orientation(*code, true);
        }
    }
    // The flag outlives a failed decode, so the pixels are checked too before the tones are
    // changed. The gamma goes first: the second step works on the values it leaves.
    if (is_raw && holds_image(*this)) {
        this->gamma(0.45454544f);
        this->adjust_black_white(0.1f);
    }
    return holds_image(*this);
}

template <typename Impl>
bool image_unified<Impl>::save(QString const& path, QString const& format, int quality, save_libraries library,
    image_save_options options, bool* metadata_failed) const
{
    // Cleared before the first return, so a caller that gets false from save does not find an old
    // value here. It turns true only together with a result of true.
    if (metadata_failed)
        *metadata_failed = false;
    if (this->width() < 1 && this->height() < 1)
        return false;
    // The picture has to be written first, since ExifTool then adds the tags to the file at path.
    if (!encode(*this, path, format, quality, library))
        return false;
    // ExifTool writes by name: never through an entry swapped in there.
    if (temporary_file_replaced(path))
        return false;
    if (!options.skip_exif) {
        // The tags are those read by load, but the width and height are the image's present ones,
        // which differ from the loaded file's after a turn or a resize.
        const bool written = exiftool::write_tags(path,
            exiftool::saved_copy_tags(tags, options.copy_exif, options.reset_orientation, this->width(),
                this->height()));
        // Lost metadata does not undo the save: the picture is already written, so this is logged
        // and reported through metadata_failed while the result stays true.
        if (!written) {
            qWarning("%s: The metadata could not be written into '%s'.", Q_FUNC_INFO, qUtf8Printable(path));
            if (metadata_failed)
                *metadata_failed = true;
        }
    }
    // ExifTool overwrites in place and leaves no backup, so nothing named
    // path + "_original" is ours to delete.
    return true;
}

// Takes the arguments in the order image_unified::save uses and hands them to the overload that
// does the work. The two unnamed numbers are ignored.
bool image_freeimage::save(QString const& path, QString const& format, int quality, save_libraries library, int,
    int) const
{
    return save(path, quality, library, format);
}

// The template bodies stand in this source file, so other files can link only against the
// containers instantiated here. A new container needs its own line below.
#define TL_IMAGE_FILE_MEMBERS(Impl)                                                                                    \
    template image_unified<Impl>::image_unified(QString const&, image_load_options);                                   \
    template bool image_unified<Impl>::load(QString const&, image_load_options);                                       \
    template bool image_unified<Impl>::save(QString const&, QString const&, int, save_libraries, image_save_options,   \
        bool*) const;

TL_IMAGE_FILE_MEMBERS(image_freeimage)
TL_IMAGE_FILE_MEMBERS(image_crossbreed)
TL_IMAGE_FILE_MEMBERS(image_simple<1>)
TL_IMAGE_FILE_MEMBERS(image_simple<3>)
TL_IMAGE_FILE_MEMBERS(image_simple<4>)

} // namespace tl
