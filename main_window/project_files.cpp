/*
 * Lists a folder's images, compares two scans of them, and works out folder entries, file names
 * and formats. The folder listings come from image_listing, whose name order neighbour_image_file
 * steps through and thumbnail_listing re-sorts. absolute_paths turns such a listing into the
 * strings that the path-based neighbour_image_file and add_file_states work on. Two maps filled by
 * add_file_states at different times are the input of rewritten_files.
 */
#include "project_files.h"

#include "generated_file_names.h"

#include "tl/files/checked_image_read.h"
#include "tl/files/file_sorting.h"
#include "tl/files/freeimage_file_extensions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vireo {

std::function<void(QString const&)>& image_listing_observer()
{
    // Callers get the shared function itself by reference, so assigning to the result installs an
    // observer and assigning an empty function removes it.
    static std::function<void(QString const&)> observer;
    return observer;
}

QFileInfoList image_listing(QString const& folder)
{
    // QDir takes an empty path for the current directory, so it is turned away here, before the
    // observer is told.
    if (folder.isEmpty())
        return {};
    if (image_listing_observer())
        image_listing_observer()(folder);
    return QDir(folder).entryInfoList(tl::freeimage_file_extensions::filter_normal(),
                                      QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
}

QFileInfoList thumbnail_listing(QString const& folder, QString const& sorting)
{
    QFileInfoList list = image_listing(folder);
    sort_thumbnail_listing(list, sorting);
    return list;
}

void sort_thumbnail_listing(QFileInfoList& listing, QString const& sorting)
{
    tl::sort_files(listing, tl::file_sorting_from_string(sorting.toStdString()));
}

void add_file_states(file_states& states, QStringList const& paths)
{
    // Straight from the file system: a QDateTime in local time costs a
    // time-zone conversion to make and another to compare, most of a large
    // folder's scan.
    states.reserve(states.size() + paths.size());
    for (QString const& path : paths) {
        tl::file_state const state = tl::file_state::of_entry(path);
        // A path that does not exist adds nothing, and a state already stored for it stays.
        if (state.exists)
            states.insert(path, state);
    }
}

QStringList rewritten_files(file_states const& before, file_states const& after)
{
    QStringList paths;
    // Files found only in after are new and those found only in before are gone; neither counts as
    // rewritten. The result follows the hash's order, which is arbitrary.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        auto const old = before.constFind(it.key());
        if (old != before.cend() && *old != it.value())
            paths.append(it.key());
    }
    return paths;
}

QStringList absolute_paths(QFileInfoList const& listing)
{
    QStringList paths;
    paths.reserve(listing.size());
    for (QFileInfo const& info : listing)
        paths.append(info.absoluteFilePath());
    return paths;
}

QString neighbour_image_file(QString const& path, int step)
{
    QFileInfo const info(path);
    return neighbour_image_file(
        absolute_paths(image_listing(info.isDir() ? info.absoluteFilePath() : info.absolutePath())), path, step);
}

QString neighbour_image_file(QStringList const& paths, QString const& path, int step)
{
    QFileInfo const info(path);
    // A folder counts as position -1, so step 1 reaches index 0. In a list of three, the file at
    // index 2 with step 1 gives 3 and so an empty result.
    int here = -1;
    if (!info.isDir()) {
        here = int(paths.indexOf(info.absoluteFilePath()));
        // Without this return a file missing from the list would pass for a folder and step to the
        // first image.
        if (here < 0)
            return {};
    }
    int const target = here + step;
    if (target < 0 || target >= paths.size())
        return {};
    return paths.at(target);
}

QString folder_of_entry(QString const& entry)
{
    // isDir asks the disk, so a path that does not exist is treated like a file and yields its
    // parent.
    QFileInfo const info(entry);
    return info.isDir() ? QDir(entry).absolutePath() : info.absolutePath();
}

QStringList previous_folders_after_switch(QStringList folders, QString const& folder)
{
    QFileInfo const place(folder);
    for (int i = 0; i < folders.size(); ++i) {
        // Comparing by folder also removes an entry that names a file: "/a/x.png" goes when
        // switching to "/a". The search stops at the first match.
        if (QFileInfo(folder_of_entry(folders.at(i)) + QLatin1Char('/')) == place) {
            folders.removeAt(i);
            break;
        }
    }
    QString plain = folder;
    // The size test keeps the root "/" from being chopped to an empty path.
    while (plain.size() > 1 && (plain.endsWith(QLatin1Char('/')) || plain.endsWith(QDir::separator())))
        plain.chop(1);
    folders.prepend(plain);
    // Just one entry was added, so one removal is enough for a list that came in with at most 10.
    if (folders.size() >= 11)
        folders.removeLast();
    return folders;
}

QString rename_target(QString const& folder, QString const& name, QString const& suffix, QString* error)
{
    // The name must stay a plain name inside the folder.
    bool const plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                       !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       !name.contains(QChar(0));
    if (!plain) {
        if (error)
            *error = QCoreApplication::translate("MainWindow",
                                                 "The file can't be renamed to \"%1\": a file name can't be empty, "
                                                 "\".\" or \"..\", and can't contain \"/\" or \"\\\".")
                         .arg(name);
        return {};
    }
    // The suffix is added without looking at the name: "a.png" with suffix "png" becomes
    // "a.png.png".
    QString const file = suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
    return QDir(folder).absoluteFilePath(file);
}

QString saved_image_path(QString const& folder, QString const& base, QString const& suffix, QString const& timestamp)
{
    QString const extension =
        suffix.toLower() == QLatin1String("png") ? QStringLiteral(".png") : QStringLiteral(".jpeg");
    // Shortened between whole characters, so the name with a number for a
    // taken one (" 999") stays within the 255 bytes a name may have.
    int const room = 255 - int(timestamp.toUtf8().size()) - int(extension.size()) - 4;
    // A timestamp of 20 bytes and ".png" leave 255 - 20 - 4 - 4 = 227 bytes for the stem. The old
    // timestamp is stripped before the cut, so it takes up none of that room. A very long
    // timestamp could push room to zero or below, hence the minimum of 1.
    QString const stem =
        tl::leftWithinUtf8Bytes(tl::stripGeneratedImageTimestampAndVariantSuffix(base), qMax(1, room));
    return tl::uniqueNumberedFilePath(folder, stem + timestamp + extension);
}

QString save_filter_string(bool with_png)
{
    struct format
    {
        char const* name;
        char const* patterns;
    };
    static format const table[] = {{"JPEG", "*.jpg *.jpeg"},
                                   {"PNG", "*.png"},
                                   {"TIFF", "*.tif *.tiff"},
                                   {"Bitmap", "*.bmp"},
                                   {"Targa", "*.tga *.tagra"}};
    QString filter;
    for (format const& f : table) {
        if (!with_png && qstrcmp(f.name, "PNG") == 0)
            continue;
        filter += QLatin1String(f.name) + QLatin1String(" (") + QLatin1String(f.patterns) + QLatin1String(");;");
    }
    // Each format ends in ";;", the separator between filters, so the last one is cut off.
    filter.chop(2);
    return filter;
}

bool detect_image_bytes_format(QByteArray const& bytes, QString* format)
{
    // Cleared before the first return, so that a failure leaves no earlier name in format.
    if (format)
        format->clear();
    if (bytes.isEmpty())
        return false;
    // QBuffer needs a non-const array; implicit sharing makes the copy cheap.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QByteArray guessed;
    if (!tl::checked_image_header(buffer, &guessed))
        return false;
    if (format)
        *format = QString::fromLatin1(guessed).toLower();
    return true;
}

} // namespace vireo
