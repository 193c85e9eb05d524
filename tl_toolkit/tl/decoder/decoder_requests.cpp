// The program's side of the decodes that run in a decoder process: each
// asks this thread's decoder, or runs the decode here inside a decoder.
#include "tl/decoder/decoded_bitmap.h"
#include "tl/decoder/decoder_client.h"
#include "tl/files/freeimage_codec.h"

#include <QFile>

namespace tl {

namespace {

FIBITMAP* bitmap_of(std::optional<decoder::answer>& got)
{
    // Null covers both a missing answer and an answer without a picture; callers that need the
    // difference look at got themselves.
    if (!got || !got->picture.valid())
        return nullptr;
    // Pixels that came apart from the picture are handed over by release(), so got no longer owns
    // them afterwards.
    if (got->pixels)
        return decoder::take_bitmap(got->picture, got->pixels.release(), got->pixel_bytes);
    return decoder::take_bitmap(std::move(got->picture));
}

} // namespace

FIBITMAP* freeimage_decode_file(QString const& path, bool raw_preview, int& load_error, int jpeg_size_hint,
                                freeimage_decode_options const& how)
{
    // Inside a decoder the work is done here instead of being asked of another process. The
    // options in how are not applied on this path: the service prepares and reduces the bitmap
    // after the decode.
    if (decoder::in_process())
        return freeimage_decode_file_in_process(path, raw_preview, load_error, jpeg_size_hint);
    decoder::request asked;
    asked.kind = decoder::request_kind::decode_file;
    asked.path = QFile::encodeName(path);
    asked.raw_preview = raw_preview;
    asked.size_hint = jpeg_size_hint;
    asked.prepare = how.prepare;
    asked.preview_size = how.preview_size;
    std::optional<decoder::answer> got = decoder::ask(asked);
    FIBITMAP* dib = bitmap_of(got);
    // With a bitmap the error is 0. Without one it is the decoder's own code, or 2 when there was
    // no answer or the answer gave no code.
    load_error = dib ? 0 : got && got->said.load_error ? got->said.load_error : 2;
    return dib;
}

FIBITMAP* freeimage_decode_memory(QByteArray const& data, freeimage_decode_options const& how)
{
    if (decoder::in_process())
        return freeimage_decode_memory_in_process(data);
    // Empty data returns before any decoder is asked.
    if (data.isEmpty())
        return nullptr;
    decoder::request asked;
    asked.kind = decoder::request_kind::decode_memory;
    asked.prepare = how.prepare;
    asked.preview_size = how.preview_size;
    std::optional<decoder::answer> got = decoder::ask(asked, &data);
    return bitmap_of(got);
}

FIBITMAP* freeimage_load_bytes(FREE_IMAGE_FORMAT fif, QByteArray const& data, int flags)
{
    if (decoder::in_process())
        return freeimage_load_bytes_in_process(fif, data, flags);
    decoder::request asked;
    asked.kind = decoder::request_kind::load_bytes;
    asked.fif = fif;
    asked.flags = flags;
    // The bytes go beside the request, not in it. prepare stays false, so the service skips its
    // pixel preparation for this kind.
    std::optional<decoder::answer> got = decoder::ask(asked, &data);
    return bitmap_of(got);
}

} // namespace tl
