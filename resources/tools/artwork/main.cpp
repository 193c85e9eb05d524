// Draws every registered picture into <out folder>/<path> and writes a resource
// file that serves each one at ":/<path>".
//   make_artwork <out folder> <qrc file>
#include "artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// Builds with AddressSanitizer (VIREO_ASAN): Qt's platform plugins keep a few
// objects until exit, which the leak checker would report on every run.
// ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace artwork {

std::vector<item>& registry()
{
    static std::vector<item> items;
    return items;
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace artwork

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_artwork <out folder> <qrc file>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    auto items = artwork::registry();
    std::sort(items.begin(), items.end(), [](auto const& a, auto const& b) { return a.path < b.path; });

    QSet<QString> seen;
    QString qrc = "<RCC>\n  <qresource prefix=\"/\">\n";
    for (auto const& it : items) {
        if (seen.contains(it.path)) {
            std::fprintf(stderr, "make_artwork: %s is registered twice\n", qPrintable(it.path));
            return 1;
        }
        seen.insert(it.path);
        QImage image = it.draw();
        QString file = out.filePath(it.path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (image.isNull() || !image.save(file, "PNG")) {
            std::fprintf(stderr, "make_artwork: cannot draw or write %s\n", qPrintable(it.path));
            return 1;
        }
        qrc += QString("    <file alias=\"%1\">%2</file>\n").arg(it.path, QFileInfo(file).absoluteFilePath());
    }
    qrc += "  </qresource>\n</RCC>\n";

    QSaveFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly) || f.write(qrc.toUtf8()) < 0 || !f.commit()) {
        std::fprintf(stderr, "make_artwork: cannot write the resource file\n");
        return 1;
    }
    return 0;
}
