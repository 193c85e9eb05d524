/*
 * Packs a FreeImage bitmap or a Qt image into one shared block and rebuilds it around the same
 * memory later. A writer streams everything but the pixels into a description, gets a block from
 * block_for and copies the pixels in behind it; a taker finds both again through read_description,
 * reads the fields back and checks them before it wraps the pixels. The stream holds bare fields
 * without names, so each writer and its reader must keep the same order. A rebuilt FIBITMAP is
 * entered in a map guarded by wrapped_mutex, where freeimage_unload finds which memory to give
 * back; a QImage carries a cleanup function for that instead.
 */
#include "tl/decoder/decoded_bitmap.h"

#include <QByteArray>
#include <QColorSpace>
#include <QDataStream>
#include <QMap>
#include <QVector>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace tl {

namespace {

// What is given back once a bitmap is gone. For a block, base is the start of the map, which lies
// before the pixels' address that serves as the key.
struct mapped_pixels
{
    void* base;
    std::size_t bytes;  // 0: memory from allocate_picture_memory
};

// The bitmaps that wrap a decoder's block, by their pixels' address: a
// bitmap released some other way cannot be taken for one of them, since its
// pixels never lay in a block still mapped.
std::mutex wrapped_mutex;
// Callers hold wrapped_mutex for as long as they use the reference.
std::unordered_map<void const*, mapped_pixels>& wrapped()
{
    static std::unordered_map<void const*, mapped_pixels> maps;
    return maps;
}

} // namespace

// Takes any bitmap: for one that is not in the map, the entry stays {nullptr, 0} and the last step
// is a std::free of null, which does nothing.
void freeimage_unload(FIBITMAP* dib)
{
    if (!dib)
        return;
    mapped_pixels map{nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(wrapped_mutex);
        // The pixels' address has to be asked for while the bitmap still exists. The entry is
        // erased before the memory goes, because another thread may get the same address right
        // after and enter it anew.
        auto const found = wrapped().find(FreeImage_GetBits(dib));
        if (found != wrapped().end()) {
            map = found->second;
            wrapped().erase(found);
        }
    }
    // The bitmap goes first and its pixels' memory after it; FreeImage does not free pixels it
    // only wraps.
    FreeImage_Unload(dib);
    if (map.bytes)
        decoder::shared_block::unmap(map.base, map.bytes);
    else
        std::free(map.base);
}

} // namespace tl

namespace tl::decoder {

namespace {

constexpr quint32 bitmap_magic = 0x56444231;  // "VDB1"
constexpr quint32 image_magic = 0x56444931;   // "VDI1"
constexpr std::size_t page = 4096;

// Rounds up to whole pages: 1 and 4096 give 4096, 4097 gives 8192, 0 stays 0. The mask works only
// while page is a power of two.
std::size_t page_round(std::size_t n) { return (n + page - 1) & ~(page - 1); }

// The description goes first, its length before it; the pixels start at
// the next page.
shared_block block_for(QByteArray const& description, std::size_t pixel_bytes, std::size_t& pixels_at)
{
    // A description of 1000 bytes takes 1004 with its length, so the pixels start at 4096; one of
    // 4093 bytes takes 4097 and moves them to 8192.
    pixels_at = page_round(sizeof(quint32) + std::size_t(description.size()));
    shared_block block = shared_block::create(pixels_at + pixel_bytes);
    if (!block.valid())
        return block;
    quint32 const size = quint32(description.size());
    std::memcpy(block.data(), &size, sizeof size);
    std::memcpy(block.data() + sizeof size, description.constData(), std::size_t(description.size()));
    return block;
}

// The description at the block's start, and where its pixels begin; false
// when it does not fit the block.
bool read_description(shared_block const& block, QByteArray& description, std::size_t& pixels_at)
{
    quint32 size = 0;
    if (block.size() < sizeof size)
        return false;
    std::memcpy(&size, block.data(), sizeof size);
    // The size comes out of the block, so it is held against the room left before it serves as a
    // length. The subtraction cannot wrap, since the test above made sure of the first four bytes.
    if (size > block.size() - sizeof size)
        return false;
    description = QByteArray(block.data() + sizeof size, int(size));
    // Must round just as block_for does, or the pixels would be looked for at the wrong offset.
    pixels_at = page_round(sizeof size + size);
    // Equality passes: a block written without pixels ends where they would start.
    return pixels_at <= block.size();
}

// Every tag of every metadata model, as FreeImage's savers write them back
// (a JPEG's Exif block, XMP, IPTC) and the program reads them (comments).
QByteArray metadata_of(FIBITMAP* dib)
{
    // The records follow one another without a count, each naming its own model, so the reader
    // simply goes on to the end of the bytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        // FreeImage's search takes the first of an empty model's tags too:
        // one that is not there (a TIFF leaves its Exif model empty).
        if (FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), dib) == 0)
            continue;
        FITAG* tag = nullptr;
        FIMETADATA* search = FreeImage_FindFirstMetadata(FREE_IMAGE_MDMODEL(model), dib, &tag);
        if (!search)
            continue;
        // The search has already delivered the first tag, so the loop handles a tag before it asks
        // for the next.
        do {
            if (!tag)
                break;
            char const* key = FreeImage_GetTagKey(tag);
            char const* description = FreeImage_GetTagDescription(tag);
            out << qint32(model) << QByteArray(key ? key : "") << QByteArray(description ? description : "")
                << quint16(FreeImage_GetTagID(tag)) << qint32(FreeImage_GetTagType(tag))
                << quint32(FreeImage_GetTagCount(tag))
                << QByteArray(static_cast<char const*>(FreeImage_GetTagValue(tag)),
                              FreeImage_GetTagValue(tag) ? int(FreeImage_GetTagLength(tag)) : 0);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
    }
    return bytes;
}

