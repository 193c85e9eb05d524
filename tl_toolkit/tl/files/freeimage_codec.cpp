/*
 * Decodes image files and byte arrays through FreeImage into bitmaps whose top row comes first,
 * converts them to fewer pixel types, and saves them. A decode checks the header, hides unsound
 * Exif blocks of a JPEG, loads, adds a PNG's missing profile and flips the rows last.
 * freeimage_load_bytes_in_process neither initialises the library nor flips; its callers here do
 * both. The callbacks at the end let FreeImage read and write a QByteArray as if it were a file.
 */
#include "tl/files/freeimage_codec.h"

#include "tl/decoder/decoded_bitmap.h"
#include "tl/files/fpng.h"
#include "tl/files/freeimage_raw_plugin.h"
#include "tl/files/image_header_check.h"
#include "tl/files/jpeg_exif_guard.h"
#include "tl/files/new_file.h"

#include <QBuffer>
#include <QFile>
#include <QHash>

#include <zlib.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// FreeImage and Little CMS report from whichever thread decodes: each message
// is composed first and written in one piece, so that two threads' messages
// never end up inside one line.
static void write_whole_message(std::string const& text)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::cerr.write(text.data(), std::streamsize(text.size()));
    std::cerr.flush();
}

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message)
{
    // Both a format without a name and a null message are replaced by text, because a null char
    // pointer must not be streamed.
    const char* name = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
    std::ostringstream text;
    text << "\nFreeImage Error (fif=" << static_cast<int>(fif) << ", format=" << (name ? name : "Unknown")
         << " Format): '" << (message ? message : "") << "'\n";
    write_whole_message(text.str());
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    std::ostringstream line;
    line << "LCMS2 Error (" << code << "): " << (text ? text : "") << '\n';
    write_whole_message(line.str());
}

namespace tl {

void freeimage_init()
{
    // The initialiser of a local static runs once, and threads that arrive meanwhile wait until it
    // is done. FreeImage_Initialise has to come first because it builds the plugin list the
    // library works on.
    static const bool done = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(FreeImageErrorHandler);
        cmsSetLogErrorHandler(LCMS2ErrorHandler);
        register_raw_plugin();
        std::atexit([] { FreeImage_DeInitialise(); });
        return true;
    }();
    (void)done;
}

// Judges by the extension alone and never opens the file.
FREE_IMAGE_FORMAT FreeImage_get_file_type(QString const& path)
{
    static const QHash<QString, FREE_IMAGE_FORMAT> table = [] {
        const struct
        {
            FREE_IMAGE_FORMAT fif;
            const char* extensions;
        } rows[] = {
            {FIF_BMP, "bmp"},
            {FIF_ICO, "ico"},
            {FIF_JPEG, "jpg jpeg jpe jfif"},
            {FIF_JNG, "jng"},
            {FIF_KOALA, "koala koa"},
            {FIF_LBM, "lbm iff"},
            {FIF_MNG, "mng"},
            {FIF_PBM, "pbm pnm"},
            {FIF_PBMRAW, "pbmraw"},
            {FIF_PCD, "pcd"},
            {FIF_PCX, "pcx"},
            {FIF_PGM, "pgm"},
            {FIF_PGMRAW, "pgmraw"},
            {FIF_PNG, "png"},
            {FIF_PPM, "ppm"},
            {FIF_PPMRAW, "ppmraw"},
            {FIF_RAS, "ras"},
            {FIF_TARGA, "tga icb vda vst"},
            {FIF_TIFF, "tiff tif"},
            {FIF_WBMP, "wbmp"},
            {FIF_PSD, "psd"},
            {FIF_CUT, "cut"},
            {FIF_XBM, "xbm bm"},
            {FIF_XPM, "xpm pm"},
            {FIF_DDS, "dds"},
            {FIF_GIF, "gif"},
            {FIF_HDR, "hdr"},
            {FIF_FAXG3, "faxg3 g3"},
            {FIF_SGI, "sgi bw rgb rgba"},
            {FIF_EXR, "exr"},
            {FIF_J2K, "j2k j2c"},
            {FIF_JP2, "jp2 jpf jpm jpg2 jpx jpc mj2"},
            {FIF_PFM, "pfm"},
            {FIF_PICT, "pict pic pct"},
            {FIF_RAW, "raw"},
            {FIF_WEBP, "webp"},
            {FIF_JXR, "jxr hdp wdp"},
        };
        QHash<QString, FREE_IMAGE_FORMAT> t;
        for (const auto& r : rows)
            for (const QString& e : QString::fromLatin1(r.extensions).split(' '))
                t.insert(e, r.fif);
        return t;
    }();
    // FreeImage's wide-character detection answers only on Windows.
    const QString lower = path.toLower();
    const int dot = lower.lastIndexOf('.');
    // Without a dot the whole lower-cased path is the key, so "png" is found as PNG. A dot in a
    // folder counts too: "/a.b/file" looks up "b/file" and gives FIF_UNKNOWN.
    return table.value(dot < 0 ? lower : lower.mid(dot + 1), FIF_UNKNOWN);
}

