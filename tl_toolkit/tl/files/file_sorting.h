#pragma once

#include <QFileInfo>
#include <QFileInfoList>
#include <QString>

#include <string>

namespace tl {

// Orders of the image files of a folder; the settings keep them as text.
enum class file_sorting : int
{
    name = 0,
    modification = 1,
    modification_rev = 2,
    creation = 3,
    creation_rev = 4,
};

file_sorting file_sorting_from_string(std::string const& text);
std::string file_sorting_to_string(file_sorting sorting);

// Sorts a folder listing in place: "name" keeps the given order; the time
// orders put the newest first (the _rev ones the oldest), ties by base name
// descending (ascending). Creation time is the birth time where the file
// system keeps one, else the last status change.
void sort_files(QFileInfoList& list, file_sorting sorting);

// The image file step places after (negative: before) path in its folder under
// the sorting, wrapping at both ends; empty when the folder has none. A path
// that is not among them counts as the place before the first.
QFileInfo next_prev_file_in_folder(QString const& path, int step, bool include_raw, file_sorting sorting);
QFileInfo next_prev_file_in_folder(QString const& path, int step, bool include_raw, std::string const& sorting);

} // namespace tl