// Puts back the tags metadata_of wrote, one record at a time. The first record that cannot be read
// or is out of range ends the loop; tags set before it stay.
void set_metadata(FIBITMAP* dib, QByteArray const& bytes)
{
    QDataStream in(bytes);
    while (!in.atEnd()) {
        qint32 model = 0, type = 0;
        QByteArray key, description, value;
        quint16 id = 0;
        quint32 count = 0;
        in >> model >> key >> description >> id >> type >> count >> value;
        if (in.status() != QDataStream::Ok || model < FIMD_COMMENTS || model > FIMD_EXIF_RAW || key.isEmpty())
            return;
        FITAG* tag = FreeImage_CreateTag();
        if (!tag)
            return;
        FreeImage_SetTagKey(tag, key.constData());
        if (!description.isEmpty())
            FreeImage_SetTagDescription(tag, description.constData());
        FreeImage_SetTagID(tag, id);
        FreeImage_SetTagType(tag, FREE_IMAGE_MDTYPE(type));
        FreeImage_SetTagCount(tag, count);
        FreeImage_SetTagLength(tag, DWORD(value.size()));
        // The value comes last because FreeImage checks it against the type, count and length, and
        // uses the length to copy it.
        if (!value.isEmpty())
            FreeImage_SetTagValue(tag, value.constData());
        FreeImage_SetMetadata(FREE_IMAGE_MDMODEL(model), dib, key.constData(), tag);
        // The bitmap keeps its own clone of the tag, so this one is deleted on every round.
        FreeImage_DeleteTag(tag);
    }
}

