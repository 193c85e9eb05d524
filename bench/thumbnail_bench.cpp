// The thumbnail bar of a folder of 200 twelve-megapixel JPEGs in a fresh
// window. The bar makes the previews of the tiles in and near its view first,
// so it is measured as a user meets it: the time until the first row is
// painted with its pictures, and the time to scroll through the whole bar a
// view at a time, moving on as soon as the tiles in view have their pictures.
// The peer decodes the same files with QImageReader::setScaledSize (libjpeg's
// DCT-scaled decode) on one thread. Half of the files carry an embedded EXIF
// preview, as camera files do. The pictures are written once into a folder
// under the temporary folder (or the one named by VIREO_THUMBNAIL_BENCH_DIR)
// and reused by later runs.

#include "ratio_reporter.h"
#include "tl/decoder/decoded_bitmap.h"
#include "window_bench_home.h"

#include "main_window.h"
#include "widget_thumbnail.h"

#include "tl/files/exiftool.h"

#include <FreeImage.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int file_count = 200;
constexpr int width = 4000, height = 3000;
constexpr int embedded_width = 160, embedded_height = 120;

QString g_folder;
// The first row: time until the tiles in view hold their pictures (ms; the
// benchmark's own time goes on until they are painted), how many tiles,
// which ones, and how many previews had arrived by then.
std::vector<double> g_first_row_ms;
int g_first_row_tiles = 0;
int g_first_row_after = 0;
QString g_first_row_names;
// Scrolling through: the views the bar was moved through.
int g_scroll_views = 0;
// What the last runs showed, by path, to compare the two sides.
std::map<QString, QImage> g_ours, g_theirs;

