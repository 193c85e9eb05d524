/*
 * Reads a picture's size and depth through FreeImage without decoding its pixels. The public reads
 * have two routes: inside a decoder process they call FreeImage directly, elsewhere they fill a
 * request, pass it to decoder::ask and turn the answer into the same result type. On the direct
 * route, three callbacks let FreeImage read from a QIODevice. Failure on either route comes back
 * as an empty optional.
 */
#include "tl/files/freeimage_header_read.h"

#include "tl/decoder/decoded_bitmap.h"
#include "tl/decoder/decoder_client.h"
#include "tl/files/freeimage_codec.h"

#include <QBuffer>
#include <QFile>

#include <climits>

namespace tl {

namespace {

// Follows fread: the result counts whole items, so 10 bytes got for items of 4 give 2. A size of 0
// would divide by zero, and a read error (-1) is reported as 0 items.
unsigned DLL_CALLCONV device_read(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    const qint64 got = static_cast<QIODevice*>(handle)->read(static_cast<char*>(buffer), qint64(size) * count);
    return got <= 0 ? 0 : unsigned(got / size);
}

int DLL_CALLCONV device_seek(fi_handle handle, long offset, int origin)
{
    auto* in = static_cast<QIODevice*>(handle);
    // Origins other than SEEK_CUR and SEEK_END count from the start of the device.
    const qint64 base = origin == SEEK_CUR ? in->pos() : origin == SEEK_END ? in->size() : 0;
    return base + offset >= 0 && in->seek(base + offset) ? 0 : -1;
}

long DLL_CALLCONV device_tell(fi_handle handle)
{
    return long(static_cast<QIODevice*>(handle)->pos());
}

// Takes the bitmap over: it is unloaded here once its size and depth are copied, so the caller
// must not use it again.
std::optional<freeimage_header_picture> picture_of(FIBITMAP* dib)
{
    if (!dib)
        return std::nullopt;
    // Sides past int are far past the bound either way.
    const freeimage_header_picture picture{QSize(int(qMin<quint64>(FreeImage_GetWidth(dib), INT_MAX)),
                                                 int(qMin<quint64>(FreeImage_GetHeight(dib), INT_MAX))),
                                           FreeImage_GetBPP(dib)};
    FreeImage_Unload(dib);
    return picture;
}

std::optional<freeimage_header_picture> asked(decoder::request const& request, QByteArray const* bytes)
{
    const std::optional<decoder::answer> got = decoder::ask(request, bytes);
    if (!got || !got->said.has_header)
        return std::nullopt;
    return freeimage_header_picture{QSize(got->said.width, got->said.height), got->said.bits_a_pixel};
}

} // namespace

std::optional<freeimage_header_picture> freeimage_read_header_in_process(FREE_IMAGE_FORMAT fif, QIODevice& in)
{
    freeimage_init();
    // FreeImage reads from the device's current position, so the device is put back to its first
    // byte.
    if (!in.seek(0))
        return std::nullopt;
    FreeImageIO io{device_read, nullptr, device_seek, device_tell};
    return picture_of(FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&in), FIF_LOAD_NOPIXELS));
}

std::optional<freeimage_header_picture> freeimage_read_header(FREE_IMAGE_FORMAT fif, QIODevice& in)
{
    if (decoder::in_process())
        return freeimage_read_header_in_process(fif, in);
    decoder::request request;
    request.kind = decoder::request_kind::header;
    request.fif = fif;
    // A file sends only its encoded name, and its read position stays put. Classes derived from
    // QFile match this cast too.
    if (auto* file = qobject_cast<QFile*>(&in)) {
        request.path = QFile::encodeName(file->fileName());
        return asked(request, nullptr);
    }
    QByteArray bytes;
    // A QBuffer hands over its array without being read or moved. Other devices are rewound and
    // left at their end; if the rewind fails, the request goes out with an empty array.
    if (auto* buffer = qobject_cast<QBuffer*>(&in))
        bytes = buffer->data();
    else if (in.seek(0))
        bytes = in.readAll();
    return asked(request, &bytes);
}

std::optional<freeimage_header_picture> freeimage_read_file_header_in_process(FREE_IMAGE_FORMAT fif,
                                                                              QString const& path)
{
    freeimage_init();
    return picture_of(FreeImage_Load(fif, freeimage_file_name(path).constData(), FIF_LOAD_NOPIXELS));
}

std::optional<freeimage_header_picture> freeimage_read_file_header(FREE_IMAGE_FORMAT fif, QString const& path)
{
    if (decoder::in_process())
        return freeimage_read_file_header_in_process(fif, path);
    decoder::request request;
    request.kind = decoder::request_kind::file_header;
    request.fif = fif;
    request.path = QFile::encodeName(path);
    return asked(request, nullptr);
}

} // namespace tl
