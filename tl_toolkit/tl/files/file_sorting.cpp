#include "tl/files/file_sorting.h"

#include "tl/files/freeimage_file_extensions.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace tl {

namespace {

struct sorting_text
{
    file_sorting value;
    const char* text;
};

const sorting_text sorting_texts[] = {
    {file_sorting::name, "name"},
    {file_sorting::modification, "modification"},
    {file_sorting::modification_rev, "modification_rev"},
    {file_sorting::creation, "creation"},
    {file_sorting::creation_rev, "creation_rev"},
};

QDateTime file_time(QFileInfo const& f, bool creation)
{
    if (!creation)
        return f.lastModified();
    // Where the file system keeps no birth time, the last status change stands in.
    const QDateTime birth = f.birthTime();
    return birth.isValid() ? birth : f.metadataChangeTime();
}

// Newest first, ties by base name descending; the _rev orders are its exact reverse.
bool newer_first(QFileInfo const& a, QFileInfo const& b, bool creation)
{
    const QDateTime ta = file_time(a, creation), tb = file_time(b, creation);
    if (ta != tb)
        return ta > tb;
    return a.baseName() > b.baseName();
}

} // namespace

file_sorting file_sorting_from_string(std::string const& text)
{
    for (const auto& s : sorting_texts)
        if (text == s.text)
            return s.value;
    return file_sorting::name;
}

std::string file_sorting_to_string(file_sorting sorting)
{
    for (const auto& s : sorting_texts)
        if (s.value == sorting)
            return s.text;
    return "name";
}

void sort_files(QFileInfoList& list, file_sorting sorting)
{
    if (sorting < file_sorting::modification || sorting > file_sorting::creation_rev)
        return;
    const bool creation = sorting == file_sorting::creation || sorting == file_sorting::creation_rev;
    const bool reverse = sorting == file_sorting::modification_rev || sorting == file_sorting::creation_rev;
    std::stable_sort(list.begin(), list.end(), [&](QFileInfo const& a, QFileInfo const& b) {
        return reverse ? newer_first(b, a, creation) : newer_first(a, b, creation);
    });
}

QFileInfo next_prev_file_in_folder(QString const& path, int step, bool include_raw, file_sorting sorting)
{
    const QFileInfo current(path);
    const QDir folder = current.dir();
    QFileInfoList list = folder.entryInfoList(
        include_raw ? freeimage_file_extensions::filter_all() : freeimage_file_extensions::filter_normal(),
        QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    if (list.isEmpty())
        return QFileInfo();

    sort_files(list, sorting);

    const int n = list.size();
    // By name: every entry is of the same folder, and QFileInfo's own
    // equality would resolve both files on disk for each one compared.
    const QString name = current.fileName();
    int base = -1;
    for (int i = 0; i < n && base < 0; ++i)
        if (list.at(i).fileName() == name)
            base = i;
    // Another name for one of them (a link beside it) steps from its place.
    if (base < 0 && current.exists())
        base = list.indexOf(current);
    // Wraps at both ends, for steps longer than the list as well.
    long long target = (static_cast<long long>(base) + step) % n;
    if (target < 0)
        target += n;
    return list.at(static_cast<int>(target));
}

QFileInfo next_prev_file_in_folder(QString const& path, int step, bool include_raw, std::string const& sorting)
{
    return next_prev_file_in_folder(path, step, include_raw, file_sorting_from_string(sorting));
}

} // namespace tl