QByteArray freeimage_file_name(QString const& path)
{
    return QFile::encodeName(path);
}

FREE_IMAGE_FORMAT freeimage_format_of_name(QByteArray const& name)
{
    freeimage_init();
    static std::mutex lookups;
    // Name lookups in this code go through here, so they run one at a time; a direct call to
    // FreeImage_GetFIFFromFilename would bypass the lock.
    std::lock_guard<std::mutex> one_at_a_time(lookups);
    return FreeImage_GetFIFFromFilename(name.constData());
}

FREE_IMAGE_FORMAT freeimage_format_of_name(QString const& path)
{
    return freeimage_format_of_name(freeimage_file_name(path));
}

int freeimage_load_flags(FREE_IMAGE_FORMAT fif, bool raw_preview)
{
    // A JNG's picture is a JPEG stream, read with the flags given.
    if (fif == FIF_JPEG || fif == FIF_JNG)
        return JPEG_ACCURATE;
    // FIF_UNKNOWN is -1; the test for fif >= 0 keeps it from matching a raw format that is
    // negative itself.
    if (fif == FIF_RAW || (fif >= 0 && fif == freeimage_raw_format()))
        return 0x100 | (raw_preview ? RAW_PREVIEW : 0);
    return 0;
}

// A quality of -1 asks for the default: 100 for JPEG, the fastest compression for PNG. Other
// values are clamped, and formats without a case get 0.
int freeimage_save_flags(FREE_IMAGE_FORMAT fif, int quality)
{
    switch (fif)
    {
    case FIF_JPEG:
        if (quality == -1)
            return 100 | JPEG_SUBSAMPLING_422;
        return qBound(0, quality, 100) | JPEG_SUBSAMPLING_422;
    case FIF_TIFF:
        return TIFF_LZW;
    case FIF_PNG:
    {
        if (quality == -1)
            return PNG_Z_BEST_SPEED;
        const int q = qBound(0, quality, 99);
        // Multiplying by 103 and shifting by 10 divides by ten for 0 to 99: 57 gives 5871 >> 10 =
        // 5, and 99 gives 9. Below 10 the result would be 0, which FreeImage takes as its default
        // compression, so no compression is asked for by its own flag.
        return q < 10 ? PNG_Z_NO_COMPRESSION : (q * 103) >> 10;
    }
    default:
        return 0;
    }
}

FREE_IMAGE_FORMAT freeimage_save_format(QString const& path, QString const& format)
{
    freeimage_init();
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    // FreeImage knows the format as "JPEG", not "JPG". The temporary from toUtf8 lives until the
    // end of the statement, so the pointer stays valid during the call.
    if (!format.isEmpty())
        fif = FreeImage_GetFIFFromFormat(format.toUpper() == "JPG" ? "JPEG" : format.toUtf8().constData());
    // An unknown format falls back to the extension of the path, just like an empty one.
    if (fif < 0 || format.isEmpty())
        fif = freeimage_format_of_name(path);
    return fif;
}

