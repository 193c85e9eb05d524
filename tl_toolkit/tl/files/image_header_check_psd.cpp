#include "tl/files/image_header_check_formats.h"

#include "tl/files/jpeg_exif_guard.h"

#include <QIODevice>

namespace tl::header_check {

namespace {

// A thumbnail resource (its data, size bytes from at): FreeImage decodes it
// while it reads the file's header, JPEG from the file's bytes after the
// resource's own header, or raw rows into a bitmap of the size it states.
bool psd_thumbnail_sound(QIODevice& in, qint64 at, quint64 size)
{
    if (size < 28 || !in.seek(at))
        return false;
    const QByteArray head = in.read(28);
    if (head.size() < 28)
        return false;
    if (be_at(head, 0, 4) == 1)
        return embedded_jpeg_fits(in.read(in.size() - at - 28));
    // Raw RGB, as Photoshop writes it: 24-bit rows of the stated length,
    // all of them inside the resource. FreeImage takes any other format
    // as raw too, and sizes its bitmap and row copies from these numbers.
    const double width = be_at(head, 4, 4), height = be_at(head, 8, 4), row = be_at(head, 12, 4);
    const quint64 bits = be_at(head, 24, 2), planes = be_at(head, 26, 2);
    return bits == 24 && planes == 1 && width > 0 && height > 0 && width < 0x7fffffff && height < 0x7fffffff &&
           row >= width * 3 && row * height <= double(size - 28) && pixels_within_bound(width, height);
}

} // namespace

bool psd_resources_sound(QIODevice& in, qint64 at, quint64 length)
{
    const qint64 end = at + qint64(length);
    while (at < end) {
        if (end - at < 4 || !in.seek(at))
            return false;
        // FreeImage reads a signature other than "8BIM" as four bytes to skip.
        if (in.read(4) != "8BIM") {
            at += 4;
            continue;
        }
        // Identifier, the name as a Pascal string of even length, the size.
        const QByteArray id_and_name = in.read(3);
        if (id_and_name.size() < 3)
            return false;
        const quint64 id = be_at(id_and_name, 0, 2);
        const int name = quint8(id_and_name[2]);
        const qint64 size_at = at + 4 + 3 + name + (name % 2 == 0 ? 1 : 0);
        const QByteArray size_field = size_at + 4 <= end && in.seek(size_at) ? in.read(4) : QByteArray();
        if (size_field.size() < 4)
            return false;
        const quint64 stated = be_at(size_field, 0, 4);
        const quint64 size = stated + (stated & 1); // padded to even
        const qint64 data = size_at + 4;
        if (size > quint64(end - data))
            return false;
        if ((id == 1033 || id == 1036) && size > 0 && !psd_thumbnail_sound(in, data, size))
            return false;
        // Exif data, read by FreeImage's Exif reader from the resource alone.
        if ((id == 1058 || id == 1059) && size > 0) {
            if (!in.seek(data) || !exif_tiff_sound(in.read(size)))
                return false;
        }
        at = data + size;
    }
    return at == end;
}

bool psd_metadata_sound(QIODevice& in)
{
    const QByteArray head = in.read(26);
    if (!head.startsWith("8BPS"))
        return true;
    // The colour mode data, then the image resources.
    const QByteArray colour_mode = in.read(4);
    if (head.size() < 26 || colour_mode.size() < 4)
        return false;
    const qint64 resources_at = 26 + 4 + qint64(be_at(colour_mode, 0, 4));
    const QByteArray length = resources_at + 4 <= in.size() && in.seek(resources_at) ? in.read(4) : QByteArray();
    if (length.size() < 4 || be_at(length, 0, 4) > quint64(in.size() - resources_at - 4))
        return false;
    return psd_resources_sound(in, resources_at + 4, be_at(length, 0, 4));
}

} // namespace tl::header_check