// All of a bitmap but its pixels; a thumbnail goes along whole.
void describe(QDataStream& out, FIBITMAP* dib)
{
    // rebuild reads these fields in this same order; a field added here needs its counterpart
    // there.
    out << bitmap_magic << qint32(FreeImage_GetImageType(dib)) << quint32(FreeImage_GetWidth(dib))
        << quint32(FreeImage_GetHeight(dib)) << quint32(FreeImage_GetBPP(dib)) << quint32(FreeImage_GetPitch(dib))
        << quint32(FreeImage_GetRedMask(dib)) << quint32(FreeImage_GetGreenMask(dib))
        << quint32(FreeImage_GetBlueMask(dib));
    RGBQUAD const* palette = FreeImage_GetPalette(dib);
    // Without a palette the count is 0 and an empty array goes out, which keeps the field in its
    // place.
    unsigned const colours = palette ? FreeImage_GetColorsUsed(dib) : 0;
    out << QByteArray(reinterpret_cast<char const*>(palette), int(colours * sizeof(RGBQUAD)));
    BYTE const* transparency = FreeImage_GetTransparencyTable(dib);
    // A 32-bit bitmap's transparency is told from its pixels, one call a
    // pixel (a tenth of a second at 12 megapixels); only the others keep it.
    bool const told_by_pixels = FreeImage_GetImageType(dib) != FIT_BITMAP || FreeImage_GetBPP(dib) == 32;
    out << QByteArray(reinterpret_cast<char const*>(transparency),
                      transparency ? int(FreeImage_GetTransparencyCount(dib)) : 0)
        << bool(!told_by_pixels && FreeImage_IsTransparent(dib));
    // The four bytes are written even when there is no background; has_background tells the reader
    // whether to use them.
    RGBQUAD background{};
    bool const has_background = FreeImage_GetBackgroundColor(dib, &background);
    out << has_background << QByteArray(reinterpret_cast<char const*>(&background), sizeof background);
    out << quint32(FreeImage_GetDotsPerMeterX(dib)) << quint32(FreeImage_GetDotsPerMeterY(dib));
    FIICCPROFILE const* icc = FreeImage_GetICCProfile(dib);
    bool const has_icc = icc && icc->data && icc->size;
    out << QByteArray(has_icc ? static_cast<char const*>(icc->data) : nullptr, has_icc ? int(icc->size) : 0)
        << quint32(has_icc ? icc->flags : 0);
    out << metadata_of(dib);
    // A thumbnail goes whole, its pixels before its own description.
    QByteArray nested;
    // describe calls itself for the thumbnail, and the nesting ends at a bitmap that has none with
    // pixels. An empty nested array stands for no thumbnail.
    FIBITMAP* thumbnail = FreeImage_GetThumbnail(dib);
    if (thumbnail && FreeImage_HasPixels(thumbnail)) {
        QDataStream inner(&nested, QIODevice::WriteOnly);
        inner << QByteArray(reinterpret_cast<char const*>(FreeImage_GetBits(thumbnail)),
                            int(FreeImage_GetPitch(thumbnail) * FreeImage_GetHeight(thumbnail)));
        describe(inner, thumbnail);
    }
    out << nested;
}

struct bitmap_shape
{
    qint32 type = 0;
    quint32 width = 0, height = 0, bpp = 0, pitch = 0, red = 0, green = 0, blue = 0;
    // Widened before multiplying: a pitch of 65536 and a height of 65536 make 4 GiB, which would
    // come out as 0 in 32 bits.
    std::size_t pixel_bytes() const { return std::size_t(pitch) * height; }
};

// The bitmap a description gives, over pixels (owned by the caller) or,
// with copy, over its own copy of them; null when the description is not
// sound or does not fit the pixels' bytes.
FIBITMAP* rebuild(QDataStream& in, BYTE* pixels, std::size_t pixel_bytes, bool copy);

FIBITMAP* rebuild_thumbnail(QDataStream& in)
{
    QByteArray nested;
    in >> nested;
    // Empty when the bitmap had no thumbnail, and also when the outer stream broke off earlier.
    if (nested.isEmpty())
        return nullptr;
    QDataStream inner(nested);
    QByteArray pixels;
    inner >> pixels;
    // Asks for a copy, since pixels is a local array that ends with this function.
    return rebuild(inner, reinterpret_cast<BYTE*>(pixels.data()), std::size_t(pixels.size()), true);
}

