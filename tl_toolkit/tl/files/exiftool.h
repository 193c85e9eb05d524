#pragma once

#include "tl/files/exif_response.h"
#include "tl/image/exif_tag_map.h"
#include "tl/files/exif_value_files.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tl {

// Creates the worker thread "Exiftol IO Worker" and the ExifTool process unless
// they exist.
void exiftool_worker_init();

// Metadata through the ExifTool program. Synchronous commands wait on the
// calling thread (up to 60000 ms) while keeping its events flowing.
class exiftool : public QObject
{
    Q_OBJECT
public:
    static const int timeout_ms = 60000;

    static void start();
    static void shutdown(bool deferred);
    static void verbose(bool value);
    static void do_ping(bool value);

    // Queues a command; the caller owns the response. The files the command
    // reads are kept until it has finished, failed or been dropped. With a
    // measured_file, the command fails without running when that file's
    // compressed text would inflate past what one reply may hold.
    static exif_response* start_task(const QString& path, const QString& operation, const QByteArray& command,
        std::shared_ptr<exif_value_files> files = {}, const QString& measured_file = {});

    // Every tag of the file; with group_names every copy of each, keyed as
    // exif_tag_map says.
    static exif_tag_map read_tags(const QString& path, bool group_names, bool log_map);
    static exif_tag_map read_specific_tags(const QString& path, const std::vector<QString>& tags);
    // ExifTool writes path itself, by name and in place, with its own
    // temporary file beside it: only for a folder nobody else writes.
    static exif_response* write_tags_async(const QString& path, const exif_tag_map& tags);
    // Writes the tags into a copy in a private folder and puts the result
    // back through write_file_checked: a live new_file's path is written
    // through its descriptor, whatever stands at its name meanwhile.
    static bool write_tags(const QString& path, const exif_tag_map& tags);
    static void set_application_info(exif_tag_map& tags);
    static bool write_application_info_to_exif(const QString& path);
    static exif_tag_map remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_location);
    // The tags of a file's own metadata that a saved copy may carry: only
    // "Group:Name" entries of the copyable groups (no further copies of a
    // tag), without ExifTool's pseudo-tags and the names
    // remove_nonwriteable_tags drops.
    static exif_tag_map copyable_tags(const exif_tag_map& tags);
    // What a save writes into a new file: the copyable tags of its source
    // (when copy), the orientation reset to 1 (when reset_orientation) and the
    // pixel size, filtered by remove_nonwriteable_tags.
    static exif_tag_map saved_copy_tags(const exif_tag_map& tags, bool copy, bool reset_orientation, int width,
        int height);
    // The tags of a reply to a read run with "-args -ec"; names without a
    // value are kept only when keep_bare_names.
    static exif_tag_map parse_reply(const QByteArray& data, bool keep_bare_names);

    // One argument as one line of ExifTool's argument stream (line end
    // included), or nothing when ExifTool could not receive it unchanged.
    static std::optional<QByteArray> argument_line(const QString& argument);
    // A file path as an argument; never read as an option.
    static std::optional<QByteArray> path_line(const QString& path);

    // The running ExifTool's process id, 0 when none, and the number of
    // commands queued or in flight (for diagnostics and tests).
    static qint64 process_id();
    static int pending_commands();
};

} // namespace tl
