/*
 * Collects the first Exif and the first XMP payload of a JPEG in one walk over its segments, then
 * turns them into tags. Exif is parsed by a small bounds-checked TIFF reader and XMP by Qt's XML
 * reader. Both write into the same map, and Exif has to go first, because the XMP step adds its
 * orientation only when the map holds none yet.
 */
#include "tl/files/jpeg_preview_tags.h"

#include "tl/files/jpeg_segments.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include <optional>

namespace tl {

namespace {

constexpr unsigned app1 = 0xe1;
constexpr char exif_signature[] = "Exif\0\0";
// The zero that ends this literal is part of the signature in the file, so the comparison uses
// sizeof, 29 bytes. The Exif signature spells out its two zeros and is compared over 6 bytes,
// without the literal's own terminator.
constexpr char xmp_signature[] = "http://ns.adobe.com/xap/1.0/";

// ExifTool's text for an orientation value.
QString orientation_text(qint64 value)
{
    static char const* const texts[] = {"Horizontal (normal)", "Mirror horizontal", "Rotate 180", "Mirror vertical",
        "Mirror horizontal and rotate 270 CW", "Rotate 90 CW", "Mirror horizontal and rotate 90 CW",
        "Rotate 270 CW"};
    // Value 6 takes texts[5], "Rotate 90 CW". Anything outside 1 to 8 is kept as a number, so 0
    // becomes "Unknown (0)".
    if (value >= 1 && value <= 8)
        return QString::fromLatin1(texts[value - 1]);
    return QStringLiteral("Unknown (%1)").arg(value);
}

// A TIFF structure (the Exif block after its signature) read with bounds.
class tiff_reader
{
public:
    explicit tiff_reader(QByteArray data) : data_(std::move(data))
    {
        // Data with neither byte order mark is emptied, which makes each later read fail its
        // bounds check and valid() return false.
        if (data_.startsWith("II"))
            little_ = true;
        else if (!data_.startsWith("MM"))
            data_.clear();
    }
    bool valid() const { return data_.size() >= 8 && number(2, 2) == 42; }
    qint64 first_directory() const { return number(4, 4); }

    // The orientation in the directory at offset, and the offset of the next
    // directory (0 when none).
    std::optional<qint64> orientation(qint64 at, qint64& next) const
    {
        // Set before any return, so a directory that is missing or cut short leaves no next
        // directory to follow.
        next = 0;
        const qint64 count = number(at, 2);
        if (count < 0)
            return std::nullopt;
        std::optional<qint64> found;
        for (qint64 i = 0; i < count; ++i) {
            // Entries are 12 bytes each after the two-byte count: for a directory at 8, the second
            // one starts at 8 + 2 + 12 = 22.
            const qint64 entry = at + 2 + 12 * i;
            // An entry that runs past the end stops the loop, but an orientation found before it
            // still counts.
            if (number(entry, 12, false) < 0)
                return found;
            if (number(entry, 2) != 0x0112 || number(entry + 4, 4) < 1)
                continue;
            // The value stands at the start of the entry's last four bytes, so it is read at its
            // type's own width in either byte order. The signed types are narrowed first: 0xffff
            // as SSHORT becomes -1 and not 65535.
            switch (number(entry + 2, 2)) {
            case 1: found = number(entry + 8, 1); break;              // BYTE
            case 3: found = number(entry + 8, 2); break;              // SHORT
            case 4: found = number(entry + 8, 4); break;              // LONG
            case 8: found = qint16(number(entry + 8, 2)); break;      // SSHORT
            case 9: found = qint32(quint32(number(entry + 8, 4))); break; // SLONG
            default: break;
            }
        }
        // This is -1 when the offset itself is cut off, which read_exif treats like 0 by asking
        // for more than 0.
        next = number(at + 2 + 12 * count, 4);
        return found;
    }

private:
    // An unsigned number of size bytes at offset; -1 past the end. With
    // value false only the bounds are checked.
    qint64 number(qint64 at, int size, bool value = true) const
    {
        if (at < 0 || at + size > data_.size())
            return -1;
        if (!value)
            return 0;
        quint64 n = 0;
        for (int i = 0; i < size; ++i) {
            // Builds the number from its most significant byte down. In little-endian data that is
            // the last byte, so 12 01 is taken as 01, then 12, and gives 0x0112.
            const quint64 byte = quint8(data_[int(at + (little_ ? size - 1 - i : i))]);
            n = n << 8 | byte;
        }
        return qint64(n);
    }

