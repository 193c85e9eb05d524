#pragma once

// Writing a file into a folder others may write to as well (a shared or
// synced project folder): through a temporary name that is created anew and
// kept open, so nothing planted or swapped in there is written through,
// moved onto its name when complete and on the disk.

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace tl {

// A new file under a temporary name "." + 12 random hex digits + "." +
// suffix in a folder, created exclusively (an entry already at that name, a
// link included, is never opened) and written through the descriptor that
// created it. Short whatever the final name, so ExifTool's temporary name
// beside it ("_exiftool_tmp" appended) stays within the name limit. The
// temporary name is removed when the object goes unless it was published.
//
// Encoders that only take a path (the image savers) reach the descriptor
// too: write_file_checked on path() writes through it.
class new_file
{
public:
    new_file(QString const& folder, QString const& suffix);
    ~new_file();
    new_file(new_file const&) = delete;
    new_file& operator=(new_file const&) = delete;

    bool is_open() const { return fd_ >= 0; }
    QString const& path() const { return path_; }
    // Why the last step failed (the system's text), empty when none did.
    QString const& error() const { return error_; }

    // Replaces the whole content with data; false on any failed or short
    // write (a full disk, the file size limit).
    bool write(char const* data, qint64 size);
    bool write(QByteArray const& bytes) { return write(bytes.constData(), bytes.size()); }

    // Takes the permissions of the regular file at path, the one it replaces.
    void keep_mode_of(QString const& path);

    // Whether the entry at path() is still the file created: the same device
    // and inode, a regular file with one link.
    bool still_ours() const;

    // The whole content, read through the descriptor.
    bool read(QByteArray* bytes);

    // Syncs and closes the file, then moves it onto target: with replace over
    // the entry there (never through a link), else only when target is free
    // (false with target_taken set when it is not). Only the file written is
    // ever published: an entry swapped in at the temporary name is not, and a
    // replaced file stays when the publish fails. Syncs the folder after. On
    // success the temporary name is gone and the object is closed; a failed
    // close leaves target as it was.
    bool publish(QString const& target, bool replace, bool* target_taken = nullptr);

private:
    bool is_ours_at(QByteArray const& path) const;
    bool lost_its_name() const;
    bool publish_new(QByteArray const& from, QByteArray const& to, bool* target_taken);
    bool publish_replacing(QByteArray const& from, QByteArray const& to, bool* target_taken);
    bool kept_if_ours(QByteArray const& from, QByteArray const& to);
    bool fail(int error_number);
    void discard();

    QString path_;
    QString error_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Test seam: stands in for close(2) when a new_file closes its file before it
// is published; an empty function restores close(2).
void set_close_for_tests(std::function<int(int fd)> close);

// Test seam: called in publish after the last check of the temporary name,
// before it is published; a test swaps another entry in there.
void set_publish_hook_for_tests(std::function<void(QString const& temporary_path)> hook);

// Whether name has the form of new_file's temporary names.
bool is_temporary_file_name(QString const& name);
// Removes the temporary files of new_files in folder that a crash left: a
// new_file holds a lock on its file while it is written (by any copy of the
// program), so a file nobody holds is no write's any more. The number of
// files removed.
int remove_stale_temporary_files(QString const& folder);

// Writes data as the whole content of path and reports success only when the
// bytes are on the disk. A path of a live new_file is written through its
// descriptor; any other path is replaced in one rename from a new_file
// beside it (the entry is replaced, never what a link points to), so a failed
// write leaves the old file as it was.
bool write_file_checked(QString const& path, char const* data, qint64 size, QString* error = nullptr);
inline bool write_file_checked(QString const& path, QByteArray const& bytes, QString* error = nullptr)
{
    return write_file_checked(path, bytes.constData(), bytes.size(), error);
}

// Reads the whole content of path: a live new_file's through its
// descriptor, whatever now stands at its name; any other path only when it is
// a regular file, never through a link.
bool read_file_checked(QString const& path, QByteArray* bytes, QString* error = nullptr);

// Whether path is a live new_file's temporary name at which another entry
// now stands: a writer that can only take a name (ExifTool) must not go on.
bool temporary_file_replaced(QString const& path);

// Moves from onto target without ever replacing an entry there, a link that
// points nowhere included: false then. One rename where the file system can
// (RENAME_NOREPLACE); else a hard link and the removal of the old name (both
// names for a moment), and where it has no hard links, a check and a rename.
bool rename_without_replacing(QString const& from, QString const& target);

// Moves from onto target in one rename; without replace as
// rename_without_replacing does.
bool move_into_place(QString const& from, QString const& target, bool replace);

// Writes target through a new_file that write fills (itself, or through
// write_file_checked on its path) and moves it onto target as publish does; a
// replacing write keeps the permissions of the file it replaces. The
// temporary file is gone afterwards either way. False when write or the move
// failed; failed_path then names the file concerned.
bool write_through_temporary(QString const& target, bool replace, std::function<bool(new_file& temp)> const& write,
    QString* failed_path = nullptr);

// Writes a new file in folder under the first free name of base and ext
// ("base.ext", then "base 2.ext", ... as choose_file_name makes them): fill
// writes it, then it is moved in with a move that never replaces; a name
// taken in the meantime moves on to the next. The path written, or empty
// with error set to the reason.
QString write_new_file_under_free_name(QString const& folder, QString const& base, QString const& ext,
    std::function<bool(new_file& temp)> const& fill, QString* error = nullptr);

} // namespace tl
