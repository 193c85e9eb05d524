/*
 * Supplies fixed lists of tag names, groups and file extensions, and tests single names against
 * them. The lists are function-local statics, built on the first call and returned by const
 * reference, so callers share one copy. Group and name are judged separately, is_copyable_group by
 * the group and is_pseudo_tag by the name, so a "Group:Name" key has to be split before it is
 * tested. Apart from is_pseudo_tag, the tests are case-sensitive.
 */
#include "tl/files/exiftool_data.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace tl {
namespace exiftool_data {

const std::vector<QString>& forbidden_tags()
{
    static const std::vector<QString> list = [] {
        std::vector<QString> names;
        names.reserve(forbidden_tag_count);
        for (int i = 0; i < forbidden_tag_count; ++i)
            names.push_back(QString::fromLatin1(forbidden_tag_table[i].text, forbidden_tag_table[i].length));
        return names;
    }();
    return list;
}

bool is_forbidden_tag(const QString& name)
{
    const QByteArray key = name.toUtf8();
    const tag_text* end = forbidden_tag_table + forbidden_tag_count;
    // The binary search relies on the table being sorted as strcmp orders it; one entry out of
    // place could make other names unfindable.
    const tag_text* it = std::lower_bound(forbidden_tag_table, end, key, [](const tag_text& t, const QByteArray& k) {
        return std::strcmp(t.text, k.constData()) < 0;
    });
    // lower_bound yields the first entry not below the key, which may be a different name or the
    // end, so equality is still tested. The comparison covers the full length, unlike strcmp,
    // which stops at a NUL.
    return it != end && key == QByteArray::fromRawData(it->text, it->length);
}

const QStringList& look_tags()
{
    static const QStringList list{"LookAmount", "LookGroup", "LookName", "LookParametersCameraProfile",
        "LookParametersConvertToGrayscale", "LookParametersLookTable", "LookParametersProcessVersion",
        "LookParametersToneCurvePV2012", "LookParametersToneCurvePV2012Blue", "LookParametersToneCurvePV2012Green",
        "LookParametersToneCurvePV2012Red", "LookParametersVersion", "LookSupportsAmount", "LookSupportsMonochrome",
        "LookSupportsOutputReferred", "LookUuid", "OverrideLookVignette"};
    return list;
}

const QStringList& location_tags()
{
    static const QStringList list{"FileName", "Directory"};
    return list;
}

const QStringList& layout_tags()
{
    static const QStringList list{"ThumbnailLength", "ThumbnailOffset", "ThumbnailImage", "PhotoshopThumbnail",
        "Compression", "BitsPerSample", "SamplesPerPixel", "YCbCrPositioning", "YCbCrSubSampling",
        "ComponentsConfiguration", "ImageHeight", "ImageWidth", "FilePermissions"};
    return list;
}

bool is_copyable_group(const QString& group)
{
    static const QSet<QString> groups{"IFD0", "ExifIFD", "GPS", "InteropIFD", "IPTC", "ICC_Profile", "PNG"};
    // The size test demands something after the four-character prefix: "XMP-dc" passes, a bare
    // "XMP-" does not.
    return groups.contains(group)
        || ((group.startsWith(QLatin1String("XMP-")) || group.startsWith(QLatin1String("ICC-"))) && group.size() > 4);
}

bool is_pseudo_tag(const QString& name)
{
    // Anchored at both ends, so "XMP" matches but "XMPToolkit" does not. The optional "#" catches
    // ExifTool's suffix for unconverted values, as in "FileName#"; "file\w*date" covers
    // FileModifyDate and its siblings.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:all|hardlink|symlink|testname|filename|directory|fileuserid|filegroupid|filepermissions|file\\w*date"
        "|geotag|geosync|geotime|geolocat\\w*|exif|xmp|iptc|icc_profile|makernotes|photoshop|jfif"
        "|previewimage|jpgfromraw|otherimage|thumbnailimage|canonvrd|adobe)#?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

const QSet<QString>& writable_file_extensions()
{
    // Entries have no dot, so a caller must strip it and lower the case first: "JPG" and ".jpg"
    // are not found.
    static const QSet<QString> set{"360", "3g2", "3gp", "3gp2", "3gpp", "aax", "ai", "ait", "apng", "arq", "arw",
        "avif", "ciff", "cr2", "cr3", "crm", "crw", "cs1", "dcp", "dng", "dr4", "dvb", "eps", "eps2", "eps3", "epsf",
        "erf", "exif", "exv", "f4a", "f4b", "f4p", "f4v", "fff", "flif", "gif", "gpr", "hdp", "heic", "heif", "hif",
        "icc", "icm", "iiq", "ind", "indd", "indt", "insp", "j2k", "jng", "jp2", "jpe", "jpeg", "jpf", "jpg", "jpm",
        "jps", "jpx", "jxl", "jxr", "lrv", "m4a", "m4b", "m4p", "m4v", "mef", "mie", "mng", "mos", "mov", "mp4",
        "mpo", "mqv", "mrw", "nef", "nrw", "orf", "ori", "pbm", "pdf", "pef", "pgm", "png", "ppm", "ps", "ps2",
        "ps3", "psb", "psd", "psdt", "qt", "raf", "raw", "rw2", "rwl", "sr2", "srw", "thm", "tif", "tiff", "vrd",
        "wdp", "x3f", "xmp"};
    return set;
}

const QStringList& filesystem_tags()
{
    static const QStringList list{"FileAccessDate", "FileCreateDate", "FileModifyDate"};
    return list;
}

} // namespace exiftool_data
} // namespace tl
