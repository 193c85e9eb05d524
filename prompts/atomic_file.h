#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tl {

// Replaces the file at path with bytes: they go to a temporary file in the
// same folder which is renamed over the old file only when complete, so a
// failed or interrupted write leaves the old file as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Test seam: called after the bytes reached the temporary file and before it
// replaces the target; returning false makes the write fail at that point.
using AtomicWriteHook = std::function<bool(const QString& path)>;
void setAtomicWriteHookForTests(AtomicWriteHook hook);

} // namespace tl
