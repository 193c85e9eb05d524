#include "tl/files/checked_image_read.h"

#include "tl/decoder/decoded_bitmap.h"
#include "tl/decoder/decoder_client.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"
#include "tl/files/image_header_check_formats.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>

namespace tl {

namespace {

// The raster formats the checked read takes: what FreeImage's signatures
// tell the bytes are (its header check judges them) and the name of Qt's
// reader for it.
const char* qt_format(FREE_IMAGE_FORMAT fif)
{
    static const struct
    {
        FREE_IMAGE_FORMAT fif;
        const char* name;
    } formats[] = {
        {FIF_PNG, "png"},     {FIF_JPEG, "jpeg"},   {FIF_TIFF, "tiff"},  {FIF_BMP, "bmp"},    {FIF_GIF, "gif"},
        {FIF_PBM, "pbm"},     {FIF_PBMRAW, "pbm"},  {FIF_PGM, "pgm"},    {FIF_PGMRAW, "pgm"}, {FIF_PPM, "ppm"},
        {FIF_PPMRAW, "ppm"},  {FIF_ICO, "ico"},     {FIF_TARGA, "tga"},  {FIF_WEBP, "webp"},  {FIF_PSD, "psd"},
        {FIF_HDR, "hdr"},
    };
    for (const auto& f : formats)
        if (f.fif == fif)
            return f.name;
    return nullptr;
}

unsigned DLL_CALLCONV read_device(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    const qint64 got = static_cast<QIODevice*>(handle)->read(static_cast<char*>(buffer), qint64(size) * count);
    return got <= 0 ? 0 : unsigned(got / size);
}

int DLL_CALLCONV seek_device(fi_handle handle, long offset, int origin)
{
    auto* in = static_cast<QIODevice*>(handle);
    const qint64 base = origin == SEEK_CUR ? in->pos() : origin == SEEK_END ? in->size() : 0;
    // Signature checks may look past a short file's end; nothing is there.
    const qint64 to = base + offset;
    return to >= 0 && to <= in->size() && in->seek(to) ? 0 : -1;
}

long DLL_CALLCONV tell_device(fi_handle handle)
{
    return long(static_cast<QIODevice*>(handle)->pos());
}

// The format of the picture on the device when the checked read takes it,
// with the size its header declares. The bytes decide, never a file name,
// and no Qt plug-in looks at bytes of a format it was not chosen for (SVG's
// would draw a few bytes at any size they declare).
struct listed_picture
{
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    QByteArray name;
    QSize size;
};

listed_picture listed_format(QIODevice& in)
{
    freeimage_init();
    if (!in.seek(0))
        return {};
    FreeImageIO io{read_device, nullptr, seek_device, tell_device};
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(&io, static_cast<fi_handle>(&in), 0);
    const char* name = qt_format(fif);
    if (!name || !in.seek(0))
        return {};
    QImageReader reader(&in, name);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return {};
    return {fif, name, reader.size()};
}

QImage read_checked(QIODevice& in)
{
    QByteArray format;
    if (!checked_image_header(in, &format) || !in.seek(0))
        return QImage();
    QImageReader reader(&in, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

bool checked_image_header(QIODevice& in, QByteArray* format)
{
    if (format)
        format->clear();
    const listed_picture picture = listed_format(in);
    if (picture.name.isEmpty() || picture.size.isEmpty() ||
        !header_check::pixels_within_bound(picture.size.width(), picture.size.height()))
        return false;
    if (!image_header_fits(picture.fif, in))
        return false;
    if (format)
        *format = picture.name;
    return true;
}

QImage read_image_checked_in_process(QIODevice& in)
{
    return read_checked(in);
}

namespace {

// The program's own pictures, compiled into it (":/..."): not outside
// bytes, and no other process can read them.
bool is_own_resource(QString const& path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

// The read runs in a decoder process.
QImage read_in_decoder(QByteArray const& path, QByteArray const* bytes)
{
    decoder::request asked;
    asked.kind = decoder::request_kind::qt_read;
    asked.path = path;
    std::optional<decoder::answer> got = decoder::ask(asked, bytes);
    return got && got->picture.valid() ? decoder::take_image(std::move(got->picture)) : QImage();
}

} // namespace

QImage read_image_any_format(QString const& path)
{
    if (decoder::in_process() || is_own_resource(path))
        return QImage(path);
    decoder::request asked;
    asked.kind = decoder::request_kind::qt_read;
    asked.flags = decoder::qt_read_any_format;
    asked.path = QFile::encodeName(path);
    std::optional<decoder::answer> got = decoder::ask(asked);
    return got && got->picture.valid() ? decoder::take_image(std::move(got->picture)) : QImage();
}

QImage read_image_checked(QString const& path)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    if (!decoder::in_process() && !is_own_resource(path))
        return read_in_decoder(QFile::encodeName(path), nullptr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read_checked(file);
}

QImage read_image_checked(QByteArray const& bytes)
{
    if (!decoder::in_process())
        return read_in_decoder(QByteArray(), &bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read_checked(buffer);
}

QSize declared_image_size(QString const& path)
{
    if (!QFileInfo(path).isFile())
        return QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    return listed_format(file).size;
}

namespace {

// The image/... types the data carries, PNG first.
QStringList encoded_image_types(QMimeData const& mime)
{
    QStringList types;
    for (const QString& type : mime.formats()) {
        if (!type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            continue;
        if (type.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0)
            types.prepend(type);
        else
            types.append(type);
    }
    return types;
}

} // namespace

bool mime_offers_image(QMimeData const& mime)
{
    return mime.hasImage() || !encoded_image_types(mime).isEmpty();
}

QImage read_mime_image_checked(QMimeData const& mime)
{
    const QStringList types = encoded_image_types(mime);
    for (const QString& type : types) {
        const QImage picture = read_image_checked(mime.data(type));
        if (!picture.isNull())
            return picture;
    }
    // Asking for the picture object makes Qt decode the bytes of the image
    // types without any check; only data without them (a picture this program
    // put on the clipboard) is asked.
    if (!types.isEmpty() || !mime.hasImage())
        return QImage();
    const QImage picture = qvariant_cast<QImage>(mime.imageData());
    if (picture.isNull() || !header_check::pixels_within_bound(picture.width(), picture.height()))
        return QImage();
    return picture;
}

} // namespace tl