namespace {

// Debian's FreeImage drops the iCCP chunk of PNG files it reads; the profile
// is taken from the file itself then (before the first IDAT, as PNG wants).
QByteArray png_embedded_icc(QIODevice& in)
{
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (in.read(8) != QByteArray(signature, 8))
        return {};
    for (;;)
    {
        // Each chunk starts with a big-endian 32-bit data length and a four-letter type.
        const QByteArray head = in.read(8);
        if (head.size() != 8)
            return {};
        const auto* h = reinterpret_cast<const uchar*>(head.constData());
        const quint32 len = (quint32(h[0]) << 24) | (quint32(h[1]) << 16) | (quint32(h[2]) << 8) | h[3];
        const QByteArray type = head.mid(4);
        // PNG limits a chunk's length to 2^31 - 1. With larger values refused, the int conversions
        // below cannot overflow.
        if (type == "IDAT" || type == "IEND" || len > 0x7FFFFFFF)
            return {};
        if (type != "iCCP")
        {
            // The position is already past the chunk's head, so the data and the 4-byte checksum
            // are left to skip: a chunk with 4 data bytes moves on by 8.
            if (!in.seek(in.pos() + qint64(len) + 4))
                return {};
            continue;
        }
        const QByteArray data = in.read(len);
        const int zero = data.indexOf('\0');
        // The data is a profile name, a zero byte, a method byte (0 for deflate) and a zlib
        // stream. With the name "ICC" zero is 3, the method is at 4 and the stream starts at 5. A
        // missing zero byte gives -1 and an empty name gives 0, both refused; the size test comes
        // before data[zero + 1] is read.
        if (data.size() != int(len) || zero < 1 || zero + 2 > data.size() || data[zero + 1] != 0)
            return {};
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return {};
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData())) + zero + 2;
        z.avail_in = uInt(data.size() - zero - 2);
        QByteArray out;
        char chunk[16384];
        int status = Z_OK;
        // The output is capped at 64 MiB, give or take one chunk, so a small stream cannot expand
        // without bound. A truncated stream ends the loop too, because inflate reports an error
        // once it can make no progress.
        while (status == Z_OK && out.size() < (64 << 20))
        {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof(chunk);
            status = inflate(&z, Z_NO_FLUSH);
            out.append(chunk, int(sizeof(chunk) - z.avail_out));
        }
        inflateEnd(&z);
        // Only a stream that reached its end counts; one cut short or stopped by the cap gives no
        // profile.
        return status == Z_STREAM_END ? out : QByteArray();
    }
}

// FreeImage's bitmaps keep their bottom row first; the program's keep the top
// row first. FreeImage's float-map reader takes the file's rows as top-down,
// where the format stores them bottom-up, so its bitmap already has the top
// row first.
void flip_to_top_down(FREE_IMAGE_FORMAT fif, FIBITMAP* dib)
{
    if (fif != FIF_PFM)
        FreeImage_FlipVertical(dib);
}

void add_missing_png_icc(FIBITMAP* dib, QIODevice& in)
{
    // A profile the reader did deliver is kept, and the file is not searched.
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
    if (icc && icc->data && icc->size)
        return;
    const QByteArray bytes = png_embedded_icc(in);
    // FreeImage copies the profile into the bitmap, so bytes may go out of scope afterwards.
    if (!bytes.isEmpty())
        FreeImage_CreateICCProfile(dib, const_cast<char*>(bytes.constData()), bytes.size());
}

} // namespace

// Returns a bitmap the caller has to unload, or null with load_error 1 when the file cannot be
// opened and 2 when its header is refused or nothing was decoded. On success load_error is not
// written, so the caller must set it beforehand.
FIBITMAP* freeimage_decode_file_in_process(QString const& path, bool raw_preview, int& load_error, int jpeg_size_hint)
{
    freeimage_init();
    const QByteArray name = freeimage_file_name(path);
    const FREE_IMAGE_FORMAT fif = freeimage_format_of_name(name);
    // A JPEG whose Exif block the reader would read past is read into memory,
    // where the block is hidden from the reader.
    QByteArray guarded;
    {
        // The block closes this handle before FreeImage opens the file by name.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
        {
            load_error = 1;
            return nullptr;
        }
        if (!image_header_fits(fif, file))
        {
            load_error = 2;
            return nullptr;
        }
        // The scans have moved the position, so the file is rewound to let readAll start at its
        // first byte.
        if (fif == FIF_JPEG && !jpeg_unsound_exif_blocks(file).empty() && file.seek(0))
            guarded = file.readAll();
    }
    int flags = freeimage_load_flags(fif, raw_preview);
    // FreeImage's JPEG reader takes the wanted size from the upper 16 bits of the flags, hence the
    // cap at 0xffff. A hint of 1024 adds 0x04000000.
    if (fif == FIF_JPEG && jpeg_size_hint > 0)
        flags |= std::min(jpeg_size_hint, 0xffff) << 16;
    FIBITMAP* dib = nullptr;
    // The unsound blocks are not hidden yet: the call scans the bytes again and hides them itself.
    if (!guarded.isEmpty())
        dib = freeimage_load_bytes_in_process(fif, guarded, flags);
    else if (fif != FIF_UNKNOWN)
    {
        dib = FreeImage_Load(fif, name.constData(), flags);
    }
    if (!dib)
    {
        load_error = 2;
        return nullptr;
    }
    if (fif == FIF_PNG)
    {
        // The file is read from its start again, because the profile search begins at the PNG
        // signature.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            add_missing_png_icc(dib, file);
    }
    flip_to_top_down(fif, dib);
    return dib;
}

