// JPEG 2000: a codestream's packets may be empty, so no size of data tells a
// real picture from a few bytes claiming a large one. Its size, components
// and tile grid, read from the codestream's SIZ segment (what the decoder
// allocates for, whatever a JP2 file's own header box says), are held to the
// decode budget instead.
#include "tl/files/image_header_check_formats.h"

#include <QIODevice>

#include <cmath>

namespace tl::header_check {

namespace {

const QByteArray codestream_start("\xff\x4f\xff\x51", 4);
const QByteArray jp2_signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);

// OpenJPEG holds every sample as 32 bits until FreeImage copies the picture
// into its bitmap: an RGBA 8-bit pixel takes 20 bytes.
constexpr double sample_bytes_held = 4;
constexpr double rgba_pixel_bytes = 4 * sample_bytes_held + 4;
// What OpenJPEG holds for every tile whatever its size (measured: about 9 KB,
// and 1 KB more a component), and the most of it a decode may take.
constexpr double tile_bytes = 9 * 1024;
constexpr double tile_bytes_a_component = 1024;
constexpr double tile_structures_max = 16 << 20;

// A JP2 header's palette: the columns each entry holds, which OpenJPEG
// makes components of the picture, and the largest column's bytes a sample.
struct jp2_palette
{
    int columns = 0;
    double sample_bytes = 1;
};

// Reads the palette (pclr) of the header box's boxes, from at to end.
// OpenJPEG applies a palette only with its component mapping (cmap), which
// follows it and maps every column; without the mapping it drops it. False
// when a box breaks off or overruns the header box.
bool read_palette(QIODevice& in, qint64 at, qint64 end, jp2_palette& palette)
{
    int columns = 0;
    double sample_bytes = 1;
    while (at < end) {
        const QByteArray head = in.seek(at) ? in.read(8 + 3) : QByteArray();
        if (head.size() < 8)
            return false;
        const qint64 length = qint64(be_at(head, 0, 4));
        // A length of 0 (to the file's end) OpenJPEG refuses inside the
        // header box; one of 1 (in eight more bytes) no writer gives a box
        // so small.
        if (length < 8 || length > end - at)
            return false;
        if (head.mid(4, 4) == "pclr") {
            if (length < 8 + 3 || head.size() < 8 + 3)
                return false;
            columns = quint8(head[8 + 2]);
            const QByteArray depths = in.read(columns);
            if (depths.size() < columns || length < 8 + 3 + columns)
                return false;
            for (int i = 0; i < columns; ++i)
                sample_bytes = qMax(sample_bytes, (quint8(depths[i]) & 0x7f) + 1 > 8 ? 2.0 : 1.0);
        } else if (head.mid(4, 4) == "cmap" && columns > 0) {
            palette.columns = columns;
            palette.sample_bytes = sample_bytes;
        }
        at += length;
    }
    return true;
}

// Moves to the contiguous codestream box of a JP2 file, reading the
// header box's palette on the way; false when the boxes end, or break off,
// before it.
bool seek_codestream_box(QIODevice& in, jp2_palette& palette)
{
    qint64 at = 0;
    for (;;) {
        if (!in.seek(at))
            return false;
        const QByteArray head = in.read(16);
        if (head.size() < 8)
            return false;
        qint64 length = qint64(be_at(head, 0, 4));
        qint64 header = 8;
        if (length == 1) { // the length in the next eight bytes
            if (head.size() < 16 || be_at(head, 8, 8) > quint64(in.size()))
                return false;
            length = qint64(be_at(head, 8, 8));
            header = 16;
        }
        if (head.mid(4, 4) == "jp2c")
            return in.seek(at + header);
        if (length == 0 || length < header) // the last box, or a length that would not move on
            return false;
        if (head.mid(4, 4) == "jp2h" && !read_palette(in, at + header, qMin(at + length, in.size()), palette))
            return false;
        at += length;
    }
}

} // namespace

bool jpeg2000_fits(QIODevice& in)
{
    const QByteArray start = in.read(12);
    jp2_palette palette;
    if (start.startsWith(jp2_signature)) {
        if (!seek_codestream_box(in, palette))
            return false;
    } else if (!start.startsWith(codestream_start)) {
        return true; // neither form: FreeImage refuses it itself
    } else if (!in.seek(0)) {
        return false;
    }
    // SOC, SIZ and its length, capabilities, the grid's size and the
    // picture's offset on it, the tiles' size and offset, the components.
    const QByteArray siz = in.read(2 + 2 + 2 + 2 + 8 * 4 + 2);
    if (siz.size() < 42 || !siz.startsWith(codestream_start))
        return false;
    const double grid_width = double(be_at(siz, 8, 4)), grid_height = double(be_at(siz, 12, 4));
    const double width = grid_width - double(be_at(siz, 16, 4)), height = grid_height - double(be_at(siz, 20, 4));
    const double tile_width = double(be_at(siz, 24, 4)), tile_height = double(be_at(siz, 28, 4));
    const double tiles_x = std::ceil((grid_width - double(be_at(siz, 32, 4))) / tile_width);
    const double tiles_y = std::ceil((grid_height - double(be_at(siz, 36, 4))) / tile_height);
    if (width <= 0 || height <= 0 || !pixels_within_bound(width, height) || tile_width == 0 || tile_height == 0 ||
        tiles_x < 1 || tiles_y < 1)
        return false;
    // FreeImage shows one, three or four components (of another number the
    // first alone, once all are decoded), of at most 16 bits.
    const int components = int(be_at(siz, 40, 2));
    if (components < 1 || components > 4)
        return false;
    const QByteArray sizes = in.read(3 * components);
    if (sizes.size() < 3 * components)
        return false;
    double sample_bytes = 1;
    for (int i = 0; i < components; ++i) {
        const int bits = (quint8(sizes[3 * i]) & 0x7f) + 1;
        if (bits > 16)
            return false;
        sample_bytes = qMax(sample_bytes, bits > 8 ? 2.0 : 1.0);
    }
    const double tiles = tiles_x * tiles_y * (tile_bytes + components * tile_bytes_a_component);
    if (tiles > tile_structures_max)
        return false;
    // A palette's columns are components of the picture OpenJPEG hands on
    // (255 from one took 4.1 GB), made while it still holds the codestream's.
    double pixel_bytes = components * (sample_bytes_held + sample_bytes);
    if (palette.columns > 0)
        pixel_bytes = components * sample_bytes_held + palette.columns * (sample_bytes_held + palette.sample_bytes);
    return within_decode_budget(width * height * pixel_bytes + tiles, double(in.size()), rgba_pixel_bytes);
}

} // namespace tl::header_check
