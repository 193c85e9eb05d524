#pragma once

#include <QMap>
#include <QString>

namespace tl {

// Metadata tag name to value, as ExifTool prints them. Files are read with
// the family 1 group in front of each name ("IFD0:Orientation"), and with
// every copy of a tag: a copy ExifTool lists only on request carries its copy
// number between ("XMP-dc:Copy1:Description").
using exif_tag_map = QMap<QString, QString>;

// The tag name without its group: "IFD0:Orientation" gives "Orientation".
inline QString exif_tag_bare_name(QString const& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char(':')) + 1);
}

// The rank of a family 1 group for a tag read by its plain name, lowest
// first, as a photo tool takes them: the main picture's EXIF, then the other
// EXIF directories, the thumbnail's, XMP, IPTC, PNG text, and last anything
// else (File, Composite, maker notes).
inline int exif_tag_group_rank(QString const& group)
{
    if (group == QLatin1String("IFD0"))
        return 0;
    if (group == QLatin1String("ExifIFD"))
        return 1;
    if (group == QLatin1String("GPS") || group == QLatin1String("InteropIFD") ||
        group.startsWith(QLatin1String("SubIFD")))
        return 2;
    if (group == QLatin1String("IFD1"))
        return 3;
    if (group.startsWith(QLatin1String("XMP")))
        return 4;
    if (group == QLatin1String("IPTC"))
        return 5;
    if (group == QLatin1String("PNG") || group.startsWith(QLatin1String("PNG-")))
        return 6;
    return 7;
}

// The entry of a tag whatever group it was read with: the exact name first,
// else the group of lowest rank, within a rank ExifTool's own choice before
// further copies (then in name order); end() when there is none.
inline exif_tag_map::const_iterator exif_tag_find(exif_tag_map const& tags, QString const& name)
{
    auto it = tags.constFind(name);
    if (it != tags.cend())
        return it;
    QString const suffix = QLatin1Char(':') + name;
    auto best = tags.cend();
    int best_rank = 0;
    for (it = tags.cbegin(); it != tags.cend(); ++it) {
        if (!it.key().endsWith(suffix))
            continue;
        // "Group" or "Group:CopyN" in front of the name.
        QString const groups = it.key().left(it.key().size() - suffix.size());
        int const colon = groups.indexOf(QLatin1Char(':'));
        int const rank = 2 * exif_tag_group_rank(groups.left(colon)) + (colon < 0 ? 0 : 1);
        if (best == tags.cend() || rank < best_rank)
            best = it, best_rank = rank;
    }
    return best;
}

inline bool exif_tag_contains(exif_tag_map const& tags, QString const& name)
{
    return exif_tag_find(tags, name) != tags.cend();
}

inline QString exif_tag_value(exif_tag_map const& tags, QString const& name)
{
    auto const it = exif_tag_find(tags, name);
    return it == tags.cend() ? QString() : it.value();
}

} // namespace tl