FIBITMAP* rebuild(QDataStream& in, BYTE* pixels, std::size_t pixel_bytes, bool copy)
{
    quint32 magic = 0;
    bitmap_shape shape;
    in >> magic >> shape.type >> shape.width >> shape.height >> shape.bpp >> shape.pitch >> shape.red >>
        shape.green >> shape.blue;
    QByteArray palette, transparency, background, icc, metadata;
    bool transparent = false, has_background = false;
    quint32 dpm_x = 0, dpm_y = 0, icc_flags = 0;
    in >> palette >> transparency >> transparent >> has_background >> background >> dpm_x >> dpm_y >> icc >>
        icc_flags >> metadata;
    // Read before the checks, so that the stream's status covers the whole description. A
    // thumbnail may therefore exist although the bitmap itself is refused.
    FIBITMAP* thumbnail = rebuild_thumbnail(in);
    // Dimensions must fit the int parameters below, all rows must fit the bytes at hand, and each
    // row must fit its pitch. At 24 bits, a width of 101 needs 2424 bits: a pitch of 304 gives
    // 2432 and passes, 300 gives 2400 and fails.
    bool const sound = in.status() == QDataStream::Ok && magic == bitmap_magic && shape.width > 0 &&
                       shape.height > 0 && shape.width <= 0x7fffffff && shape.height <= 0x7fffffff && pixels &&
                       shape.pixel_bytes() <= pixel_bytes &&
                       std::uint64_t(shape.width) * shape.bpp <= std::uint64_t(shape.pitch) * 8;
    // FALSE says that the rows are not top-down: they were copied in FreeImage's own bottom-up
    // order and stay so.
    FIBITMAP* dib = !sound ? nullptr
                           : FreeImage_ConvertFromRawBitsEx(copy, pixels, FREE_IMAGE_TYPE(shape.type), int(shape.width),
                                                            int(shape.height), int(shape.pitch), shape.bpp, shape.red,
                                                            shape.green, shape.blue, FALSE);
    // Without copy the bitmap must lie exactly on the given pixels, because freeimage_unload finds
    // their memory by that address. The pixels themselves stay with the caller.
    if (dib && !copy && FreeImage_GetBits(dib) != pixels) {
        FreeImage_Unload(dib);
        dib = nullptr;
    }
    if (!dib) {
        if (thumbnail)
            FreeImage_Unload(thumbnail);
        return nullptr;
    }
    // Copies no more than the shorter of the two palettes, so neither the description's bytes nor
    // the bitmap's table is overrun.
    if (RGBQUAD* own = FreeImage_GetPalette(dib))
        std::memcpy(own, palette.constData(),
                    std::min<std::size_t>(std::size_t(palette.size()), FreeImage_GetColorsUsed(dib) * sizeof(RGBQUAD)));
    if (!transparency.isEmpty())
        FreeImage_SetTransparencyTable(dib, reinterpret_cast<BYTE*>(transparency.data()), transparency.size());
    // Comes after the table, since setting a table changes this flag as well; the stored value has
    // to have the last word.
    FreeImage_SetTransparent(dib, transparent);
    if (has_background && background.size() == int(sizeof(RGBQUAD)))
        FreeImage_SetBackgroundColor(dib, reinterpret_cast<RGBQUAD*>(background.data()));
    FreeImage_SetDotsPerMeterX(dib, dpm_x);
    FreeImage_SetDotsPerMeterY(dib, dpm_y);
    // FreeImage copies the profile's bytes, so icc may end with this function. The flags are not
    // part of that call and are set afterwards.
    if (!icc.isEmpty())
        if (FIICCPROFILE* own = FreeImage_CreateICCProfile(dib, icc.data(), icc.size()))
            own->flags = WORD(icc_flags);
    set_metadata(dib, metadata);
    if (thumbnail) {
        // The bitmap takes a clone of the thumbnail, so the one built here is unloaded.
        FreeImage_SetThumbnail(dib, thumbnail);
        FreeImage_Unload(thumbnail);
    }
    return dib;
}

} // namespace

shared_block write_bitmap(FIBITMAP* dib, bool with_pixels)
{
    // A bitmap loaded as a header alone has no pixels to send and gives an invalid block, as null
    // does.
    if (!dib || !FreeImage_HasPixels(dib))
        return {};
    // With 0 here the description still carries pitch and height, so the taker can tell how many
    // bytes of pixels it needs.
    std::size_t const pixel_bytes = with_pixels ? std::size_t(FreeImage_GetPitch(dib)) * FreeImage_GetHeight(dib) : 0;
    QByteArray description;
    {
        QDataStream out(&description, QIODevice::WriteOnly);
        describe(out, dib);
    }
    std::size_t pixels_at = 0;
    shared_block block = block_for(description, pixel_bytes, pixels_at);
    if (block.valid() && pixel_bytes)
        std::memcpy(block.data() + pixels_at, FreeImage_GetBits(dib), pixel_bytes);
    return block;
}

// Owns pixels from the call on: they are freed on every failure, and otherwise entered with 0
// bytes so that freeimage_unload frees them rather than unmapping.
FIBITMAP* take_bitmap(shared_block const& description_block, void* pixels, std::size_t pixel_bytes)
{
    QByteArray description;
    std::size_t pixels_at = 0;
    FIBITMAP* dib = nullptr;
    if (pixels && read_description(description_block, description, pixels_at)) {
        QDataStream in(description);
        dib = rebuild(in, static_cast<BYTE*>(pixels), pixel_bytes, false);
    }
    if (!dib) {
        std::free(pixels);
        return nullptr;
    }
    // rebuild has made sure that the bitmap's bits are at pixels, so this key is the one
    // freeimage_unload will look up.
    std::lock_guard<std::mutex> lock(wrapped_mutex);
    wrapped()[pixels] = {pixels, 0};
    return dib;
}

