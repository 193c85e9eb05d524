#include "atomic_file.h"

#include "tl/files/new_file.h"

#include <QFileInfo>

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
    // Written through the descriptor and synced before the rename: a buffered
    // write can report success while the disk is full.
    const QFileInfo info(path);
    new_file file(info.absolutePath(), info.suffix().isEmpty() ? QStringLiteral("tmp") : info.suffix());
    if (!file.is_open())
        return fail(file.error());
    file.keep_mode_of(info.absoluteFilePath());
    if (!file.write(bytes))
        return fail(file.error());
    if (hookSlot() && !hookSlot()(path))
        return fail(QStringLiteral("write interrupted"));
    if (!file.publish(info.absoluteFilePath(), true))
        return fail(file.error());
    if (error)
        error->clear();
    return true;
}

} // namespace tl