// Returns the bitmap with the rows as FreeImage delivers them, or null when loading fails. The
// caller owns it.
FIBITMAP* freeimage_load_bytes_in_process(FREE_IMAGE_FORMAT fif, QByteArray const& data, int flags)
{
    const std::vector<qint64> unsound = fif == FIF_JPEG ? jpeg_unsound_exif_blocks(data) : std::vector<qint64>();
    QByteArray bytes = unsound.empty() ? data : jpeg_with_exif_blocks_hidden(data, unsound);
    // The memory stream uses the array's buffer without copying it, so bytes must live until
    // FreeImage_CloseMemory. The const_cast is sound because the stream is only read.
    FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData())),
                                         static_cast<DWORD>(bytes.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(fif, mem, flags);
    FreeImage_CloseMemory(mem);
    return dib;
}

FIBITMAP* freeimage_decode_memory_in_process(QByteArray const& data)
{
    freeimage_init();
    if (data.isEmpty())
        return nullptr;
    FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(data.constData())),
                                         static_cast<DWORD>(data.size()));
    // There is no file name here, so the format is recognised from the content. This stream serves
    // only that purpose; the load below opens another over the same bytes.
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
    FIBITMAP* dib = nullptr;
    if (fif != FIF_UNKNOWN && image_header_fits(fif, data))
    {
        const int flags = fif == FIF_JPEG ? JPEG_ACCURATE : freeimage_load_flags(fif, false);
        dib = freeimage_load_bytes_in_process(fif, data, flags);
    }
    FreeImage_CloseMemory(mem);
    if (!dib)
        return nullptr;
    if (fif == FIF_PNG)
    {
        // QBuffer wants a non-const array, but opened read-only it leaves data unchanged.
        QBuffer buffer(const_cast<QByteArray*>(&data));
        if (buffer.open(QIODevice::ReadOnly))
            add_missing_png_icc(dib, buffer);
    }
    flip_to_top_down(fif, dib);
    return dib;
}

int freeimage_supported_bytes_per_pixel(FIBITMAP* dib)
{
    // Depths below 8 bits divide to 0 and so count as unsupported; 24 bits give 3 and 128 bits
    // give 16.
    const int n = static_cast<int>(FreeImage_GetBPP(dib)) / 8;
    switch (n)
    {
    case 1: case 2: case 3: case 4: case 6: case 8: case 12: case 16:
        return n;
    default:
        return 0;
    }
}

// Expects FIT_RGBAF or FIT_RGBF, since anything but the former is read as the latter. The source
// is left to the caller, and null means that the new bitmap could not be allocated.
FIBITMAP* freeimage_float_to_rgba16(FIBITMAP* dib)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    FIBITMAP* out = FreeImage_AllocateT(FIT_RGBA16, static_cast<int>(w), static_cast<int>(h), 64);
    if (!out)
        return nullptr;
    auto to16 = [](float v) -> WORD {
        // Values are cut, not rounded: 0.5 becomes 32767.5 and then 32767, and anything from 1.0
        // up becomes 65535. The limits are tested before the cast because converting a float
        // outside the range of WORD is undefined. The test is written as !(s > 0) because each
        // comparison with not-a-number is false.
        const float s = v * 65535.f;
        if (!(s > 0.f))
            return 0;  // negative and not-a-number
        return s >= 65535.f ? 65535 : static_cast<WORD>(s);
    };
    for (unsigned y = 0; y < h; ++y)
    {
        FIRGBA16* dst = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(out, static_cast<int>(y)));
        if (type == FIT_RGBAF)
        {
            const FIRGBAF* src = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
            for (unsigned x = 0; x < w; ++x)
                dst[x] = {to16(src[x].red), to16(src[x].green), to16(src[x].blue), to16(src[x].alpha)};
        }
        else
        {
            const FIRGBF* src = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
            // There is no alpha in the source, so the pixels become fully opaque.
            for (unsigned x = 0; x < w; ++x)
                dst[x] = {to16(src[x].red), to16(src[x].green), to16(src[x].blue), 65535};
        }
    }
    return out;
}

