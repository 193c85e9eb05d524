#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tl {
namespace exiftool_data {

struct tag_text
{
    const char* text;
    int length;
};

// Generated from ExifTool's tag tables (exiftool_forbidden_tags.cpp): names it
// reports but cannot write back, unique and in byte order.
extern const tag_text forbidden_tag_table[];
extern const int forbidden_tag_count;

// The generated table as strings, built once.
const std::vector<QString>& forbidden_tags();
bool is_forbidden_tag(const QString& name);

// Camera Raw look settings, never copied.
const QStringList& look_tags();
// Where the file was read from.
const QStringList& location_tags();
// Stored-pixel and thumbnail layout of the source file, wrong for a new file.
const QStringList& layout_tags();

// Family 1 groups whose tags a saved copy takes over from its source: EXIF
// (IFD0, ExifIFD, GPS, InteropIFD), IPTC, XMP, ICC and PNG text. Never File,
// System, Composite or ExifTool, whose names ExifTool acts on.
bool is_copyable_group(const QString& group);
// Names ExifTool takes as instructions rather than metadata in any group
// ("HardLink", "SymLink", "All", the file's name, owner and dates, Geotag,
// whole blocks such as "XMP"); compared without regard to case.
bool is_pseudo_tag(const QString& name);

// Lower-case extensions of the formats ExifTool can write.
const QSet<QString>& writable_file_extensions();
const QStringList& filesystem_tags();

} // namespace exiftool_data
} // namespace tl
