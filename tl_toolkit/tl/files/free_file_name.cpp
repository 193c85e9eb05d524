/*
 * Walks the numbered candidates for a new file and returns the first path that a callback accepts.
 * choose_file_name holds the loop, shapes each name and turns the callback's answer into a path,
 * another round or a failure. free_file_path plugs in a callback that asks the optional taken
 * predicate first and the disk, through entry_free, second. It only looks and creates nothing, so
 * an entry may still appear before the caller opens the path.
 */
#include "tl/files/free_file_name.h"

#include "tl/files/file_name_rule.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>

namespace tl {

namespace {

QString system_text(int error_number) { return QString::fromLocal8Bit(std::strerror(error_number)); }

int utf8_bytes(QString const& text) { return text.toUtf8().size(); }

} // namespace

QString choose_file_name(QString const& folder, QString const& base, QString const& suffix,
    name_numbering const& numbering, std::function<name_answer(QString const& path, QString* error)> const& answer,
    QString* error)
{
    auto failed = [error](QString const& text) {
        if (error)
            *error = text;
        return QString();
    };
    if (error)
        error->clear();
    // A NUL would end the path the system gets: another name than the one checked.
    if (folder.contains(QChar(0)))
        return failed(system_text(EINVAL));
    QDir const dir(folder);
    QString const safe_base = fileNameForName(base, INT_MAX);
    // The plain name gets the slot below first: with first 2, n runs 1, 2, 3, and n == 1 stands
    // for no number.
    int const first = numbering.plain_first ? numbering.first - 1 : numbering.first;
    for (int n = first; n <= numbering.last; ++n) {
        bool const plain = numbering.plain_first && n == first;
        QString const tail = (plain ? QString() : numbering.separator + QString::number(n)) + suffix;
        // The base gives way to the number and the suffix, but never entirely.
        int const room = NAME_MAX - utf8_bytes(tail);
        // Room is worked out anew each round because the number grows. The tail " 2.png" takes 6
        // bytes and leaves 249 for the base.
        QString const kept = room > 0 ? leftWithinUtf8Bytes(safe_base, room) : QString();
        if (room < 0 || (kept.isEmpty() && !safe_base.isEmpty()))
            return failed(system_text(ENAMETOOLONG));
        QString const name = fileNameForName(kept + tail, NAME_MAX);
        // An empty name would not name an entry inside the folder.
        if (name.isEmpty())
            continue;
        QString const path = dir.absoluteFilePath(name);
        QString why;
        switch (answer(path, &why)) {
        case name_answer::take:
            return path;
        case name_answer::taken:
            break;
        case name_answer::stop:
            return failed(why.isEmpty() ? system_text(EIO) : why);
        }
    }
    return failed(QStringLiteral("every name up to number %1 is taken").arg(numbering.last));
}

name_answer entry_free(QString const& path, QString* error)
{
    struct stat st;
    // lstat looks at a link itself; stat would report ENOENT for one that points nowhere.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return name_answer::taken;
    if (errno == ENOENT)
        return name_answer::take;
    if (error)
        *error = system_text(errno);
    return name_answer::stop;
}

QString free_file_path(QString const& folder, QString const& base, QString const& suffix,
    name_numbering const& numbering, QString* error, std::function<bool(QString const& file_name)> const& taken)
{
    return choose_file_name(
        folder, base, suffix, numbering,
        [&taken](QString const& path, QString* why) {
            if (taken && taken(path.section(QLatin1Char('/'), -1)))
                return name_answer::taken;
            return entry_free(path, why);
        },
        error);
}

} // namespace tl