FIBITMAP* take_bitmap(shared_block block)
{
    QByteArray description;
    std::size_t pixels_at = 0;
    if (!read_description(block, description, pixels_at))
        return nullptr;
    QDataStream in(description);
    // The bitmap will point into the block itself, so the map has to outlive this function once
    // rebuild succeeds.
    BYTE* bits = reinterpret_cast<BYTE*>(block.data() + pixels_at);
    FIBITMAP* dib = rebuild(in, bits, block.size() - pixels_at, false);
    if (!dib)
        return nullptr;
    // Only now, with nothing left that can refuse the bitmap, does the map pass from the block to
    // the entry below. The key is the pixels' address, but the map is undone from base.
    std::size_t const bytes = block.size();
    void* base = block.release();
    std::lock_guard<std::mutex> lock(wrapped_mutex);
    wrapped()[bits] = {base, bytes};
    return dib;
}

// Lays the block out as write_bitmap does, with its own magic, so that neither kind is taken for
// the other. A null image gives an invalid block.
shared_block write_image(QImage const& image)
{
    if (image.isNull())
        return {};
    QByteArray description;
    {
        QDataStream out(&description, QIODevice::WriteOnly);
        QMap<QString, QString> texts;
        for (QString const& key : image.textKeys())
            texts.insert(key, image.text(key));
        // take_image reads these fields in the same order and with the same widths.
        out << image_magic << qint32(image.format()) << qint32(image.width()) << qint32(image.height())
            << qint64(image.bytesPerLine()) << image.colorTable() << qint32(image.dotsPerMeterX())
            << qint32(image.dotsPerMeterY()) << image.offset() << texts << image.colorSpace().iccProfile();
    }
    // This is bytes per line times height, the product take_image holds against the block: 400
    // bytes a line and 50 lines make 20000.
    std::size_t const pixel_bytes = std::size_t(image.sizeInBytes());
    std::size_t pixels_at = 0;
    shared_block block = block_for(description, pixel_bytes, pixels_at);
    if (block.valid())
        std::memcpy(block.data() + pixels_at, image.constBits(), pixel_bytes);
    return block;
}

namespace {

// Lives on the heap, since Qt hands the cleanup function a single pointer and calls it long after
// take_image has returned.
struct image_map
{
    void* base;
    std::size_t bytes;
};

// Qt calls this once the last QImage sharing the pixels is gone; copies that have detached own
// their pixels and do not count.
void unmap_image(void* info)
{
    auto* map = static_cast<image_map*>(info);
    shared_block::unmap(map->base, map->bytes);
    delete map;
}

} // namespace

QImage take_image(shared_block block)
{
    QByteArray description;
    std::size_t pixels_at = 0;
    if (!read_description(block, description, pixels_at))
        return {};
    QDataStream in(description);
    quint32 magic = 0;
    qint32 format = 0, width = 0, height = 0, dpm_x = 0, dpm_y = 0;
    qint64 bytes_per_line = 0;
    QVector<QRgb> colours;
    QPoint offset;
    QMap<QString, QString> texts;
    QByteArray icc;
    in >> magic >> format >> width >> height >> bytes_per_line >> colours >> dpm_x >> dpm_y >> offset >> texts >> icc;
    // Both factors are positive and below 2^31, so the 64-bit product cannot overflow. The
    // subtraction cannot wrap either, as read_description returned true only with pixels_at within
    // the block.
    if (in.status() != QDataStream::Ok || magic != image_magic || format <= QImage::Format_Invalid ||
        format >= QImage::NImageFormats || width <= 0 || height <= 0 || bytes_per_line <= 0 ||
        bytes_per_line > std::numeric_limits<int>::max() ||
        std::uint64_t(bytes_per_line) * std::uint64_t(height) > block.size() - pixels_at)
        return {};
    auto* map = new image_map{block.data(), block.size()};
    // Deliberately not const: over const data a QImage counts as read-only, and the setters below
    // would first copy all the pixels.
    uchar* bits = reinterpret_cast<uchar*>(block.data() + pixels_at);
    QImage image(bits, width, height, int(bytes_per_line), QImage::Format(format), unmap_image, map);
    // An image that could not be made does not call its cleanup function, so map is deleted here
    // while the block still holds the memory.
    if (image.isNull()) {
        delete map;
        return {};
    }
    // From here on unmap_image undoes the map; if the block kept it too, it would be undone twice.
    block.release();
    image.setColorTable(colours);
    image.setDotsPerMeterX(dpm_x);
    image.setDotsPerMeterY(dpm_y);
    image.setOffset(offset);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        image.setText(it.key(), it.value());
    // An image sent without a profile keeps no colour space.
    if (!icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(icc));
    return image;
}

} // namespace tl::decoder
