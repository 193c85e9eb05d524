#include "atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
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
