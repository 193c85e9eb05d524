#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tl {

// Tag values handed to ExifTool as files ("-TAG<=FILE"), for values its
// argument stream cannot carry unchanged. The files live in a private
// directory that is removed, with them, when this object goes.
class exif_value_files
{
public:
    exif_value_files() = default;
    exif_value_files(const exif_value_files&) = delete;
    exif_value_files& operator=(const exif_value_files&) = delete;

    // Writes value (UTF-8) to a new owner-only file and returns its absolute
    // path, or an empty string on failure.
    QString add(const QString& value);

    int count() const { return count_; }
    // The private directory, empty before the first file.
    QString directory() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int count_ = 0;
};

} // namespace tl
