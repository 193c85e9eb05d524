#pragma once

// Reading back the files a result step wrote.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

namespace vireo_test {

// "XMP-dc:Description" of the file as the real exiftool reports it.
inline QString exif_description(QString const& path)
{
    QProcess p;
    p.start("exiftool", {"-s3", "-XMP-dc:Description", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QByteArray read_all(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vireo_test
