#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace tl {

// Opens path for reading only when it is a regular file (a link to one
// counts), judged on the opened descriptor rather than the name, so a FIFO
// never makes the open wait for a writer and a device is never read. False
// with a reason otherwise; file owns the descriptor on success.
bool openRegularFileForReading(const QString& path, QFile& file, QString* reason = nullptr);

// The same, as a bare descriptor the caller closes; -1 with a reason.
int openRegularFileDescriptor(const QString& path, QString* reason = nullptr);

// Whether path is a regular file, or a link to one, of 1 to maxBytes bytes,
// judged from its entry alone: nothing is opened or read.
bool isRegularFileWithin(const QString& path, qint64 maxBytes);

// All bytes of the regular file at path, refused when it holds more than
// maxBytes; never reads more than maxBytes + 1 bytes, whatever the file
// claims or does while it is read.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason = nullptr);

} // namespace tl
