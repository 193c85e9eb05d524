#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace exiftool_test {

// Runs the exiftool program directly (not through the client) and returns its
// standard output, trimmed.
inline QByteArray run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "exiftool did not finish";
    return p.readAllStandardOutput().trimmed();
}

// A small JPEG whose left half is red and right half blue.
inline void make_jpeg(const QString& path, int width = 40, int height = 20)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(img.save(path, "JPEG", 95)) << path.toStdString();
}

} // namespace exiftool_test
