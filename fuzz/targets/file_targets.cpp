// Files the user opens: look-up tables, ICC profiles (the toolkit's own
// reader and the embedded profile of an image), and images read by path,
// the decoder chosen by the file's extension.
#include "fuzz_targets.h"
#include "target_support.h"

#include "tl/colour/icc_profile.h"
#include "tl/colour/lut_rgba_variable.h"
#include "tl/image/image_unified.h"

#include <QByteArray>
#include <QRegularExpression>

#include <zlib.h>

namespace vireo_fuzz {

namespace {

void put32(QByteArray& out, std::uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        out.append(char(v >> shift));
}

void chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    put32(png, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    put32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

QByteArray deflated(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                 uLong(data.size())) != Z_OK)
        return {};
    out.resize(int(size));
    return out;
}

// A 2 x 1 RGB PNG file whose iCCP chunk holds the profile.
QByteArray png_with_profile(const QByteArray& profile)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    put32(header, 2);
    put32(header, 1);
    header.append("\x08\x02\x00\x00\x00", 5);
    chunk(png, "IHDR", header);
    chunk(png, "iCCP", QByteArray("icc\0\0", 5) + deflated(profile));
    chunk(png, "IDAT", deflated(QByteArray("\x00\x20\x80\xe0\xff\x10\x00", 7)));
    chunk(png, "IEND", {});
    return png;
}

} // namespace

std::string tllut(const std::uint8_t* data, std::size_t size)
{
    const QString folder = scratch();
    const QString path = folder + QStringLiteral("/table.tllut");
    if (!write_file(path, bytes_of(data, size)))
        return {};
    tl::lut_rgba_variable lut(2);
    lut.load_tllut(path);
    if (!lut.usable())
        return {};
    lut.value_at(0.25f, 0.5f, 1.5f);
    // What the writer writes reads back as a table of the same size.
    const QString again = folder + QStringLiteral("/again.tllut");
    if (!lut.save_as_tllut(again, QStringLiteral("name"), QStringLiteral("program"), QStringLiteral("author")))
        return "a read table could not be written";
    tl::lut_rgba_variable read(2);
    read.load_tllut(again);
    if (read.edge_length != lut.edge_length || read.values.size() != lut.values.size() || read.title != lut.title)
        return "a written table reads back different";
    return {};
}

std::string icc_profile(const std::uint8_t* data, std::size_t size)
{
    tl::icc::profile profile;
    if (profile.read(data, size) == 0) {
        // What the writer writes reads back with the same tags.
        const tl::icc::bytes written = profile.write();
        tl::icc::profile again;
        if (again.read(written.data(), written.size()) != 0)
            return "a written profile does not read back: " + again.error();
        if (again.tags.size() != profile.tags.size())
            return "a written profile reads back with other tags";
    }
    // The same bytes as the profile embedded in an image the program opens.
    tl::image_unified<tl::image_freeimage> image;
    image.loadFromData(png_with_profile(bytes_of(data, size)), {});
    if (!image.bitmap || image.width() != 2 || image.height() != 1)
        return "an image with a profile lost its pixels";
    return {};
}

// The input is the file name's extension, a line end, then the file's bytes.
std::string image_file(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytes_of(data, size);
    const int end = input.indexOf('\n');
    QString extension = QString::fromLatin1(input.left(qMax(end, 0))).toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    if (!plain.match(extension).hasMatch())
        extension = QStringLiteral("bin");
    const QString path = scratch() + QStringLiteral("/image.") + extension;
    if (!write_file(path, input.mid(end + 1)))
        return {};
    // The program's load of a file, without the ExifTool step.
    tl::image_unified<tl::image_freeimage> image;
    image.load(path, tl::image_load_options::without_metadata());
    if (image.bitmap && (image.width() <= 0 || image.height() <= 0))
        return "a decoded image without pixels";
    image.convert_to_32_bits();
    // The same file as a tile's preview: a scaled decode, or a reduction
    // right after the decode.
    tl::image_freeimage preview;
    preview.load(path, {}, false, 150);
    if (preview.bitmap && (preview.width() <= 0 || preview.height() <= 0))
        return "a preview without pixels";
    return {};
}

} // namespace vireo_fuzz
