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

// Lower-case extensions of the formats ExifTool can write.
const QSet<QString>& writable_file_extensions();
const QStringList& filesystem_tags();

} // namespace exiftool_data
} // namespace tl