QByteArray jpeg_bytes(QImage const& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// An APP1 segment with a little-endian TIFF block: IFD0 holds the
// orientation, IFD1 the embedded JPEG preview.
QByteArray exif_segment(QByteArray const& preview)
{
    auto u16 = [](QByteArray& b, int v) { char c[2]; qToLittleEndian<quint16>(quint16(v), c); b.append(c, 2); };
    auto u32 = [](QByteArray& b, quint32 v) { char c[4]; qToLittleEndian<quint32>(v, c); b.append(c, 4); };
    auto entry = [&](QByteArray& b, int tag, int type, quint32 value) {
        u16(b, tag);
        u16(b, type);
        u32(b, 1);
        if (type == 3) {
            u16(b, int(value));
            u16(b, 0);
        } else {
            u32(b, value);
        }
    };
    QByteArray tiff("II*\0", 4);
    u32(tiff, 8);
    u16(tiff, 1); // IFD0 at 8: 2 + 12 + 4 bytes
    entry(tiff, 0x0112, 3, 1);
    u32(tiff, 26);
    u16(tiff, 3); // IFD1 at 26: 2 + 36 + 4 bytes, the preview at 68
    entry(tiff, 0x0103, 3, 6);
    entry(tiff, 0x0201, 4, 68);
    entry(tiff, 0x0202, 4, quint32(preview.size()));
    u32(tiff, 0);
    tiff += preview;
    QByteArray segment("\xff\xe1", 2);
    char length[2];
    qToBigEndian<quint16>(quint16(2 + 6 + tiff.size()), length);
    segment.append(length, 2);
    segment.append("Exif\0\0", 6);
    return segment + tiff;
}

// Smooth gradients with fine stripes and a label: a photograph's share of
// detail, so the files are of a realistic size. Even files get an embedded
// preview; each file is written under a temporary name and renamed.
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
    QByteArray bytes = jpeg_bytes(image, 90);
    if (i % 2 == 0) {
        QImage const small = image.scaled(embedded_width, embedded_height, Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
        bytes.insert(2, exif_segment(jpeg_bytes(small, 80)));
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

QStringList pictures()
{
    QStringList paths;
    for (int i = 0; i < file_count; ++i)
        paths << QDir(g_folder).filePath(QStringLiteral("photo %1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    return paths;
}

// Makes the missing pictures; gives how many it made.
int make_pictures()
{
    QStringList const paths = pictures();
    std::vector<std::thread> workers;
    std::atomic<int> made{0};
    unsigned const n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&, w] {
            for (int i = int(w); i < file_count; i += int(n))
                if (!QFileInfo::exists(paths[i])) {
                    write_picture(i, paths[i]);
                    ++made;
                }
        });
    for (auto& t : workers)
        t.join();
    return made;
}

// Sleeps in an event loop until the loader has delivered every file it was given.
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
    // False when a preview did not come.
    bool run()
    {
        // A minute, or longer under an instruction counter (VIREO_THUMBNAIL_BENCH_WAIT_S).
        int const seconds = qEnvironmentVariableIntValue("VIREO_THUMBNAIL_BENCH_WAIT_S");
        QTimer::singleShot(std::max(seconds, 60) * 1000, &loop, &QEventLoop::quit);
        if (delivered + failed < file_count)
            loop.exec();
        if (delivered < file_count)
            std::fprintf(stderr, "%d previews, %d failed of %d\n", delivered, failed, file_count);
        return delivered == file_count;
    }
    QEventLoop loop;
    int delivered = 0;
    int failed = 0;
};

// The tiles of the bar that the scroll area shows.
std::vector<widget_thumbnail*> tiles_in_view(MainWindow const& window)
{
    std::vector<widget_thumbnail*> row;
    auto* area = qobject_cast<QScrollArea*>(window.thumbnail_bar);
    if (!area)
        return row;
    QRect const view = area->viewport()->rect();
    for (widget_thumbnail* t : window.thumbnails())
        if (QRect(t->mapTo(area->viewport(), QPoint()), t->size()).intersects(view))
            row.push_back(t);
    return row;
}

// A fresh start: no folder or image remembered from the run before, the
// window shown at its size, the bar not yet filled.
std::unique_ptr<MainWindow> fresh_window()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("start_tour"), false);
    auto window = std::make_unique<MainWindow>();
    window->dir_save = g_folder;
    window->resize(1600, 1000);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Runs the event loop until the tiles in the bar's view hold their pictures
// (and, when asked, were painted with them), or until the time-out. A tile
// whose preview failed counts as done; the failures are counted.
class view_waiter : public QObject
{
public:
    explicit view_waiter(MainWindow& window) : window(window)
    {
        auto& loader = window.thumbnail_loader;
        // Connected after the window's own direct connection: the tile has
        // its picture when this runs.
        connect(&loader, &tl::background_image_loader_freeimage::signal_preview_loaded, this,
                [this](auto const&, QString const&, QSize, QImage const&) {
                    ++delivered;
                    check();
                },
                Qt::DirectConnection);
        connect(&loader, &tl::background_image_loader_freeimage::signal_image_load_failed, this,
                [this](QString const& path) {
                    std::fprintf(stderr, "no preview: %s\n", qPrintable(path));
                    failed.insert(path);
                    check();
                },
                Qt::DirectConnection);
    }

    // Watches the paints of the tiles made so far.
    void watch_paints()
    {
        for (widget_thumbnail* t : window.thumbnails())
            t->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* tile = qobject_cast<widget_thumbnail*>(watched); tile && !tile->preview.isNull()) {
                painted.insert(tile);
                // After this paint.
                QTimer::singleShot(0, this, [this] { check(); });
            }
        return false;
    }

    bool view_done() const
    {
        auto const row = tiles_in_view(window);
        return !row.empty() && std::all_of(row.begin(), row.end(), [this](widget_thumbnail* t) {
                   if (t->preview.isNull())
                       return failed.count(t->path) > 0;
                   return !with_paints || painted.count(t) > 0;
               });
    }

    // False on the time-out: a minute, or longer under an instruction
    // counter (VIREO_THUMBNAIL_BENCH_WAIT_S).
    bool wait_for_view(bool painted_too)
    {
        with_paints = painted_too;
        if (view_done())
            return true;
        int const seconds = std::max(qEnvironmentVariableIntValue("VIREO_THUMBNAIL_BENCH_WAIT_S"), 60);
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, [this] { loop.exit(1); });
        timeout.start(seconds * 1000);
        waiting = true;
        int const outcome = loop.exec();
        waiting = false;
        return outcome == 0;
    }

    MainWindow& window;
    int delivered = 0;
    std::set<QString> failed;
    std::set<widget_thumbnail*> painted;

private:
    void check()
    {
        if (waiting && view_done())
            loop.exit(0);
    }

    QEventLoop loop;
    bool waiting = false;
    bool with_paints = false;
};

// Ends a failed run: the timer stays paused and the loop is left, as the
// library asks after SkipWithError.
void give_up(benchmark::State& state, std::unique_ptr<MainWindow>& window, char const* why)
{
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.SkipWithError(why);
}

