#include "tl/files/image_header_check.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_header_read.h"
#include "tl/files/image_header_check_formats.h"
#include "tl/files/jpeg_exif_guard.h"
#include "tl/files/jpeg_segments.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tl {

namespace {

std::atomic<bool> check_switched_off{false};

} // namespace

namespace {

quint32 le16(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}

qint32 le32(const unsigned char* p)
{
    return qint32(le16(p) | le16(p + 2) << 16);
}

// FreeImage unpacks run-length packets row after row without stopping at
// the last pixel: a packet running past it writes past the bitmap (at least
// where rows are padded). Every packet must end within the picture, and
// the packets must reach its last pixel.
bool targa_packets_fit(QIODevice& in, qint64 at, qint64 pixels, qint64 pixel_bytes)
{
    QByteArray block;
    qint64 block_at = 0;
    for (qint64 done = 0; done < pixels;) {
        if (at < block_at || at >= block_at + block.size()) {
            block = in.seek(at) ? in.read(1 << 16) : QByteArray();
            block_at = at;
            if (block.isEmpty())
                return false;
        }
        const unsigned packet = quint8(block[int(at - block_at)]);
        const qint64 count = (packet & 0x7f) + 1;
        if (count > pixels - done)
            return false;
        done += count;
        at += 1 + ((packet & 0x80) ? 1 : count) * pixel_bytes;
    }
    return at <= in.size();
}

// A Targa 2.0 file ends with a footer and its signature. FreeImage reads
// the extension area the footer names into a record without asking whether
// it came whole, and copies the postage stamp that area names, width x
// height pixels at the picture's depth, out of the bytes between the stamp
// and the footer without asking whether they are there.
bool targa_footer_sound(QIODevice& in, int depth)
{
    constexpr qint64 header_bytes = 18, signature_bytes = 18, footer_bytes = 26, area_bytes = 495,
                     stamp_field = 486;
    const qint64 size = in.size();
    if (size <= signature_bytes || !in.seek(size - signature_bytes) ||
        in.read(signature_bytes) != QByteArray("TRUEVISION-XFILE.", signature_bytes))
        return true; // no footer: FreeImage looks no further
    const qint64 footer_at = size - footer_bytes;
    if (footer_at < header_bytes || !in.seek(footer_at))
        return false;
    const QByteArray footer = in.read(4);
    if (footer.size() < 4)
        return false;
    const qint64 area_at = quint32(le32(reinterpret_cast<const unsigned char*>(footer.constData())));
    if (area_at == 0)
        return true;
    if (area_at + area_bytes > size || !in.seek(area_at + stamp_field))
        return false;
    const QByteArray stamp_field_bytes = in.read(4);
    if (stamp_field_bytes.size() < 4)
        return false;
    const qint64 stamp_at = quint32(le32(reinterpret_cast<const unsigned char*>(stamp_field_bytes.constData())));
    if (stamp_at == 0 || stamp_at >= footer_at)
        return true; // no stamp, as FreeImage reads it
    const QByteArray stamp_size = in.seek(stamp_at) ? in.read(2) : QByteArray();
    if (stamp_size.size() < 2 || footer_at - stamp_at < 2)
        return false;
    const qint64 stamp_bytes = qint64(depth) * quint8(stamp_size[0]) / 8 * quint8(stamp_size[1]);
    return stamp_bytes <= footer_at - stamp_at - 2;
}

bool targa_fits(QIODevice& in)
{
    constexpr qint64 header_bytes = 18;
    const QByteArray bytes = in.read(header_bytes);
    const qint64 file_size = in.size();
    if (bytes.size() < header_bytes || file_size < header_bytes)
        return false;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 id_bytes = head[0];
    const bool has_map = head[1] != 0;
    const int type = head[2];
    const qint64 map_bytes = has_map ? qint64(le16(head + 5)) * ((head[7] + 7) / 8) : 0;
    const qint64 pixels = qint64(le16(head + 12)) * le16(head + 14);
    const qint64 pixel_bytes = (head[16] + 7) / 8;
    qint64 least = 0; // the fewest bytes the pixels can take
    switch (type) {
    case 1: case 2: case 3: // uncompressed: every pixel is there
        least = pixels * pixel_bytes;
        break;
    case 9: case 10: case 11: // run-length: one packet repeats at most 128 pixels
        least = (pixels + 127) / 128 * (1 + pixel_bytes);
        break;
    default: // FreeImage reads no other type, but sizes its bitmap first
        return false;
    }
    if (pixel_bytes == 0 || header_bytes + id_bytes + map_bytes + least > file_size)
        return false;
    if (!targa_footer_sound(in, head[16]))
        return false;
    if (type < 9)
        return true;
    // FreeImage finds the packets after the colour map only for 8 and 16
    // bits a pixel, each with its own size of map.
    qint64 at = header_bytes + id_bytes;
    if (head[16] == 8 && has_map)
        at += qint64(le16(head + 5)) * head[7] / 8;
    else if ((head[16] == 15 || head[16] == 16) && has_map)
        at += map_bytes;
    // FreeImage reads the packets through a buffer of the bytes after them
    // shared out over the rows, and takes a pixel's value from it whole: it
    // must hold a pixel.
    if (file_size - at < qint64(le16(head + 14)) * pixel_bytes)
        return false;
    return targa_packets_fit(in, at, pixels, pixel_bytes);
}

// The first icon: a PNG, which the PNG reader is handed from its offset to
// the end of the file, or a device-independent bitmap of at least a bit per
// pixel, each row padded to four bytes. A directory or bitmap header cut off
// would be read as whatever memory held. Cursors (type 2) are laid out the
// same; Qt's reader takes them. A bitmap of no rows or of a negative height
// (top-down, which icons do not have) is refused: FreeImage sizes its bitmap
// by the height's absolute value and reads a negative count of bytes into it.
bool ico_fits(QIODevice& in)
{
    const QByteArray head = in.read(6 + 16);
    if (head.size() < 6)
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (le16(h) != 0 || (le16(h + 2) != 1 && le16(h + 2) != 2) || le16(h + 4) == 0)
        return true; // neither icon nor cursor: the readers refuse it themselves
    if (head.size() < 6 + 16)
        return false;
    const qint64 offset = quint32(le32(h + 6 + 12));
    if (offset > in.size() || !in.seek(offset))
        return false;
    const QByteArray info = in.read(40);
    if (info.startsWith("\x89PNG\r\n\x1a\n"))
        return in.seek(offset) && image_header_fits(FIF_PNG, in.read(in.size() - offset));
    if (info.size() < 40)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(info.constData());
    const qint64 width = qAbs(qint64(le32(b + 4)));
    const qint64 height = qint64(le32(b + 8) / 2); // the colour rows and the mask's
    if (height <= 0)
        return false;
    const qint64 bits = qMax<qint64>(le16(b + 14), 1);
    const qint64 row = (width * bits + 31) / 32 * 4;
    return row == 0 || height <= (in.size() - offset - 40) / row;
}

// The next header number as FreeImage's reader takes it: whatever comes
// before it skipped, '#' comments to the line end, and the byte after it
// consumed. -1 when the header ends first or the number overflows the int
// FreeImage keeps it in.
qint64 pnm_number(QIODevice& in)
{
    char c = 0;
    if (!in.getChar(&c))
        return -1;
    while (c < '0' || c > '9') {
        if (c == '#')
            while (c != '\n')
                if (!in.getChar(&c))
                    return -1;
        if (!in.getChar(&c))
            return -1;
    }
    qint64 n = 0;
    while (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        if (n > INT_MAX || !in.getChar(&c))
            return -1;
    }
    return n;
}

// P1-P3 write samples as decimal text, at least a digit each; P4-P6 as
// binary, P4 a bit per pixel in whole bytes per row.
bool pnm_fits(QIODevice& in)
{
    char magic[2] = {};
    if (in.read(magic, 2) != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return true; // not PNM: FreeImage refuses it itself
    const int kind = magic[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    const qint64 width = pnm_number(in);
    const qint64 height = pnm_number(in);
    const qint64 maxval = bitmap ? 1 : pnm_number(in);
    if (width < 0 || height < 0 || maxval < 0)
        return false;
    const qint64 left = in.size() - in.pos();
    const qint64 channels = kind == 3 || kind == 6 ? 3 : 1;
    if (kind == 4)
        return (width + 7) / 8 * height <= left;
    const qint64 sample_bytes = kind <= 3 || maxval <= 255 ? 1 : 2;
    // width * height fits in 62 bits; the division keeps the rest in range.
    return width * height <= left / (channels * sample_bytes);
}

// Float maps: "PF" colour or "Pf" grey, the numbers read as PNM's, then a
// line of at most 256 bytes with the scale, then four bytes a sample.
bool pfm_fits(QIODevice& in)
{
    char magic[2] = {};
    if (in.read(magic, 2) != 2 || magic[0] != 'P' || (magic[1] != 'F' && magic[1] != 'f'))
        return true; // not a float map: FreeImage refuses it itself
    const qint64 width = pnm_number(in);
    const qint64 height = pnm_number(in);
    if (width < 0 || height < 0)
        return false;
    char c = 0;
    for (int i = 0; c != '\n'; ++i)
        if (i == 256 || !in.getChar(&c))
            return false;
    const qint64 channels = magic[1] == 'F' ? 3 : 1;
    return width * height <= (in.size() - in.pos()) / (channels * 4);
}

// The size in the frame header of a JPEG; empty when none is found.
std::optional<QSize> jpeg_declared_size(QIODevice& in)
{
    const std::optional<jpeg_frame> frame = read_jpeg_frame(in);
    if (!frame)
        return std::nullopt;
    return QSize(frame->width, frame->height);
}

// The size in a PNG's header chunk, read directly: libpng refuses to read a
// header past a million pixels a side, and such a size is still to be told.
std::optional<QSize> png_declared_size(QIODevice& in)
{
    const QByteArray head = in.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    auto be32 = [](const unsigned char* p) {
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    // The format allows 2^31 - 1 a side: within int.
    return QSize(int(qMin<quint32>(be32(h + 16), INT_MAX)), int(qMin<quint32>(be32(h + 20), INT_MAX)));
}

// A picture as FreeImage's reader sizes it from the header alone.
using header_picture = freeimage_header_picture;

using format_check = bool (*)(QIODevice&);

// The check of a format's own; none for the formats without one.
format_check check_of(FREE_IMAGE_FORMAT fif)
{
    const struct
    {
        FREE_IMAGE_FORMAT fif;
        format_check fits;
    } checks[] = {
        {FIF_TARGA, targa_fits},
        {FIF_ICO, ico_fits},
        // FreeImage reads every PNM kind whichever of these it was asked for.
        {FIF_PBM, pnm_fits}, {FIF_PBMRAW, pnm_fits}, {FIF_PGM, pnm_fits},
        {FIF_PGMRAW, pnm_fits}, {FIF_PPM, pnm_fits}, {FIF_PPMRAW, pnm_fits},
        {FIF_PFM, pfm_fits},
        {FIF_TIFF, header_check::tiff_fits},
        {FIF_PNG, header_check::png_fits},
        {FIF_JPEG, header_check::jpeg_fits},
        {FIF_HDR, header_check::hdr_fits},
        {FIF_GIF, header_check::gif_fits},
        {FIF_PSD, header_check::psd_fits},
        {FIF_BMP, header_check::bmp_fits},
        {FIF_EXR, header_check::exr_fits},
        {FIF_WEBP, header_check::webp_fits},
        {FIF_J2K, header_check::jpeg2000_fits},
        {FIF_JP2, header_check::jpeg2000_fits},
        {FIF_JNG, header_check::mng_fits},
        {FIF_MNG, header_check::mng_fits},
        {FIF_PCX, header_check::pcx_fits},
        {FIF_SGI, header_check::sgi_fits},
        {FIF_RAS, header_check::ras_fits},
        {FIF_LBM, header_check::iff_fits},
        {FIF_CUT, header_check::cut_fits},
        {FIF_DDS, header_check::dds_fits},
        {FIF_XBM, header_check::xbm_fits},
        {FIF_XPM, header_check::xpm_fits},
        {FIF_WBMP, header_check::wbmp_fits},
        {FIF_PICT, header_check::pict_fits},
        {FIF_KOALA, header_check::koala_fits},
        {FIF_PCD, header_check::pcd_fits},
    };
    for (const auto& check : checks)
        if (check.fif == fif)
            return check.fits;
    return nullptr;
}

// FreeImage's header read, without the pixels; empty when the format has
// none or the header cannot be read. The read parses more than the header
// (a TIFF's texts, a Photoshop file's resources and thumbnail, OpenEXR's
// attributes, a Targa's postage stamp): unless the format's check has
// passed the bytes already, it runs only once that check passes. A TIFF's
// texts and a Photoshop file's resources are checked on their own, so that
// the size of a picture too large to open can still be told.
std::optional<header_picture> freeimage_header(FREE_IMAGE_FORMAT fif, QIODevice& in, bool format_checked)
{
    // JPEG XR: jxrlib's header read asserts on a malformed header (the
    // program aborts), and this FreeImage decodes no JPEG XR picture whose
    // header it reads. Its bytes go no further.
    if (fif == FIF_JXR)
        return std::nullopt;
    if (!format_checked && !check_switched_off) {
        const format_check fits = check_of(fif);
        const bool sound = in.seek(0) && (fif == FIF_TIFF  ? header_check::tiff_metadata_sound(in)
                                          : fif == FIF_PSD ? header_check::psd_metadata_sound(in)
                                                           : !fits || fits(in));
        if (!sound)
            return std::nullopt;
    }
    freeimage_init();
    if (!in.seek(0) || fif == FIF_UNKNOWN || fif == FIF_RAW || !FreeImage_FIFSupportsNoPixels(fif))
        return std::nullopt;
    // FreeImage's MNG and JNG header read walks their chunks too.
    if ((fif == FIF_JNG || fif == FIF_MNG) && !(header_check::mng_chunks_end(in) && in.seek(0)))
        return std::nullopt;
    return freeimage_read_header(fif, in);
}

// The size the header declares, read without the pixels; empty when it
// cannot be told that way. JPEG's frame header is read directly: FreeImage's
// header read takes its metadata too, which unsound Exif blocks crash.
std::optional<QSize> declared_size(FREE_IMAGE_FORMAT fif, QIODevice& in, bool format_checked)
{
    if (!in.seek(0))
        return std::nullopt;
    if (fif == FIF_JPEG)
        return jpeg_declared_size(in);
    if (fif == FIF_PNG)
        return png_declared_size(in);
    const std::optional<header_picture> picture = freeimage_header(fif, in, format_checked);
    if (!picture)
        return std::nullopt;
    return picture->size;
}

bool over_bound(std::optional<QSize> const& size)
{
    return size && qint64(size->width()) * size->height() > image_pixels_max;
}

// A format without a check of its own (JPEG XR, camera raw files, any other
// a reader is registered for): the picture FreeImage's header read declares,
// at the depth it would decode, within the decode budget. A format whose
// header cannot be read without the pixels is refused (G3 fax, which this
// FreeImage does not read either), as is one of a size past the bound.
bool header_within_budget(FREE_IMAGE_FORMAT fif, QIODevice& in)
{
    const std::optional<header_picture> picture = freeimage_header(fif, in, true);
    if (!picture || over_bound(picture->size))
        return false;
    const double bytes = double(picture->size.width()) * picture->size.height() * picture->bits_a_pixel / 8;
    return header_check::within_decode_budget(bytes, double(in.size()));
}

} // namespace

namespace header_check {

bool pixels_within_bound(double width, double height)
{
    return width >= 0 && height >= 0 && width * height <= double(image_pixels_max);
}

bool embedded_jpeg_fits(const QByteArray& jpeg)
{
    return image_header_fits(FIF_JPEG, jpeg) && jpeg_unsound_exif_blocks(jpeg).empty();
}

bool within_decode_budget(double decode_bytes, double file_bytes, double rgba_pixel_bytes)
{
    const double pixels = decode_bytes / rgba_pixel_bytes;
    return pixels <= decode_budget_pixels || pixels <= file_bytes * decode_budget_pixels_a_byte;
}

} // namespace header_check

void header_check::switch_off_for_tests(bool off) { check_switched_off = off; }
bool header_check::switched_off_for_tests() { return check_switched_off; }

bool image_header_fits(FREE_IMAGE_FORMAT fif, QIODevice& in)
{
    if (check_switched_off)
        return true;
    const format_check fits = check_of(fif);
    if (!fits)
        return header_within_budget(fif, in);
    if (!in.seek(0) || !fits(in))
        return false;
    return !over_bound(declared_size(fif, in, true));
}

bool image_header_fits(FREE_IMAGE_FORMAT fif, QByteArray const& data)
{
    QBuffer buffer;
    buffer.setData(data);
    return buffer.open(QIODevice::ReadOnly) && image_header_fits(fif, buffer);
}

namespace {

// Opens a file for a header read; the format is the one the file loader
// reads it as: by the name. FIF_UNKNOWN when it is no file or cannot be opened.
FREE_IMAGE_FORMAT open_as_loaded(QString const& path, QFile& file)
{
    file.setFileName(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return FIF_UNKNOWN;
    return freeimage_format_of_name(path);
}

} // namespace

std::optional<QSize> image_declared_size_over_bound(QString const& path)
{
    QFile file;
    const FREE_IMAGE_FORMAT fif = open_as_loaded(path, file);
    if (!file.isOpen())
        return std::nullopt;
    const std::optional<QSize> size = declared_size(fif, file, false);
    return over_bound(size) ? size : std::nullopt;
}

std::optional<declared_picture> image_declared_picture(QString const& path)
{
    QFile file;
    const FREE_IMAGE_FORMAT fif = open_as_loaded(path, file);
    if (!file.isOpen())
        return std::nullopt;
    declared_picture picture;
    if (fif == FIF_JPEG) {
        const std::optional<QSize> size = jpeg_declared_size(file);
        if (!size)
            return std::nullopt;
        picture.size = *size;
    } else if (fif == FIF_PNG) {
        const std::optional<QSize> size = png_declared_size(file);
        // Bit depth and colour type follow the sides: 16-bit colour stays 16-bit.
        const QByteArray ihdr = file.seek(24) ? file.read(2) : QByteArray();
        if (!size || ihdr.size() < 2)
            return std::nullopt;
        picture.size = *size;
        if (quint8(ihdr[0]) == 16 && (quint8(ihdr[1]) & 2))
            picture.decoded_pixel_bytes = 8;
    } else if (fif == FIF_RAW) {
        // The program's raw reader tells the size from the file's header.
        const std::optional<freeimage_header_picture> header = freeimage_read_file_header(fif, path);
        if (!header)
            return std::nullopt;
        picture.size = header->size;
        picture.decoded_pixel_bytes = 8;
    } else {
        const std::optional<header_picture> header = freeimage_header(fif, file, false);
        if (!header)
            return std::nullopt;
        picture.size = header->size;
        if (header->bits_a_pixel > 32)
            picture.decoded_pixel_bytes = 8;
    }
    if (picture.size.isEmpty())
        return std::nullopt;
    return picture;
}

} // namespace tl
