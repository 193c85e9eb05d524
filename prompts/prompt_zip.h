#pragma once

#include <QByteArray>
#include <QString>

namespace tl::prompt_zip {

// The largest JSON entry a prompt zip may hold; an entry that claims more is
// refused before anything is allocated for it.
constexpr qint64 kMaxEntryBytes = qint64(256) * 1024 * 1024;

// The limit in force for prompt JSON, read or written, in a file or an entry:
// kMaxEntryBytes unless a test lowered it, so that nothing is written that
// the readers would refuse.
qint64 maxEntryBytes();
// The largest prompt zip (its JSON entry and pictures) that is read whole:
// twice maxEntryBytes().
qint64 maxArchiveBytes();
// Test seam: a lower limit for readers and writers alike; 0 restores the default.
void setMaxEntryBytesForTests(qint64 bytes);

// Bytes of a new archive holding one deflated entry with a UTF-8 name.
QByteArray buildSingleEntryArchive(const QString& entryName, const QByteArray& content, QString* error);

// The prompt's JSON entry of the archive at zipPath: the entry named
// expectedName, else the first file entry (outside "__MACOSX") whose last
// path component is expectedName. Empty with a reason on any failure.
QByteArray readPromptEntry(const QString& zipPath, const QString& expectedName, QString* error);

// The archive bytes with that entry's data replaced; every other entry stays.
QByteArray replacePromptEntry(const QByteArray& archive, const QString& expectedName,
                              const QByteArray& content, QString* error);

} // namespace tl::prompt_zip
