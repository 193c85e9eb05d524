// TIFF layouts FreeImage's readers take apart by whole bytes or whole tiles:
// planes apart at fewer than 8 bits a sample, and tiles far larger than the
// picture.
#include "image_header_check_test_util.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

namespace image_header_check_tiff_test {

using image_header_check_test::encoded;
using image_header_check_test::expect_decodes;
using image_header_check_test::little_endian;
using image_header_check_test::tiff_file;

// A little-endian uncompressed 16 x 16 TIFF of samples x bits in one strip,
// or one strip a plane.
QByteArray strip_tiff(int photometric, int samples, int bits, int planar)
{
    const int strips = planar == 2 ? samples : 1;
    const int strip_bytes = planar == 2 ? (16 * bits + 7) / 8 * 16 : (16 * bits * samples + 7) / 8 * 16;
    QByteArray depths;
    for (int i = 0; i < samples; ++i)
        depths += little_endian(quint64(bits), 2);
    auto file = [&](quint32 data_at) {
        QByteArray offsets, counts;
        for (int i = 0; i < strips; ++i)
            offsets += little_endian(data_at + quint32(i * strip_bytes), 4),
                counts += little_endian(quint32(strip_bytes), 4);
        return tiff_file(true, false,
                         {{256, 3, 1, little_endian(16, 2)}, {257, 3, 1, little_endian(16, 2)},
                          {258, 3, quint32(samples), depths}, {259, 3, 1, little_endian(1, 2)},
                          {262, 3, 1, little_endian(quint64(photometric), 2)}, {273, 4, quint32(strips), offsets},
                          {277, 3, 1, little_endian(quint64(samples), 2)}, {278, 3, 1, little_endian(16, 2)},
                          {279, 4, quint32(strips), counts}, {284, 3, 1, little_endian(quint64(planar), 2)}},
                         strips * strip_bytes);
    };
    const QByteArray sized = file(0);
    return file(quint32(sized.size() - strips * strip_bytes));
}

// The planar entry of a TIFF FreeImage wrote, set to planes apart.
QByteArray planes_apart(QByteArray tiff)
{
    const QByteArray contiguous("\x1c\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
    const int at = tiff.indexOf(contiguous);
    EXPECT_GE(at, 0);
    return at < 0 ? tiff : tiff.replace(at + 8, 1, "\x02");
}

// FreeImage's generic and CMYK readers step through a plane by bits / 8
// bytes a sample: at 1, 2 or 4 bits, 0 (Debian's FreeImage asserts, the
// program aborts). Such pictures with their samples together still load.
TEST(ImageHeaderCheckTiff, PlanesApartNeedWholeBytesASample)
{
    const QByteArray bilevel = encoded(FIF_TIFF, 16, 16, 1, TIFF_NONE);
    const QByteArray grey4 = encoded(FIF_TIFF, 16, 16, 4, TIFF_NONE);
    const QByteArray grey8 = encoded(FIF_TIFF, 16, 16, 8, TIFF_NONE);
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool fits;
    } cases[] = {
        {"bilevel", bilevel, true},
        {"bilevel, planes apart", planes_apart(bilevel), false},
        {"grey 4", grey4, true},
        {"grey 4, planes apart", planes_apart(grey4), false},
        {"grey 8, planes apart", planes_apart(grey8), true},
        {"RGB 4", strip_tiff(2, 3, 4, 1), true},
        {"RGB 4, planes apart", strip_tiff(2, 3, 4, 2), false},
        {"grey 2, planes apart", strip_tiff(1, 1, 2, 2), false},
        {"CMYK 4, planes apart", strip_tiff(5, 4, 4, 2), false},
        {"RGB 8, planes apart", strip_tiff(2, 3, 8, 2), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tl::image_header_fits(FIF_TIFF, c.bytes), c.fits) << c.name;
    for (const QByteArray& whole : {bilevel, grey4, planes_apart(grey8), strip_tiff(2, 3, 8, 2)})
        expect_decodes(whole, 16);
}

// An RGB 8-bit picture of width x height in tiles of tile_width x
// tile_height, coded as compression, with tile_bytes of data in its tiles.
QByteArray tiled_tiff(quint32 compression, quint32 width, quint32 height, quint32 tile_width, quint32 tile_height,
                      int tile_bytes)
{
    const quint32 tiles = (width + tile_width - 1) / tile_width * ((height + tile_height - 1) / tile_height);
    const int each = tile_bytes / int(tiles);
    auto file = [&](quint32 data_at) {
        QByteArray offsets, counts;
        for (quint32 i = 0; i < tiles; ++i)
            offsets += little_endian(data_at + i * quint32(each), 4), counts += little_endian(quint32(each), 4);
        return tiff_file(true, false,
                         {{256, 4, 1, little_endian(width, 4)}, {257, 4, 1, little_endian(height, 4)},
                          {258, 3, 3, little_endian(0x0008'0008'0008, 6)}, {259, 3, 1, little_endian(compression, 2)},
                          {262, 3, 1, little_endian(2, 2)}, {277, 3, 1, little_endian(3, 2)},
                          {284, 3, 1, little_endian(1, 2)}, {322, 4, 1, little_endian(tile_width, 4)},
                          {323, 4, 1, little_endian(tile_height, 4)}, {324, 4, tiles, offsets},
                          {325, 4, tiles, counts}},
                         each * int(tiles));
    };
    const QByteArray sized = file(0);
    return file(quint32(sized.size() - each * int(tiles)));
}

// FreeImage allocates and clears one whole tile however few pixels the
// picture has: a tile's decoded bytes are held to the decode budget in
// every coding, those with a least size of data too (a 16 x 16 picture in
// one tile of 65536 x 65536 took 12.9 GB). Tiles as tiffcp writes them
// (256 x 256) pass and load.
TEST(ImageHeaderCheckTiff, TilesAreHeldToTheDecodeBudget)
{
    const struct
    {
        const char* coding;
        quint32 compression;
    } codings[] = {{"none", 1}, {"LZW", 5}, {"deflate", 8}, {"PackBits", 32773}, {"JPEG", 7}, {"zstd", 50000}};
    const struct
    {
        quint32 tile_width, tile_height;
        bool fits;
    } tiles[] = {
        {16, 16, true}, {256, 256, true}, {65536, 65536, false}, {65536, 16384, false}, {16, 16777216, false},
    };
    for (const auto& coding : codings)
        for (const auto& tile : tiles)
            EXPECT_EQ(tl::image_header_fits(FIF_TIFF, tiled_tiff(coding.compression, 16, 16, tile.tile_width,
                                                                 tile.tile_height, 1024)),
                      tile.fits)
                << coding.coding << ", tiles of " << tile.tile_width << " x " << tile.tile_height;
    // A picture smaller than its one tile, the tile's data whole.
    const QByteArray ordinary = tiled_tiff(1, 20, 12, 256, 256, 256 * 256 * 3);
    EXPECT_TRUE(tl::image_header_fits(FIF_TIFF, ordinary));
    expect_decodes(ordinary, 20);
    // A large picture in ordinary tiles is held by its data, as before.
    EXPECT_TRUE(tl::image_header_fits(FIF_TIFF, tiled_tiff(1, 512, 512, 256, 256, 512 * 512 * 3)));
    EXPECT_FALSE(tl::image_header_fits(FIF_TIFF, tiled_tiff(1, 512, 512, 256, 256, 512 * 512)));
}

} // namespace image_header_check_tiff_test
