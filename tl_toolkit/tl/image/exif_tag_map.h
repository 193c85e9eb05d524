#pragma once

#include <QMap>
#include <QString>

namespace tl {

// Metadata tag name to value, as ExifTool prints them. Files are read with
// the family 1 group in front of each name ("IFD0:Orientation").
using exif_tag_map = QMap<QString, QString>;

// The tag name without its group: "IFD0:Orientation" gives "Orientation".
inline QString exif_tag_bare_name(QString const& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char(':')) + 1);
}

// The entry of a tag whatever group it was read with, the exact name first;
// end() when there is none.
inline exif_tag_map::const_iterator exif_tag_find(exif_tag_map const& tags, QString const& name)
{
    auto it = tags.constFind(name);
    if (it != tags.cend())
        return it;
    QString const suffix = QLatin1Char(':') + name;
    for (it = tags.cbegin(); it != tags.cend(); ++it)
        if (it.key().endsWith(suffix))
            return it;
    return tags.cend();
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
