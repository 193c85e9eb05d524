#pragma once

// File work of the project folder that needs no widgets: listings, the
// previous-folders list and names for renames and saves.

#include "tl/files/file_state.h"

#include <QByteArray>
#include <QFileInfoList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace vireo {

// The image files of a folder as the thumbnail bar and the detector see
// them: files only, no symbolic links, the supported image patterns, in
// case-sensitive name order.
QFileInfoList image_listing(QString const& folder);
// Told of the folder of every image_listing; empty: nobody (tests count them).
std::function<void(QString const& folder)>& image_listing_observer();
// The same, re-sorted by the "thumbnail_sorting" text.
QFileInfoList thumbnail_listing(QString const& folder, QString const& sorting);
// A listing re-sorted by the "thumbnail_sorting" text.
void sort_thumbnail_listing(QFileInfoList& listing, QString const& sorting);

// The state of every file of a listing (its absolute paths), by path; a file
// gone since the listing has none.
using file_states = QHash<QString, tl::file_state>;
void add_file_states(file_states& states, QStringList const& paths);
// The files of both that were written in between: same path, other state.
QStringList rewritten_files(file_states const& before, file_states const& after);

// The absolute paths of a listing, in its order.
QStringList absolute_paths(QFileInfoList const& listing);

// The image file step places after path in name order without wrapping;
// a folder path starts before its first file. Empty when there is none.
QString neighbour_image_file(QString const& path, int step);
// The same within the absolute paths of a listing of the file's folder in
// name order; found by path: QFileInfo's own equality resolves both files on
// disk when the names differ.
QString neighbour_image_file(QStringList const& paths, QString const& path, int step);

// The folder an entry of the previous-folders list stands for: the entry
// itself when it is a folder, else its absolute parent; absolute.
QString folder_of_entry(QString const& entry);
// The list after switching to folder: its old entry goes, the folder (without
// trailing separator) comes first, at most 10 entries remain.
QStringList previous_folders_after_switch(QStringList folders, QString const& folder);

// The path a thumbnail rename goes to (folder/name.suffix), or empty with the
// reason in error when the name would leave the folder or name nothing.
QString rename_target(QString const& folder, QString const& name, QString const& suffix, QString* error);

// Where Save Image writes beside a file of base name base and suffix: the
// base without its generated timestamps (shortened to fit a name), then
// timestamp, then ".png" for PNG files and ".jpeg" for all others; a name that
// is taken gets a number, so no file is ever replaced.
QString saved_image_path(QString const& folder, QString const& base, QString const& suffix, QString const& timestamp);

// The file-dialog filter of the formats Save Image writes; PNG only when asked.
QString save_filter_string(bool with_png);

// Whether the bytes are an image Qt can read; format receives its format name
// in lower case ("png", "jpeg").
bool detect_image_bytes_format(QByteArray const& bytes, QString* format);

} // namespace vireo
