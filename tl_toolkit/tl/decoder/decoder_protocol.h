#pragma once

// What the program asks of a decoder process and what it answers. Picture
// bytes and decoded pictures travel in shared blocks beside the messages.

#include <QByteArray>

namespace tl::decoder {

enum class request_kind : qint32
{
    decode_file = 1,  // FreeImage's decode of the file at path
    decode_memory,    // of the bytes, told by their content
    load_bytes,       // of the bytes as fif with flags
    header,           // FreeImage's header read (no pixels) of the file or bytes as fif
    file_header,      // the same through FreeImage's own file read (camera raw files)
    qt_read,          // the checked Qt read of the file or bytes
    send_pixels,      // the pixels of the bitmap held, in a block after all
    release,          // lets the bitmap held go; no answer
};

// A qt_read's flags: any format Qt reads, without the check.
constexpr qint32 qt_read_any_format = 1;

struct request
{
    request_kind kind = request_kind::decode_file;
    qint32 fif = -1;
    qint32 flags = 0;
    bool raw_preview = false;
    qint32 size_hint = 0;     // a JPEG's scaled decode
    qint32 preview_size = 0;  // a preview: reduced in the decoder
    bool prepare = false;     // the pixels normalised as a load leaves them
    bool size_check = true;   // off only through the tests' seam
    // A decoded bitmap's pixels stay in the decoder, for the program to
    // read from there (release ends that); else they come in the block.
    bool pixels_held = false;
    QByteArray path;          // empty: the bytes came in a block
    quint64 data_bytes = 0;   // the bytes in that block

    QByteArray encode() const;
    static bool decode(QByteArray const& bytes, request& out);
};

struct reply
{
    bool answered = false;  // false: the decoder could not take the request
    qint32 load_error = 0;  // a file decode: 1 cannot be opened, 2 nothing decoded
    // A header read's picture, when one was read.
    bool has_header = false;
    qint32 width = 0;
    qint32 height = 0;
    quint32 bits_a_pixel = 0;
    quint64 block_bytes = 0;  // the decoded picture's block, beside the reply
    // Where the pixels of a bitmap held lie in the decoder's memory.
    quint64 pixels_address = 0;
    quint64 pixels_bytes = 0;

    QByteArray encode() const;
    static bool decode(QByteArray const& bytes, reply& out);
};

} // namespace tl::decoder