    QByteArray data_;
    bool little_ = false;
};

// IFD0's orientation, else the thumbnail's (IFD1), as ExifTool keeps them.
void read_exif(QByteArray const& block, exif_tag_map& tags)
{
    const tiff_reader tiff(block);
    if (!tiff.valid())
        return;
    qint64 ifd1 = 0;
    // The first directory wins even with an unknown value. Only when it has no orientation is the
    // second one looked at.
    if (const auto value = tiff.orientation(tiff.first_directory(), ifd1)) {
        tags.insert(QStringLiteral("IFD0:Orientation"), orientation_text(*value));
        return;
    }
    qint64 after = 0;
    if (ifd1 > 0)
        if (const auto value = tiff.orientation(ifd1, after))
            tags.insert(QStringLiteral("IFD1:Orientation"), orientation_text(*value));
}

QString xmp_orientation_text(QString const& text)
{
    bool number = false;
    const qint64 value = text.trimmed().toLongLong(&number);
    // XMP usually holds the number, so "6" becomes "Rotate 90 CW". Text that is no number is
    // passed on unchanged.
    return number ? orientation_text(value) : text;
}

// tiff:Orientation and dc:description's default-language entry (or its
// plain text), as element or attribute.
void read_xmp(QByteArray const& packet, exif_tag_map& tags)
{
    static const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    static const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    static const QString tiff = QStringLiteral("http://ns.adobe.com/tiff/1.0/");
    std::optional<QString> orientation, description, unnamed_description;

    QXmlStreamReader xml(packet);
    // Malformed XML ends the loop without discarding anything: what was found before the error is
    // still used.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
        if (!xml.isStartElement())
            continue;
        if (xml.namespaceUri() == rdf && xml.name() == QLatin1String("Description")) {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.namespaceUri() == tiff && a.name() == QLatin1String("Orientation") && !orientation)
                    orientation = a.value().toString();
                else if (a.namespaceUri() == dc && a.name() == QLatin1String("description") && !description)
                    description = a.value().toString();
            }
        } else if (xml.namespaceUri() == tiff && xml.name() == QLatin1String("Orientation")) {
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (!orientation)
                orientation = text;
        } else if (xml.namespaceUri() == dc && xml.name() == QLatin1String("description")) {
            QString plain;
            // Counts the open elements, starting with the description itself, so its own text is
            // what stands at depth 1. An rdf:Alt raises it to 2, each li is consumed with its end
            // tag by readElementText and leaves it at 2, and the two closing tags bring it to 0.
            int depth = 1;
            while (depth > 0 && !xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid) {
                if (xml.isEndElement()) {
                    --depth;
                } else if (xml.isCharacters() && depth == 1) {
                    plain += xml.text();
                } else if (xml.isStartElement() && xml.namespaceUri() == rdf && xml.name() == QLatin1String("li")) {
                    const QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
                    const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    // The x-default entry is preferred. One without a language is set aside as a
                    // last resort, and entries in other languages are ignored.
                    if (lang == QLatin1String("x-default") && !description)
                        description = text;
                    else if (lang.isEmpty() && !unnamed_description)
                        unnamed_description = text;
                } else if (xml.isStartElement()) {
                    ++depth;
                }
            }
            // Between child elements the plain text is often just indentation, so blank text does
            // not count as a description.
            if (!plain.trimmed().isEmpty() && !description)
                description = plain;
        }
    }
    if (!description)
        description = unnamed_description;
    if (orientation && !tags.contains(QStringLiteral("IFD0:Orientation")) &&
        !tags.contains(QStringLiteral("IFD1:Orientation")))
        tags.insert(QStringLiteral("XMP-tiff:Orientation"), xmp_orientation_text(*orientation));
    if (description)
        tags.insert(QStringLiteral("XMP-dc:Description"), *description);
}

} // namespace

exif_tag_map jpeg_preview_tags(QIODevice& in)
{
    QByteArray exif, xmp;
    bool have_exif = false, have_xmp = false;
    walk_jpeg_segments(in, [&](unsigned marker, qint64, qint64 size) {
        // This callback cannot end the walk, so once both payloads are there the remaining
        // segments are passed without being read.
        if (marker != app1 || (have_exif && have_xmp))
            return;
        const QByteArray payload = in.read(size);
        // Only the first block of each kind counts, even if it later turns out to hold nothing
        // usable.
        if (!have_exif && payload.startsWith(QByteArray(exif_signature, 6))) {
            have_exif = true;
            exif = payload.mid(6);
        } else if (!have_xmp && payload.startsWith(QByteArray(xmp_signature, int(sizeof xmp_signature)))) {
            have_xmp = true;
            xmp = payload.mid(int(sizeof xmp_signature));
        }
    });
    exif_tag_map tags;
    if (have_exif)
        read_exif(exif, tags);
    if (have_xmp)
        read_xmp(xmp, tags);
    return tags;
}

exif_tag_map jpeg_preview_tags(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return jpeg_preview_tags(file);
}

} // namespace tl
