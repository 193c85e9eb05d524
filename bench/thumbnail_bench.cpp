// The thumbnail bar of a folder of 200 twelve-megapixel JPEGs, from a fresh
// window until every tile has its picture, against decoding the same files
// with QImageReader::setScaledSize (libjpeg's scaled decode) on one thread.
// The pictures are written once into a temporary folder (or the folder named
// by VIREO_THUMBNAIL_BENCH_DIR, reused when it holds them already).

#include "ratio_reporter.h"

#include "main_window.h"
#include "widget_thumbnail.h"

#include "tl/files/exiftool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int file_count = 200;
constexpr int width = 4000, height = 3000;

QString g_folder;

// Smooth gradients with fine stripes and a label: a photograph's share of
// detail, so the files are of a realistic size.
void write_picture(int i, QString const& path)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int const r = (x * 255 / width + i * 17) & 255;
            int const g = (y * 255 / height + i * 29) & 255;
            int const b = int(127 + 60 * std::sin(x * 0.05 + i) * std::cos(y * 0.031));
            row[x] = qRgb(r, g, b);
        }
    }
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("FreeSans"), 400));
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    p.end();
    image.save(path, "JPEG", 90);
}

QStringList pictures()
{
    QStringList paths;
    for (int i = 0; i < file_count; ++i)
        paths << QDir(g_folder).filePath(QStringLiteral("photo %1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    return paths;
}

void make_pictures()
{
    QStringList const paths = pictures();
    std::vector<std::thread> workers;
    unsigned const n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&, w] {
            for (int i = int(w); i < file_count; i += int(n))
                if (!QFileInfo::exists(paths[i]))
                    write_picture(i, paths[i]);
        });
    for (auto& t : workers)
        t.join();
}

// Sleeps in an event loop until the loader has delivered every file.
struct wait_for_previews
{
    explicit wait_for_previews(tl::background_image_loader_freeimage& loader)
    {
        QObject::connect(&loader, &tl::background_image_loader_freeimage::signal_image_loaded_with_size, &loop,
                         [this](auto const&, QString const&, QSize) {
                             if (++delivered + failed == file_count)
                                 loop.quit();
                         });
        QObject::connect(&loader, &tl::background_image_loader_freeimage::signal_image_load_failed, &loop,
                         [this](QString const& path) {
                             std::fprintf(stderr, "no preview: %s\n", qPrintable(path));
                             if (delivered + ++failed == file_count)
                                 loop.quit();
                         });
    }
    void run()
    {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (delivered + failed < file_count)
            loop.exec();
        if (delivered < file_count)
            std::fprintf(stderr, "%d previews, %d failed of %d\n", delivered, failed, file_count);
    }
    QEventLoop loop;
    int delivered = 0;
    int failed = 0;
};

void thumbnail_bar(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>();
        window->dir_save = g_folder;
        QCoreApplication::processEvents();
        state.ResumeTiming();

        wait_for_previews wait(window->thumbnail_loader);
        window->update_thumbnail_bar();
        auto all_there = [&] {
            auto const tiles = window->thumbnails();
            if (int(tiles.size()) != file_count)
                return false;
            for (widget_thumbnail* t : tiles)
                if (t->preview.isNull())
                    return false;
            return true;
        };
        // The tiles take their pictures from the same queued deliveries.
        wait.run();
        QCoreApplication::processEvents();
        if (!all_there())
            state.SkipWithError("not every tile got its picture");

        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void qimagereader_scaled_one_thread(benchmark::State& state)
{
    QStringList const paths = pictures();
    for (auto _ : state) {
        int decoded = 0;
        for (QString const& path : paths) {
            QImageReader reader(path);
            QSize const size = reader.size();
            reader.setScaledSize(size.scaled(150, 100, Qt::KeepAspectRatio));
            decoded += reader.read().isNull() ? 0 : 1;
        }
        if (decoded != file_count)
            state.SkipWithError("a file did not decode");
    }
}

// The metadata read each preview carries, alone and in file order.
void exiftool_reads(benchmark::State& state)
{
    QStringList const paths = pictures();
    for (auto _ : state)
        for (QString const& path : paths)
            benchmark::DoNotOptimize(tl::exiftool::read_tags(path, false, false));
}

// The previews alone, without the window.
void previews_only(benchmark::State& state)
{
    QStringList const paths = pictures();
    for (auto _ : state) {
        tl::background_image_loader_freeimage loader(0);
        wait_for_previews wait(loader);
        loader.queue_images_load(std::vector<QString>(paths.begin(), paths.end()), 150, 100);
        wait.run();
    }
}

BENCHMARK(previews_only)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(exiftool_reads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(thumbnail_bar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(qimagereader_scaled_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings and data go into a temporary home.
    QTemporaryDir home;
    QByteArray const root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaloom"));
    QCoreApplication::setApplicationName(QStringLiteral("VireoBench"));
    QSettings().setValue(QStringLiteral("start_tour"), false);

    QTemporaryDir temporary;
    g_folder = qEnvironmentVariable("VIREO_THUMBNAIL_BENCH_DIR", temporary.path());
    QDir().mkpath(g_folder);
    QElapsedTimer made;
    made.start();
    make_pictures();
    std::printf("%d pictures of %dx%d in %s (%.1f s to make)\n", file_count, width, height, qPrintable(g_folder),
                made.elapsed() / 1000.0);
    // ExifTool is started once per process; the start is not part of a bar.
    tl::exiftool::read_tags(pictures().first(), false, false);

    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double const ours = reporter.seconds("thumbnail_bar/iterations:2/real_time");
    double const theirs = reporter.seconds("qimagereader_scaled_one_thread/iterations:2/real_time");
    std::printf("thumbnail bar of %d 12-megapixel JPEGs / QImageReader scaled decode on 1 thread: time ratio = "
                "%.2f (%.1f ms a file against %.1f ms)\n",
                file_count, theirs > 0 ? ours / theirs : 0.0, ours * 1e3 / file_count, theirs * 1e3 / file_count);
    tl::exiftool::shutdown(false);
    return 0;
}
