/*
 * Turns requests and replies into byte messages and back with QDataStream. Each encode() writes a
 * magic number and then the fields in a fixed order, and its decode() must read the same types in
 * the same order, since nothing in the bytes names a field.
 */
#include "tl/decoder/decoder_protocol.h"

#include <QDataStream>

namespace tl::decoder {

namespace {

constexpr quint32 request_magic = 0x56445251;  // "VDRQ"
constexpr quint32 reply_magic = 0x56445250;    // "VDRP"

} // namespace

QByteArray request::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << request_magic << qint32(kind) << fif << flags << raw_preview << size_hint << preview_size << prepare
        << size_check << path << data_bytes << pixels_held;
    return bytes;
}

bool request::decode(QByteArray const& bytes, request& out)
{
    QDataStream in(bytes);
    quint32 magic = 0;
    qint32 kind = 0;
    in >> magic >> kind >> out.fif >> out.flags >> out.raw_preview >> out.size_hint >> out.preview_size >>
        out.prepare >> out.size_check >> out.path >> out.data_bytes >> out.pixels_held;
    out.kind = request_kind(kind);
    // Kinds outside decode_file to release are refused, so a kind added after release has to move
    // this bound. The fields of out are already overwritten when this returns false.
    return in.status() == QDataStream::Ok && magic == request_magic && kind >= qint32(request_kind::decode_file) &&
           kind <= qint32(request_kind::release);
}

QByteArray reply::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << reply_magic << answered << load_error << has_header << width << height << bits_a_pixel << block_bytes << pixels_address << pixels_bytes;
    return bytes;
}

bool reply::decode(QByteArray const& bytes, reply& out)
{
    QDataStream in(bytes);
    quint32 magic = 0;
    in >> magic >> out.answered >> out.load_error >> out.has_header >> out.width >> out.height >> out.bits_a_pixel >>
        out.block_bytes >> out.pixels_address >> out.pixels_bytes;
    // A message that ends early sets the stream's status, so a cut-off reply is refused as well as
    // one with the wrong magic.
    return in.status() == QDataStream::Ok && magic == reply_magic;
}

} // namespace tl::decoder
