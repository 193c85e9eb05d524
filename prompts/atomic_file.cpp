#include "atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace tl {

namespace {
AtomicWriteHook& hookSlot()
{
    static AtomicWriteHook hook;
    return hook;
}
} // namespace

void setAtomicWriteHookForTests(AtomicWriteHook hook)
{
    hookSlot() = std::move(hook);
}

namespace {

// QSaveFile writes a link's target; a link in the user's folder is replaced
// as the entry it is, and whatever it points to stays untouched.
bool replaceLinkAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo info(path);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(temp.errorString());
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(temp.errorString());
    if (::fsync(temp.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (hookSlot() && !hookSlot()(path))
        return fail(QStringLiteral("write interrupted"));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
    if (error)
        error->clear();
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFileInfo(path).isSymLink())
        return replaceLinkAtomically(path, bytes, error);
    QSaveFile file(path);
    // Never fall back to writing the target directly: that is what loses files.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString text = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return fail(text);
    }
    if (hookSlot() && !hookSlot()(path)) {
        file.cancelWriting();
        file.commit();
        return fail(QStringLiteral("write interrupted"));
    }
    if (!file.commit())
        return fail(file.errorString());
    if (error)
        error->clear();
    return true;
}

} // namespace tl