// The time until the first row of a fresh window's bar, the tiles the bar
// shows first, has been painted with its pictures.
void thumbnail_bar_first_row(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = fresh_window();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        view_waiter wait(*window);
        window->update_thumbnail_bar();
        wait.watch_paints();
        bool const held = wait.wait_for_view(false);
        double const held_ms = clock.nsecsElapsed() / 1e6;
        int const held_after = wait.delivered;
        if (!held || !wait.wait_for_view(true)) {
            give_up(state, window, "the first row did not get its pictures");
            break;
        }

        state.PauseTiming();
        auto const row = tiles_in_view(*window);
        g_first_row_ms.push_back(held_ms);
        g_first_row_tiles = int(row.size());
        g_first_row_after = held_after;
        g_first_row_names = QFileInfo(row.front()->path).completeBaseName() + QStringLiteral(" … ")
            + QFileInfo(row.back()->path).completeBaseName();
        if (!wait.failed.empty()) {
            give_up(state, window, "a preview of the first row failed");
            break;
        }
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A fresh window's bar scrolled through from start to end, a view at a time,
// each time as soon as the tiles in view hold their pictures: the time until
// every tile has had its picture.
void thumbnail_bar_scroll_through(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = fresh_window();
        auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
        state.ResumeTiming();

        view_waiter wait(*window);
        window->update_thumbnail_bar();
        bool filled = wait.wait_for_view(false);
        int views = 1;
        QScrollBar* bar = area ? area->horizontalScrollBar() : nullptr;
        while (filled && bar && bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + area->viewport()->width()));
            ++views;
            filled = wait.wait_for_view(false);
        }
        if (!filled) {
            give_up(state, window, "a view of the bar did not get its pictures");
            break;
        }

        state.PauseTiming();
        g_scroll_views = views;
        auto const tiles = window->thumbnails();
        std::size_t const with_picture = std::size_t(std::count_if(
            tiles.begin(), tiles.end(), [](widget_thumbnail* t) { return !t->preview.isNull(); }));
        if (int(tiles.size()) != file_count || with_picture != tiles.size()) {
            std::fprintf(stderr, "scrolled through: %zu of %zu tiles with their pictures, %zu previews failed\n",
                         with_picture, tiles.size(), wait.failed.size());
            give_up(state, window, "not every tile got its picture");
            break;
        }
        for (widget_thumbnail* t : tiles)
            g_ours[t->path] = t->preview.convertToFormat(QImage::Format_RGB32);
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

QImage scaled_read(QString const& path, bool scaled)
{
    QImageReader reader(path);
    QSize const size = reader.size();
    if (scaled)
        reader.setScaledSize(size.scaled(150, 100, Qt::KeepAspectRatio));
    return reader.read();
}

void qimagereader_scaled_one_thread(benchmark::State& state)
{
    QStringList const paths = pictures();
    std::vector<QImage> images(paths.size());
    for (auto _ : state) {
        int decoded = 0;
        for (int i = 0; i < paths.size(); ++i) {
            images[i] = scaled_read(paths[i], true);
            decoded += images[i].isNull() ? 0 : 1;
        }
        if (decoded != file_count)
            state.SkipWithError("a file did not decode");
    }
    for (int i = 0; i < paths.size(); ++i)
        g_theirs[paths[i]] = images[i].convertToFormat(QImage::Format_RGB32);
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
        if (!wait.run()) {
            state.SkipWithError("not every file got its preview");
            break;
        }
    }
}

// What reading the embedded EXIF previews instead would cost: FreeImage reads
// the file's header and metadata without the pixels (one thread).
void embedded_previews_one_thread(benchmark::State& state)
{
    QStringList const paths = pictures();
    for (auto _ : state) {
        int found = 0;
        for (QString const& path : paths) {
            FIBITMAP* dib = FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), FIF_LOAD_NOPIXELS);
            if (FIBITMAP* thumbnail = dib ? FreeImage_GetThumbnail(dib) : nullptr)
                found += FreeImage_GetWidth(thumbnail) > 0 ? 1 : 0;
            tl::freeimage_unload(dib);
        }
        state.counters["with_preview"] = found;
    }
}

