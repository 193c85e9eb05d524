#include "tl/files/new_file.h"

#include "tl/files/file_name_rule.h"
#include "tl/files/free_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

// The live new_files by path, so path-only encoders write through them.
std::mutex& registry_mutex()
{
    static std::mutex m;
    return m;
}

QHash<QString, new_file*>& registry()
{
    static QHash<QString, new_file*> files;
    return files;
}

// The new_file open under absolute, or null.
new_file* registered(QString const& absolute)
{
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto const it = registry().constFind(absolute);
    return it != registry().cend() ? it.value() : nullptr;
}

// ok, with error set to text on a failure and cleared on success.
bool outcome(QString* error, bool ok, QString const& text)
{
    if (error)
        *error = ok ? QString() : text;
    return ok;
}

QString system_text(int error_number) { return QString::fromLocal8Bit(std::strerror(error_number)); }

std::function<int(int)>& close_for_tests()
{
    static std::function<int(int)> close;
    return close;
}

// Syncs a folder's entries; file systems that cannot are left as they are.
void sync_folder(QString const& folder)
{
    int const fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString folder_of(QString const& path) { return QFileInfo(path).absolutePath(); }

// Whether an entry is at path, a dangling link included.
bool entry_exists(QByteArray const& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// rename(2) that never replaces an entry; ENOSYS/EINVAL where the system or
// file system cannot.
int rename_no_replace(QByteArray const& from, QByteArray const& to)
{
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

new_file::new_file(QString const& folder, QString const& suffix)
{
    QDir const dir(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString const name = QStringLiteral(".%1.%2")
                                 .arg(QRandomGenerator::global()->generate64() & 0xffffffffffffull, 12, 16,
                                      QLatin1Char('0'))
                                 .arg(suffix);
        QString const path = dir.absoluteFilePath(name);
        // O_EXCL: fails on any entry at the name, a dangling link included.
        int const fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error_ = system_text(errno);
            return;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            error_ = system_text(errno);
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return;
        }
        // Held while the file is written: a temporary file nobody holds is
        // left over from a crash.
        ::flock(fd, LOCK_EX | LOCK_NB);
        fd_ = fd;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        path_ = path;
        std::lock_guard<std::mutex> lock(registry_mutex());
        registry().insert(path_, this);
        return;
    }
    error_ = system_text(EEXIST);
}

new_file::~new_file() { discard(); }

void new_file::discard()
{
    if (fd_ < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(registry_mutex());
        registry().remove(path_);
    }
    // Only the file created goes; an entry swapped in is not ours to delete.
    if (still_ours())
        ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
}

bool new_file::fail(int error_number)
{
    error_ = system_text(error_number);
    return false;
}

bool new_file::write(char const* data, qint64 size)
{
    if (fd_ < 0)
        return fail(EBADF);
    if (::ftruncate(fd_, 0) != 0)
        return fail(errno);
    qint64 done = 0;
    while (done < size) {
        ssize_t const n = ::pwrite(fd_, data + done, size_t(size - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        done += n;
    }
    return true;
}

namespace {

// Reads an open file from its start to its end.
bool read_descriptor(int fd, QByteArray* bytes, int* error_number)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *error_number = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size >= off_t(std::numeric_limits<int>::max())) {
        *error_number = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    QByteArray data(int(st.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < data.size()) {
        ssize_t const n = ::pread(fd, data.data() + done, size_t(data.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Shorter than its size: it changed under the read.
            *error_number = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    *bytes = std::move(data);
    return true;
}

} // namespace

bool new_file::read(QByteArray* bytes)
{
    if (fd_ < 0)
        return fail(EBADF);
    int error_number = 0;
    return read_descriptor(fd_, bytes, &error_number) || fail(error_number);
}

void new_file::keep_mode_of(QString const& path)
{
    struct stat st;
    if (fd_ >= 0 && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
}

bool new_file::still_ours() const
{
    if (fd_ < 0)
        return false;
    struct stat st;
    return ::lstat(QFile::encodeName(path_).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           st.st_dev == device_ && st.st_ino == inode_;
}

namespace {

std::function<void(QString const&)>& publish_hook()
{
    static std::function<void(QString const&)> hook;
    return hook;
}

#ifdef RENAME_EXCHANGE
int exchange(QByteArray const& a, QByteArray const& b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
}
#else
int exchange(QByteArray const&, QByteArray const&)
{
    errno = ENOSYS;
    return -1;
}
#endif

// Errors of link(2) and renameat2(2) where the system or file system has no
// such call or flag (no /proc, no hard links, no exchange).
bool unsupported(int error_number)
{
    return error_number == ENOSYS || error_number == EINVAL || error_number == EPERM ||
           error_number == EOPNOTSUPP;
}

} // namespace

void set_publish_hook_for_tests(std::function<void(QString const& temporary_path)> hook)
{
    publish_hook() = std::move(hook);
}

bool new_file::is_ours_at(QByteArray const& path) const
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_;
}

bool new_file::lost_its_name() const
{
    struct stat st;
    return ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
}

// Publishes under a name nothing holds. Only the descriptor's own file is
// linked there; renaming by name, which moves whatever stands at the
// temporary name, is left for systems that cannot link, and checked after.
bool new_file::publish_new(QByteArray const& from, QByteArray const& to, bool* target_taken)
{
    QByteArray const self = QByteArray("/proc/self/fd/") + QByteArray::number(fd_);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) {
        if (is_ours_at(from))
            ::unlink(from.constData());
        return true;
    }
    int const link_error = errno;
    if (link_error == EEXIST) {
        *target_taken = true;
        return fail(EEXIST);
    }
    // Another entry was renamed over the temporary name: ours is gone.
    if (lost_its_name())
        return fail(ESTALE);
    // ENOENT with the file still named: no /proc.
    if (link_error != ENOENT && !unsupported(link_error))
        return fail(link_error);
    if (!still_ours())
        return fail(ESTALE);
    if (rename_no_replace(from, to) != 0) {
        if (errno == EEXIST) {
            *target_taken = true;
            return fail(EEXIST);
        }
        if (errno != ENOSYS && errno != EINVAL)
            return fail(errno);
        if (entry_exists(to)) {
            *target_taken = true;
            return fail(EEXIST);
        }
        if (::rename(from.constData(), to.constData()) != 0)
            return fail(errno);
    }
    return kept_if_ours(from, to);
}

// After a rename by name: what was moved to `to` is published only when it
// is the file written. Something swapped in goes back where it was found,
// and never stays under the target's name.
bool new_file::kept_if_ours(QByteArray const& from, QByteArray const& to)
{
    if (is_ours_at(to))
        return true;
    if (rename_no_replace(to, from) != 0)
        ::unlink(to.constData());
    return fail(ESTALE);
}

// Replaces the entry at target by exchanging the two names, so the entry
// replaced is still there when the one published turns out not to be ours:
// it is exchanged back.
bool new_file::publish_replacing(QByteArray const& from, QByteArray const& to, bool* target_taken)
{
    // A bounded number of rounds when the target comes and goes meanwhile.
    for (int round = 0; round < 4; ++round) {
        if (exchange(from, to) == 0) {
            struct stat old;
            bool const old_is_folder = ::lstat(from.constData(), &old) == 0 && S_ISDIR(old.st_mode);
            if (is_ours_at(to) && !old_is_folder) {
                ::unlink(from.constData());
                return true;
            }
            exchange(from, to);
            return fail(old_is_folder ? EISDIR : ESTALE);
        }
        int const exchange_error = errno;
        if (exchange_error == ENOENT) {
            // No target (or no temporary name): published as a new name.
            bool taken = false;
            if (publish_new(from, to, &taken))
                return true;
            if (!taken)
                return false;
            continue;
        }
        if (!unsupported(exchange_error))
            return fail(exchange_error);
        // No exchange on this file system: one rename, checked after.
        if (::rename(from.constData(), to.constData()) != 0)
            return fail(errno);
        return kept_if_ours(from, to);
    }
    *target_taken = true;
    return fail(EEXIST);
}

bool new_file::publish(QString const& target, bool replace, bool* target_taken)
{
    bool taken = false;
    if (target_taken)
        *target_taken = false;
    if (fd_ < 0)
        return fail(EBADF);
    // The bytes reach the disk before the name is published.
    if (::fdatasync(fd_) != 0)
        return fail(errno);
    // Closed and checked before the name is published too: some file systems
    // report a failed write only there, and what the file replaces must then
    // stay. A second descriptor keeps the lock that marks the file as being
    // written until it has its name.
    int const holder = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (holder < 0)
        return fail(errno);
    int const closed = close_for_tests() ? close_for_tests()(fd_) : ::close(fd_);
    int const close_error = errno;
    fd_ = holder;
    if (closed != 0 && close_error != EINTR)
        return fail(close_error);
    if (!still_ours())
        return fail(ESTALE);
    if (publish_hook())
        publish_hook()(path_);
    QByteArray const from = QFile::encodeName(path_);
    QByteArray const to = QFile::encodeName(target);
    bool const moved = replace ? publish_replacing(from, to, &taken) : publish_new(from, to, &taken);
    if (!moved) {
        if (target_taken)
            *target_taken = taken;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(registry_mutex());
        registry().remove(path_);
    }
    // The lock's descriptor: what was written was checked when the file was closed.
    ::close(fd_);
    fd_ = -1;
    sync_folder(folder_of(target));
    error_.clear();
    return true;
}

void set_close_for_tests(std::function<int(int fd)> close) { close_for_tests() = std::move(close); }

bool is_temporary_file_name(QString const& name)
{
    static QRegularExpression const pattern(QStringLiteral("^\\.[0-9a-f]{12}\\.[^/]+$"));
    return pattern.match(name).hasMatch() && !name.endsWith(QLatin1String("_exiftool_tmp"));
}

namespace {

// Removes a temporary file of ours that no writer holds.
bool remove_unheld(QByteArray const& path)
{
    // Never through a link, never blocking on a FIFO. A second link is the
    // published name when the crash came between link and unlink: only the
    // temporary name goes.
    int const fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat st, now;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

int remove_stale_temporary_files(QString const& folder)
{
    if (folder.isEmpty())
        return 0;
    QDir const dir(folder);
    QLatin1String const exiftool_suffix("_exiftool_tmp");
    int removed = 0;
    QStringList const names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (QString const& name : names) {
        if (!is_temporary_file_name(name))
            continue;
        QByteArray const path = QFile::encodeName(dir.absoluteFilePath(name));
        if (remove_unheld(path)) {
            ++removed;
            // ExifTool's own temporary file beside it, from a write cut short.
            QByteArray const beside = path + QByteArray(exiftool_suffix.data(), exiftool_suffix.size());
            struct stat st;
            if (::lstat(beside.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(beside.constData()) == 0)
                ++removed;
        }
    }
    return removed;
}

bool write_file_checked(QString const& path, char const* data, qint64 size, QString* error)
{
    QString const absolute = QFileInfo(path).absoluteFilePath();
    if (new_file* const held = registered(absolute)) {
        bool const ok = held->write(data, size);
        return outcome(error, ok, held->error());
    }
    QFileInfo const info(absolute);
    new_file file(info.absolutePath(), info.suffix().isEmpty() ? QStringLiteral("tmp") : info.suffix());
    if (!file.is_open())
        return outcome(error, false, file.error());
    file.keep_mode_of(absolute);
    if (!file.write(data, size) || !file.publish(absolute, true))
        return outcome(error, false, file.error());
    return outcome(error, true, {});
}

bool read_file_checked(QString const& path, QByteArray* bytes, QString* error)
{
    QString const absolute = QFileInfo(path).absoluteFilePath();
    if (new_file* const held = registered(absolute)) {
        bool const ok = held->read(bytes);
        return outcome(error, ok, held->error());
    }
    int const fd = ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return outcome(error, false, system_text(errno));
    int error_number = 0;
    bool const ok = read_descriptor(fd, bytes, &error_number);
    ::close(fd);
    return outcome(error, ok, ok ? QString() : system_text(error_number));
}

bool temporary_file_replaced(QString const& path)
{
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto const it = registry().constFind(QFileInfo(path).absoluteFilePath());
    return it != registry().cend() && !it.value()->still_ours();
}

bool rename_without_replacing(QString const& from, QString const& target)
{
    QByteArray const source = QFile::encodeName(from);
    QByteArray const destination = QFile::encodeName(target);
    if (rename_no_replace(source, destination) == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
    // Without that rename a hard link, which refuses any entry at target as
    // well, then the old name goes.
    if (::link(source.constData(), destination.constData()) == 0) {
        if (::unlink(source.constData()) == 0)
            return true;
        ::unlink(destination.constData());
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return false;
    // Nor hard links: a check, then a rename, as close as it gets.
    if (entry_exists(destination))
        return false;
    return std::rename(source.constData(), destination.constData()) == 0;
}

bool move_into_place(QString const& from, QString const& target, bool replace)
{
    if (!replace)
        return rename_without_replacing(from, target);
    // rename(2) replaces the entry itself (never what a link points to).
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0;
}

bool write_through_temporary(QString const& target, bool replace, std::function<bool(new_file& temp)> const& write,
    QString* failed_path)
{
    if (failed_path)
        failed_path->clear();
    QFileInfo const info(target);
    new_file temp(info.absolutePath(), info.suffix());
    if (replace)
        temp.keep_mode_of(info.absoluteFilePath());
    if (temp.is_open() && write(temp) && temp.publish(info.absoluteFilePath(), replace))
        return true;
    if (failed_path)
        *failed_path = target;
    return false;
}

QString write_new_file_under_free_name(QString const& folder, QString const& base, QString const& ext,
    std::function<bool(new_file& temp)> const& fill, QString* error)
{
    auto failed = [error](QString const& text) {
        if (error)
            *error = text;
        return QString();
    };
    if (error)
        error->clear();
    QDir const dir(folder);
    // ".part" marks it unfinished for programs that sync the folder; the last
    // suffix alone keeps the temporary name short whatever the name's.
    QString const last_suffix = fileNameForName(ext.section(QLatin1Char('.'), -1), 32);
    new_file temp(dir.absolutePath(),
                  (last_suffix.isEmpty() ? QStringLiteral("tmp") : last_suffix) + QStringLiteral(".part"));
    if (!temp.is_open())
        return failed(temp.error());
    if (!fill(temp))
        return failed(temp.error().isEmpty() ? QStringLiteral("the file could not be written") : temp.error());
    // A name taken between the look-up and the move is never replaced: the
    // next free one is tried.
    return choose_file_name(
        dir.absolutePath(), base, ext.isEmpty() ? QString() : QStringLiteral(".") + ext, name_numbering::blank(),
        [&temp](QString const& path, QString* why) {
            name_answer const free = entry_free(path, why);
            if (free != name_answer::take)
                return free;
            bool taken = false;
            if (temp.publish(path, false, &taken))
                return name_answer::take;
            if (taken)
                return name_answer::taken;
            *why = temp.error();
            return name_answer::stop;
        },
        error);
}

} // namespace tl
