#pragma once

// Writing a file into a folder others may write to as well (a shared or
// synced project folder): through a temporary name that is created anew, so
// nothing planted there is written through, moved onto its name when complete.

#include <QString>

#include <functional>

namespace tl {

// A new empty file named "." + 12 random hex digits + "." + suffix in folder,
// created exclusively: an entry already at that name, a link included, is
// never opened. Short whatever the final name, so ExifTool's temporary name
// beside it ("_exiftool_tmp" appended) stays within the name limit. Empty
// when none could be created.
QString create_temporary_file(QString const& folder, QString const& suffix);

// Moves from onto target in one rename. Without replace an entry at target,
// a dangling link included, is never replaced: false then.
bool move_into_place(QString const& from, QString const& target, bool replace);

// Writes target through a temporary file of create_temporary_file that write
// fills; the temporary file is gone afterwards either way. False when write
// or the move failed; failed_path then names the file concerned.
bool write_through_temporary(QString const& target, bool replace, std::function<bool(QString const& temp)> const& write,
    QString* failed_path = nullptr);

} // namespace tl