// Takes over dib: the result is either dib itself or a replacement, with dib already unloaded. The
// caller must go on with the returned pointer only.
FIBITMAP* freeimage_normalise(FIBITMAP* dib)
{
    FIBITMAP* out = dib;
    switch (FreeImage_GetImageType(dib))
    {
    case FIT_BITMAP:
        if (FreeImage_GetBPP(dib) != 32)
            out = FreeImage_ConvertTo32Bits(dib);
        break;
    case FIT_UINT16:
    case FIT_UINT32:
    case FIT_FLOAT:
    case FIT_DOUBLE:
        // Single-channel types take two steps: the TRUE scales the range of their values linearly
        // to 8 bits, and the result is then widened to 32. The intermediate bitmap is released
        // here. If the first step fails, out is still dib.
        if (FIBITMAP* standard = FreeImage_ConvertToStandardType(dib, TRUE))
        {
            out = FreeImage_ConvertTo32Bits(standard);
            tl::freeimage_unload(standard);
        }
        break;
    case FIT_RGB16:
        out = FreeImage_ConvertToRGBA16(dib);
        break;
    case FIT_RGBF:
    case FIT_RGBAF:
        out = freeimage_float_to_rgba16(dib);
        break;
    // Types without a case, FIT_RGBA16 among them, are passed on unchanged.
    default:
        break;
    }
    if (!out)
        return dib;  // conversion failed: keep what was decoded
    if (out != dib)
        freeimage_unload(dib);
    return out;
}

namespace {

void copy_icc(FIBITMAP* from, FIBITMAP* to)
{
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(from);
    if (icc && icc->data && icc->size)
        FreeImage_CreateICCProfile(to, icc->data, icc->size);
}

// User files are written under a temporary name and renamed once on the disk.
bool write_file(QString const& path, const char* data, qint64 size)
{
    return write_file_checked(path, data, size);
}

} // namespace

bool freeimage_save_bitmap(FIBITMAP* dib, QString const& path, int quality, QString const& format)
{
    freeimage_init();
    if (!dib)
        return false;
    const FREE_IMAGE_FORMAT fif = freeimage_save_format(path, format);
    if (fif < 0)
        return false;
    const unsigned bpp = FreeImage_GetBPP(dib);
    FIBITMAP* target = dib;
    // The bitmap is converted when the format cannot store its depth, and for JPEG also when its
    // 32 bits are not CMYK. target is then a separate bitmap, and that decides the clean-up at the
    // end.
    if (!FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp)) ||
        (fif == FIF_JPEG && bpp == 32 && FreeImage_GetColorType(dib) != FIC_CMYK))
    {
        target = FreeImage_ConvertTo24Bits(dib);
        if (!target)
            return false;
        // The profile is carried over by hand so that the saved file describes the same colours.
        copy_icc(dib, target);
    }
    // FreeImage's encoders expect the bottom row first. Without a conversion this turns the
    // caller's own bitmap upside down until the flip below, so nothing else may use dib during the
    // save.
    FreeImage_FlipVertical(target);
    FIMEMORY* mem = FreeImage_OpenMemory();
    bool ok = FreeImage_SaveToMemory(fif, target, mem, freeimage_save_flags(fif, quality)) == TRUE;
    if (ok)
    {
        BYTE* bytes = nullptr;
        DWORD size = 0;
        // The acquired pointer belongs to the memory stream, so the file has to be written before
        // FreeImage_CloseMemory.
        ok = FreeImage_AcquireMemory(mem, &bytes, &size) && write_file(path, reinterpret_cast<const char*>(bytes), size);
    }
    FreeImage_CloseMemory(mem);
    // Reached whether or not saving worked: the caller's bitmap gets its row order back, a
    // converted copy is released.
    if (target == dib)
        FreeImage_FlipVertical(dib);
    else
        tl::freeimage_unload(target);
    return ok;
}