BENCHMARK(previews_only)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(exiftool_reads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(thumbnail_bar_first_row)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(thumbnail_bar_scroll_through)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(qimagereader_scaled_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(embedded_previews_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer must decode at libjpeg's reduced DCT scale, not decode in full and
// shrink: its scaled reads have to be several times faster than full ones.
double peer_scaled_speedup()
{
    QStringList const paths = pictures().mid(0, 8);
    QElapsedTimer clock;
    clock.start();
    for (QString const& path : paths)
        scaled_read(path, false);
    double const full = clock.nsecsElapsed();
    clock.restart();
    for (QString const& path : paths)
        scaled_read(path, true);
    return full / std::max<double>(1, clock.nsecsElapsed());
}

// Largest and mean channel difference between our tiles and the peer's
// pictures of the same files (same size, both upright).
void compare_outputs()
{
    int largest = 0, compared = 0;
    double sum = 0, count = 0;
    for (auto const& [path, ours] : g_ours) {
        auto const it = g_theirs.find(path);
        if (it == g_theirs.end() || it->second.size() != ours.size()) {
            std::printf("  %s: ours %dx%d, peer %dx%d\n", qPrintable(QFileInfo(path).fileName()), ours.width(),
                        ours.height(), it == g_theirs.end() ? 0 : it->second.width(),
                        it == g_theirs.end() ? 0 : it->second.height());
            continue;
        }
        ++compared;
        for (int y = 0; y < ours.height(); ++y) {
            auto const* a = reinterpret_cast<QRgb const*>(ours.constScanLine(y));
            auto const* b = reinterpret_cast<QRgb const*>(it->second.constScanLine(y));
            for (int x = 0; x < ours.width(); ++x)
                for (int d : {qRed(a[x]) - qRed(b[x]), qGreen(a[x]) - qGreen(b[x]), qBlue(a[x]) - qBlue(b[x])}) {
                    largest = std::max(largest, std::abs(d));
                    sum += std::abs(d);
                    ++count;
                }
        }
    }
    std::printf("outputs: %d of %d pictures of equal size; channel difference ours vs peer: largest %d, mean %.2f "
                "(both from libjpeg's 1/8 DCT-scaled decode; ours fits it by nearest neighbour, the peer by Qt's "
                "smooth scaling)\n",
                compared, file_count, largest, count > 0 ? sum / count : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    window_bench_home const home;
    QApplication app(argc, argv);
    window_bench_home::name_application();

    g_folder = qEnvironmentVariable("VIREO_THUMBNAIL_BENCH_DIR",
                                    QDir::temp().filePath(QStringLiteral("vireo_thumbnail_bench_v2")));
    QDir().mkpath(g_folder);
    QElapsedTimer made;
    made.start();
    int const new_files = make_pictures();
    qint64 bytes = 0;
    for (QString const& path : pictures())
        bytes += QFileInfo(path).size();
    std::printf("test folder: %d synthetic %dx%d JPEGs (quality 90, %.1f MB on average), %d with an embedded "
                "%dx%d EXIF preview and %d without, in %s (%d made now in %.1f s, the rest reused)\n",
                file_count, width, height, bytes / 1e6 / file_count, (file_count + 1) / 2, embedded_width,
                embedded_height, file_count / 2, qPrintable(g_folder), new_files, made.elapsed() / 1000.0);
    std::printf("peer check: QImageReader reads a file scaled to the tile %.1f times faster than in full "
                "(libjpeg's DCT scaling at work)\n",
                peer_scaled_speedup());
    // ExifTool is started once per process; the start is not part of a bar.
    tl::exiftool::read_tags(pictures().first(), false, false);

    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double const ours = reporter.seconds("thumbnail_bar_scroll_through/iterations:1/real_time");
    double const theirs = reporter.seconds("qimagereader_scaled_one_thread/iterations:1/real_time");
    double const first_row = reporter.seconds("thumbnail_bar_first_row/iterations:1/real_time");
    int const decoders = std::max(1, std::min(QThread::idealThreadCount(), 8));
    std::printf("scrolled through: all %d thumbnails shown, the bar moved a view at a time through %d views, ours "
                "(loader thread, up to %d decode threads, 1 ExifTool process) / QImageReader scaled decode of the %d "
                "files on 1 thread: time ratio = %.2f (%.0f ms against %.0f ms)\n",
                file_count, g_scroll_views, decoders, file_count, theirs > 0 ? ours / theirs : 0.0, ours * 1e3,
                theirs * 1e3);
    // The peer's share for as many files as the row holds, from its time per file.
    double const theirs_row = theirs * g_first_row_tiles / file_count;
    std::printf("first row: %d thumbnails (%s) hold their pictures in %.0f ms (median; goal 300 ms), %d previews "
                "delivered by then; painted with them in %.0f ms (median, the measured time); ours / QImageReader on "
                "1 thread for as many files (%.0f ms at its time per file): time ratio = %.2f\n",
                g_first_row_tiles, qPrintable(g_first_row_names), median_of(g_first_row_ms), g_first_row_after,
                first_row * 1e3, theirs_row * 1e3, theirs_row > 0 ? first_row / theirs_row : 0.0);
    compare_outputs();
    tl::exiftool::shutdown(false);
    return 0;
}
