#include "regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

bool setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

int openRegularFileDescriptor(const QString& path, QString* reason)
{
    if (path.isEmpty()) {
        setReason(reason, QStringLiteral("no file name"));
        return -1;
    }
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setReason(reason, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setReason(reason, QStringLiteral("not a regular file"));
        return -1;
    }
    // Reads of a regular file never wait anyway; a plain descriptor for the callers.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool openRegularFileForReading(const QString& path, QFile& file, QString* reason)
{
    const int fd = openRegularFileDescriptor(path, reason);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return setReason(reason, file.errorString());
    }
    return true;
}

bool isRegularFileWithin(const QString& path, qint64 maxBytes)
{
    // A file that says it is empty may still read without end (/proc).
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && st.st_size > 0 && st.st_size <= maxBytes;
}

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason)
{
    QFile file;
    if (!openRegularFileForReading(path, file, reason))
        return false;
    const auto tooLarge = [&] { return setReason(reason, QStringLiteral("file larger than %1 bytes").arg(maxBytes)); };
    const qint64 size = file.size();
    if (size > maxBytes)
        return tooLarge();
    // Room for what the file holds now and one byte more, to notice growth.
    QByteArray out(int(size + 1), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == out.size()) {
            if (total > maxBytes)
                return tooLarge();
            out.resize(int(qMin<qint64>(maxBytes + 1, total * 2 + 4096)));
        }
        const qint64 n = file.read(out.data() + total, out.size() - total);
        if (n < 0)
            return setReason(reason, file.errorString());
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return tooLarge();
    out.truncate(int(total));
    if (bytes)
        *bytes = out;
    return true;
}

} // namespace tl