bool freeimage_save_bitmap_fpng(FIBITMAP* dib, QString const& path, int quality)
{
    if (!dib || FreeImage_GetBPP(dib) != 32)
        return false;
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    // The cast comes first so that the product is formed in size_t: 40000 by 40000 pixels need 6.4
    // billion bytes, more than 32 bits can hold.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4 + 32);
    for (unsigned y = 0; y < h; ++y)
    {
        // The rows are taken in order without a flip, because the program's bitmaps already have
        // the top row first, as PNG does.
        const BYTE* src = FreeImage_GetScanLine(dib, static_cast<int>(y));
        uint8_t* dst = rgba.data() + static_cast<size_t>(y) * w * 4;
        for (unsigned x = 0; x < w; ++x, src += 4, dst += 4)
        {
            // FreeImage's byte order depends on the platform, blue first on little-endian ones, so
            // the channels are picked by its index macros and written as RGBA.
            dst[0] = src[FI_RGBA_RED];
            dst[1] = src[FI_RGBA_GREEN];
            dst[2] = src[FI_RGBA_BLUE];
            dst[3] = src[FI_RGBA_ALPHA];
        }
    }
    std::vector<uint8_t> icc;
    const FIICCPROFILE* block = FreeImage_GetICCProfile(dib);
    if (block && block->data && block->size)
        icc.assign(static_cast<const uint8_t*>(block->data), static_cast<const uint8_t*>(block->data) + block->size);
    std::vector<uint8_t> file;
    // Quality only chooses between two flag values: up to 49, with -1 included, it passes 1, and
    // from 50 on 0. icc stays empty when the bitmap has no profile.
    if (!fpng::fpng_encode_image_to_memory(rgba.data(), w, h, 4, file, quality <= 49 ? 1 : 0, icc))
        return false;
    return write_file(path, reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
}

} // namespace tl

namespace {

// Works like fread and returns the number of whole items. With 10 bytes, the position at 4 and two
// items of 4 asked for, the first takes bytes 4 to 7; the last 2 bytes are copied too, the
// position becomes 10 and the result is 1.
unsigned DLL_CALLCONV qbytearray_read(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* h = static_cast<QByteArrayIOHandle*>(handle);
    auto* dst = static_cast<char*>(buffer);
    for (unsigned i = 0; i < count; ++i)
    {
        // Signed, because a seek may have gone past the end. left is then negative, nothing is
        // copied and the position returns to the end.
        const qint64 left = h->data->size() - h->pos;
        if (left < static_cast<qint64>(size))
        {
            if (left > 0)
                std::memcpy(dst, h->data->constData() + h->pos, static_cast<size_t>(left));
            h->pos = h->data->size();
            return i;
        }
        std::memcpy(dst, h->data->constData() + h->pos, size);
        h->pos += size;
        dst += size;
    }
    return count;
}

// Overwrites from the position on and grows the array only as far as needed: 4 bytes written at
// position 8 of a 10-byte array make it 12 long. The non-const data() detaches a shared array, so
// other copies keep their bytes.
unsigned DLL_CALLCONV qbytearray_write(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* h = static_cast<QByteArrayIOHandle*>(handle);
    const qint64 n = static_cast<qint64>(size) * count;
    if (h->pos + n > h->data->size())
        h->data->resize(static_cast<int>(h->pos + n));
    std::memcpy(h->data->data() + h->pos, buffer, static_cast<size_t>(n));
    h->pos += n;
    return count;
}

// A refused seek returns -1 and leaves the position alone. SEEK_END usually comes with a negative
// offset: -4 on 10 bytes gives 6. Positions past the end are accepted; a read there returns no
// bytes, and a write grows the array.
int DLL_CALLCONV qbytearray_seek(fi_handle handle, long offset, int origin)
{
    auto* h = static_cast<QByteArrayIOHandle*>(handle);
    qint64 pos;
    switch (origin)
    {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = h->pos + offset; break;
    case SEEK_END: pos = h->data->size() + offset; break;
    default: return -1;
    }
    if (pos < 0)
        return -1;
    h->pos = pos;
    return 0;
}

long DLL_CALLCONV qbytearray_tell(fi_handle handle)
{
    return static_cast<long>(static_cast<QByteArrayIOHandle*>(handle)->pos);
}

} // namespace

// The handle given to FreeImage along with io must point to a QByteArrayIOHandle whose data
// outlives the calls, since the callbacks cast it unchecked. Without writable there is no write
// callback, so such an io serves loading only.
void setQByteArrayIO(FreeImageIO* io, bool writable)
{
    io->read_proc = qbytearray_read;
    io->write_proc = writable ? qbytearray_write : nullptr;
    io->seek_proc = qbytearray_seek;
    io->tell_proc = qbytearray_tell;
}
