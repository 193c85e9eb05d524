// The thumbnail bar and the new-file detector in project folders of 1,000,
// 5,000 and 20,000 files, side by side so that the growth shows:
// - one file copied in: the detector's scan and the bar's rebuild it causes;
// - a picture copied in: from the scan that sees it to the picture opened
// and its tile in the bar;
// - the bar built for a folder opened afresh (one tile per file);
// - the bar rebuilt for one new file, the folder listed by the bar itself;
// - once every tile exists: the mouse moved over the bar, and the bar painted;
// each against listing the same folder once with QDir::entryInfoList (what
// any file browser does), as a ratio. A rebuild that grows faster than the
// listing does shows as a ratio that grows with the folder.
// The files are one-byte stand-ins: no decode competes with the bar. They
// are written once into a folder under the temporary folder.
// - a folder of photos opened until the previews the bar asks first (the
// row in view and its neighbours) are shown, against Qt's reader making as
// many previews of the same files (scaled decode, EXIF orientation). The
// photos are hard links to one 12-megapixel JPEG.
// - in folders of up to 50,000 small pictures: a tile clicked, the Right
// arrow and a picture copied in until it is shown, each timed by the
// window's thread's own processor time (what a click waits for), against
// the same listing; the wall time goes beside it as a counter.
// - a folder of 12-megapixel PNG, TIFF and WebP files opened until its first
// previews are shown, against each file decoded whole one after the other
// (what a viewer without reduced decodes does);
// - a 12-megapixel photo clicked, decoded afresh until the view has composed
// it, against Qt's reader decoding it whole; the program restarts on huge
// pages as the app does (GLIBC_TUNABLES=glibc.malloc.hugetlb=0 runs it
// without);
// - the heap a folder's tiles take per file, and what previews made while
// scrolling once through a folder keep per preview.

#include "ratio_reporter.h"
#include "tl/decoder/decoded_bitmap.h"
#include "window_bench_home.h"

#include "main_window.h"
#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/files/freeimage_codec.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"
#include "tl/files/freeimage_file_extensions.h"

#include <FreeImage.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <ctime>
#include <malloc.h>

#include <unistd.h>

namespace {

constexpr int sizes[] = {1000, 5000, 20000};
// The rows timed on the window's thread go further.
constexpr int window_thread_sizes[] = {1000, 5000, 20000, 50000};

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

// A file of one byte: listed as a picture, never decoded.
void write_stub(QString const& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x", 1);
}

QString folder_of(int files)
{
    QString const folder = root().filePath(QString::number(files));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i)
        write_stub(QDir(folder).filePath(QStringLiteral("IMG_%1.png").arg(i, 6, 10, QLatin1Char('0'))));
    return folder;
}

// The photo every link of a photo folder points to: 4000 x 3000, drawn so
// that it does not compress to nothing.
QString photo()
{
    QString const path = root().filePath(QStringLiteral("photo.jpg"));
    if (QFileInfo::exists(path))
        return path;
    QImage img(4000, 3000, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 400; ++i)
        p.fillRect((i * 7919) % 3900, (i * 104729) % 2900, 100, 100, QColor::fromHsv(i % 360, 200, 200));
    p.end();
    img.save(path, "JPEG", 90);
    return path;
}

// A hard link to source, or a copy where links fail.
void link_or_copy(QString const& source, QString const& target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(source, target);
}

// A folder of files hard-linked to source (copied where links fail), named
// prefix and a six-digit number, made once.
QString linked_folder(QString const& name, QString const& source, QString const& prefix, QString const& suffix,
                      int files)
{
    QString const folder = root().filePath(name);
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i)
        link_or_copy(source,
                     QDir(folder).filePath(prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) + suffix));
    return folder;
}

QString photo_folder_of(int files)
{
    return linked_folder(QStringLiteral("photos%1").arg(files), photo(), QStringLiteral("DSC_"), QStringLiteral(".jpg"),
                         files);
}

QString empty_folder()
{
    QString const folder = root().filePath(QStringLiteral("empty"));
    QDir().mkpath(folder);
    return folder;
}

// One window for all runs; its thumbnail decoder is stopped so that the
// stand-ins' failed decodes cost nothing.
std::unique_ptr<MainWindow>& window_held()
{
    static std::unique_ptr<MainWindow> w;
    return w;
}

MainWindow& window()
{
    std::unique_ptr<MainWindow>& w = window_held();
    if (!w) {
        w = std::make_unique<MainWindow>();
        w->resize(1600, 1000);
        w->show();
        w->newcomer_timer.stop();
        QCoreApplication::processEvents();
    }
    return *w;
}

void open_folder(MainWindow& w, QString const& folder)
{
    w.set_project_folder(folder + QLatin1Char('/'), QString());
    w.newcomer_timer.stop();
    w.thumbnail_loader.cancel_pending();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Back to an empty folder, the old bar's tiles gone: the next open starts afresh.
void empty_the_bar(MainWindow& w)
{
    open_folder(w, empty_folder());
    settle();
}

// Until the bar holds every tile (a large folder gets them in slices).
void all_tiles_made(MainWindow& w)
{
    while (!w.thumbnail_tile_strip->all_made())
        QCoreApplication::processEvents();
}

// A bar with every tile made, its window ready for the mouse and paints.
MainWindow& full_bar(int files)
{
    MainWindow& w = window();
    open_folder(w, folder_of(files));
    all_tiles_made(w);
    settle();
    return w;
}

// A file of the folder of the given size to copy in, sorted into its middle.
QString arrival_in(int files, char tag)
{
    return QDir(folder_of(files)).filePath(
        QStringLiteral("IMG_%1%2.png").arg(files / 2, 6, 10, QLatin1Char('0')).arg(QLatin1Char(tag)));
}

// One file copied in: the scan that first sees it and the bar's rebuild.
void new_file_scan(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = full_bar(files);
    if (int(w.thumbnails().size()) != files) {
        state.SkipWithError("the bar does not hold one tile per file");
        return;
    }
    QString const arrival = arrival_in(files, 'a');
    for (auto _ : state) {
        state.PauseTiming();
        write_stub(arrival);
        state.ResumeTiming();
        w.newcomer_detector(true);
        all_tiles_made(w);
        state.PauseTiming();
        w.newcomer_timer.stop();
        w.thumbnail_loader.cancel_pending();
        QFile::remove(arrival);
        w.newcomer_detector(true);
        w.newcomer_timer.stop();
        all_tiles_made(w);
        settle();
        state.ResumeTiming();
    }
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar lost or kept a tile");
}

// A picture for an arrival that opens: small, so that its decode does not
// hide the folder's share.
QString arrival_picture()
{
    QString const path = root().filePath(QStringLiteral("arrival.png"));
    if (!QFileInfo::exists(path)) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        img.save(path, "PNG");
    }
    return path;
}

// A picture copied into the folder, from the scan that first sees it to its
// tile in the bar and the picture in the view: the scan that confirms it
// after it held still, the load and the bar brought in line.
void arrival_opened(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = full_bar(files);
    QString const arrival = arrival_in(files, 'b');
    for (auto _ : state) {
        state.PauseTiming();
        QFile::copy(arrival_picture(), arrival);
        state.ResumeTiming();
        w.newcomer_detector(false); // seen
        w.newcomer_detector(false); // held still: opened
        all_tiles_made(w);
        state.PauseTiming();
        if (w.image_current_path != arrival || !w.thumbnail_tile_made(arrival))
            state.SkipWithError("the arrival was not opened with its tile");
        w.newcomer_timer.stop();
        w.image_loader.cancel_pending();
        w.thumbnail_loader.cancel_pending();
        QFile::remove(arrival);
        w.newcomer_detector(true);
        w.newcomer_timer.stop();
        all_tiles_made(w);
        settle();
        state.ResumeTiming();
    }
}

// A folder opened afresh: every tile made, the slices after the first too.
void bar_built(benchmark::State& state)
{
    int const files = int(state.range(0));
    QString const folder = folder_of(files);
    MainWindow& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        empty_the_bar(w);
        state.ResumeTiming();
        open_folder(w, folder);
        all_tiles_made(w);
    }
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar does not hold one tile per file");
    empty_the_bar(w);
}

// The bar rebuilt after one file arrived: its listing and the tiles brought
// in line, the new tile made.
void bar_rebuilt(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = full_bar(files);
    QString const arrival = arrival_in(files, 'b');
    for (auto _ : state) {
        state.PauseTiming();
        write_stub(arrival);
        state.ResumeTiming();
        w.update_thumbnail_bar();
        all_tiles_made(w);
        state.PauseTiming();
        if (int(w.thumbnails().size()) != files + 1)
            state.SkipWithError("the new file has no tile");
        w.thumbnail_loader.cancel_pending();
        QFile::remove(arrival);
        w.update_thumbnail_bar();
        all_tiles_made(w);
        settle();
        state.ResumeTiming();
    }
}

// The mouse moved across two tiles of a full bar, as the window system
// delivers it, with the repaints it causes.
void bar_mouse_moves(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = full_bar(files);
    QWidget* const bar = w.thumbnail_bar;
    QPoint const points[] = {bar->mapTo(&w, QPoint(50, 50)), bar->mapTo(&w, QPoint(145, 50))};
    int n = 0;
    for (auto _ : state) {
        QPointF const at = points[n++ % 2];
        QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at.toPoint()), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w.windowHandle(), &move);
        QCoreApplication::processEvents();
    }
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar does not hold one tile per file");
}

// A full bar painted whole.
void bar_painted(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = full_bar(files);
    for (auto _ : state)
        w.thumbnail_bar->repaint();
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar does not hold one tile per file");
    empty_the_bar(w);
}

// How many previews the bar asked first, from the last opened folder.
int& previews_asked()
{
    static int asked = 0;
    return asked;
}

// Waits for the next event, at most ms. QCoreApplication::processEvents with
// a time limit drops WaitForMoreEvents and spins, which the window's thread
// time would count as the program's.
void wait_for_events(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The tiles the bar's view shows all have their previews.
bool row_in_view_shown(MainWindow& w)
{
    auto* area = qobject_cast<QScrollArea*>(w.thumbnail_bar);
    thumbnail_strip const& strip = *w.thumbnail_tile_strip;
    if (!area || strip.count() == 0)
        return false;
    int const left = area->horizontalScrollBar()->value();
    int const first = std::max(0, (left - thumbnail_strip::margin) / thumbnail_strip::pitch());
    int const last =
        std::min(strip.count() - 1, (left + area->viewport()->width() - thumbnail_strip::margin) / thumbnail_strip::pitch());
    for (int i = first; i <= last; ++i) {
        widget_thumbnail const* tile = strip.tile_at(i);
        if (!tile || tile->preview.isNull())
            return false;
    }
    return true;
}

// Until the previews asked are all shown; false after ten minutes. The time
// at which the row in the bar's view was complete goes to row_ms.
bool previews_shown(MainWindow& w, QElapsedTimer const& opened, double& row_ms)
{
    row_ms = -1;
    QElapsedTimer waited;
    waited.start();
    do {
        wait_for_events(50);
        if (row_ms < 0 && row_in_view_shown(w))
            row_ms = double(opened.nsecsElapsed()) * 1e-6;
    } while ((w.thumbnail_previews_asked.isEmpty() || !w.thumbnail_previews_pending.isEmpty()) &&
             waited.elapsed() < 600000);
    return w.thumbnail_previews_pending.isEmpty();
}

bool previews_shown(MainWindow& w)
{
    QElapsedTimer opened;
    opened.start();
    double row_ms = 0;
    return previews_shown(w, opened, row_ms);
}

// The folder opened afresh, as often as the state asks, until the previews
// the bar asked first are shown; how many it asked goes to asked, and each
// opening's time until the row in the bar's view was complete to rows.
void previews_after_opening(benchmark::State& state, QString const& folder, int& asked, std::vector<double>& rows)
{
    MainWindow& w = window();
    double row_sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_the_bar(w);
        state.ResumeTiming();
        QElapsedTimer opened;
        opened.start();
        w.set_project_folder(folder + QLatin1Char('/'), QString());
        w.newcomer_timer.stop();
        double row_ms = 0;
        bool const shown = previews_shown(w, opened, row_ms);
        state.PauseTiming();
        row_sum += row_ms;
        rows.push_back(row_ms);
        asked = int(w.thumbnail_previews_asked.size());
        if (!shown) {
            // The timer stays paused after an error.
            state.SkipWithError("previews not shown within ten minutes");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["previews"] = asked;
    // The row in view, complete: what the user waits for first.
    state.counters["row_ms"] = row_sum / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    empty_the_bar(w);
}

// A folder of photos opened afresh until the previews the bar asked first
// are shown.
void first_previews(benchmark::State& state)
{
    std::vector<double> rows;
    previews_after_opening(state, photo_folder_of(int(state.range(0))), previews_asked(), rows);
}

// The peer: as many previews of the folder's photos made with Qt's reader.
void qt_previews(benchmark::State& state)
{
    QString const folder = photo_folder_of(int(state.range(0)));
    QStringList const names = QDir(folder).entryList(QDir::Files, QDir::Name);
    int const count = std::min<int>(std::max(previews_asked(), 1), names.size());
    for (auto _ : state)
        for (int i = 0; i < count; ++i) {
            QImageReader reader(QDir(folder).filePath(names.at(i)));
            reader.setAutoTransform(true);
            QSize const size = reader.size().scaled(150, 100, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            benchmark::DoNotOptimize(reader.read());
        }
}

// Processor time of the calling thread, in seconds.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A folder of small pictures that open: hard links to one 64 x 48 PNG,
// made once.
QString picture_folder_of(int files)
{
    return linked_folder(QStringLiteral("pictures%1").arg(files), arrival_picture(), QStringLiteral("IMG_"),
                         QStringLiteral(".png"), files);
}

QString picture_in(int files, int index)
{
    return QDir(picture_folder_of(files)).filePath(QStringLiteral("IMG_%1.png").arg(index, 6, 10, QLatin1Char('0')));
}

// The window on a picture in the middle of the folder, the bar complete and
// nothing waiting.
MainWindow& picture_in_middle(int files)
{
    MainWindow& w = window();
    QString const middle = picture_in(files, files / 2);
    if (w.image_current_path != middle) {
        w.do_load_image(middle);
        all_tiles_made(w);
    }
    w.newcomer_timer.stop();
    w.image_loader.cancel_pending();
    w.thumbnail_loader.cancel_pending();
    settle();
    return w;
}

// Times one change on the window's thread, then puts things back untimed;
// the change's wall time goes to a counter.
template <typename Change, typename Back>
void window_thread_timed(benchmark::State& state, Change&& change, Back&& back)
{
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        double const start = thread_seconds();
        change();
        state.SetIterationTime(thread_seconds() - start);
        wall += double(clock.nsecsElapsed()) * 1e-6;
        back();
    }
    state.counters["wall_ms"] = benchmark::Counter(wall / double(state.iterations()));
}

// A step to the middle picture's right neighbour and back, by go(forth):
// timed until the picture is open and the bar in step.
void step_timed(benchmark::State& state, std::function<void(MainWindow&, QString const&, bool)> const& go,
                char const* failure)
{
    int const files = int(state.range(0));
    MainWindow& w = picture_in_middle(files);
    QString const there = picture_in(files, files / 2 + 1), back = picture_in(files, files / 2);
    bool forth = true;
    window_thread_timed(state, [&] {
        QString const target = forth ? there : back;
        go(w, target, forth);
        forth = !forth;
        w.newcomer_timer.stop();
        if (w.image_current_path != target)
            state.SkipWithError(failure);
    }, [] {});
    w.image_loader.cancel_pending();
    w.thumbnail_loader.cancel_pending();
}

// A tile clicked: its neighbour and back.
void tile_click(benchmark::State& state)
{
    step_timed(state, [](MainWindow& w, QString const& target, bool) { w.thumbnail_clicked(target, Qt::NoModifier); },
               "the click did not open its picture");
}

// The Right arrow, then the Left one: the neighbour by the bar's order.
void arrow_step(benchmark::State& state)
{
    step_timed(state, [](MainWindow& w, QString const&, bool forth) { w.step_image(forth ? 1 : -1); },
               "the arrow did not open the neighbour");
}

// A picture copied in as another program does, until it is on screen with
// its tile: what the watcher and the detector cost the window's thread.
void arrival_shown(benchmark::State& state)
{
    int const files = int(state.range(0));
    MainWindow& w = picture_in_middle(files);
    QString const arrival =
        QDir(picture_folder_of(files)).filePath(QStringLiteral("IMG_%1c.png").arg(files / 2, 6, 10, QLatin1Char('0')));
    QString const middle = picture_in(files, files / 2);
    window_thread_timed(state, [&] {
        QFile::copy(arrival_picture(), arrival);
        QElapsedTimer waited;
        waited.start();
        while ((w.image_current_path != arrival || !w.thumbnail_tile_made(arrival)) && waited.elapsed() < 60000)
            wait_for_events(50);
        if (w.image_current_path != arrival)
            state.SkipWithError("the arrival was not shown within a minute");
    }, [&] {
        w.newcomer_timer.stop();
        QFile::remove(arrival);
        w.do_load_image(middle);
        w.newcomer_detector(true);
        w.newcomer_timer.stop();
        w.image_loader.cancel_pending();
        w.thumbnail_loader.cancel_pending();
        all_tiles_made(w);
        settle();
    });
}

// A 12-megapixel photo clicked far from the one shown, until the view has
// composed it: nothing decoded ahead or kept for it, so the click decodes it
// on the window's thread. Between clicks (untimed) the two neighbours the
// click asked for ahead are let finish, so that they do not share its cores.
void photo_click(benchmark::State& state)
{
    constexpr int files = 64;
    QString const folder = linked_folder(QStringLiteral("photos_clicked"), photo(), QStringLiteral("DSC_"),
                                         QStringLiteral(".jpg"), files);
    MainWindow& w = window();
    open_folder(w, folder);
    all_tiles_made(w);
    int ahead = 0;
    auto const counted = [&ahead](auto const&...) { ++ahead; };
    QMetaObject::Connection const loaded =
        QObject::connect(&w.image_loader, &tl::background_image_loader_freeimage::signal_image_loaded, &w, counted);
    QMetaObject::Connection const failed = QObject::connect(
        &w.image_loader, &tl::background_image_loader_freeimage::signal_image_load_failed, &w, counted);
    QWidget* const view = w.image_area->viewer->view->viewport();
    int k = 0;
    for (auto _ : state) {
        // A stride prime to the count: 64 different photos before one comes again.
        QString const target = QDir(folder).filePath(
            QStringLiteral("DSC_%1.jpg").arg((k++ * 5) % files, 6, 10, QLatin1Char('0')));
        ahead = 0;
        QElapsedTimer clock;
        clock.start();
        w.thumbnail_clicked(target, Qt::NoModifier);
        view->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        if (w.image_current_path != target)
            state.SkipWithError("the click did not open its photo");
        QElapsedTimer waited;
        waited.start();
        while (ahead < 2 && waited.elapsed() < 30000)
            wait_for_events(50);
        w.newcomer_timer.stop();
    }
    QObject::disconnect(loaded);
    QObject::disconnect(failed);
    w.image_loader.cancel_pending();
    empty_the_bar(w);
}

// The peer: the same photo decoded whole by Qt's reader, one thread.
void qt_photo_decode(benchmark::State& state)
{
    QString const path = photo();
    for (auto _ : state) {
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read());
    }
}

// The peer: the folder listed once with the same filters, sizes and times read.
void qdir_listing(benchmark::State& state)
{
    QString const folder = folder_of(int(state.range(0)));
    for (auto _ : state) {
        QFileInfoList const list =
            QDir(folder).entryInfoList(tl::freeimage_file_extensions::filter_normal(),
                                       QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
        qint64 bytes = 0;
        for (QFileInfo const& info : list)
            bytes += info.size() + info.lastModified().toMSecsSinceEpoch() % 2;
        benchmark::DoNotOptimize(bytes);
    }
}

// --- Previews of formats without a reduced decode; what tiles and previews hold.

constexpr int mixed_files = 2000;
constexpr char const* mixed_suffixes[] = {"png", "tif", "webp"};

// The photo's picture written by FreeImage as PNG, TIFF or WebP (its defaults).
QString mixed_source(char const* suffix)
{
    QString const path = root().filePath(QStringLiteral("photo.") + QLatin1String(suffix));
    if (QFileInfo::exists(path))
        return path;
    tl::freeimage_init();
    QImage const img = QImage(photo()).convertToFormat(QImage::Format_RGB32);
    FIBITMAP* dib = FreeImage_ConvertFromRawBits(const_cast<uchar*>(img.constBits()), img.width(), img.height(),
                                                 int(img.bytesPerLine()), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                 FI_RGBA_BLUE_MASK, TRUE);
    FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
    FREE_IMAGE_FORMAT const fif = tl::freeimage_format_of_name(path);
    FreeImage_Save(fif, rgb, QFile::encodeName(path).constData(), 0);
    tl::freeimage_unload(rgb);
    tl::freeimage_unload(dib);
    return path;
}

// The three formats in turn, hard links to one file of each.
QString mixed_folder()
{
    QString const folder = root().filePath(QStringLiteral("mixed"));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    for (int i = 0; i < mixed_files; ++i) {
        char const* suffix = mixed_suffixes[i % 3];
        QString const source = mixed_source(suffix);
        QString const name = QStringLiteral("IMG_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(suffix));
        link_or_copy(source, QDir(folder).filePath(name));
    }
    return folder;
}

// Every opening's time until the row in view was complete, in ms.
std::vector<double>& mixed_row_times()
{
    static std::vector<double> times;
    return times;
}

int& mixed_previews_asked()
{
    static int asked = 0;
    return asked;
}

// The folder of PNG, TIFF and WebP files opened afresh until the previews the
// bar asked first are shown.
void mixed_first_previews(benchmark::State& state)
{
    previews_after_opening(state, mixed_folder(), mixed_previews_asked(), mixed_row_times());
}

// The peer: as many of the folder's files decoded whole, one after the other
// (Qt's reader for PNG; FreeImage for TIFF and WebP, which Qt reads here only
// with plug-ins Debian does not install by default), each fitted to the box.
void mixed_whole_decodes(benchmark::State& state)
{
    QString const folder = mixed_folder();
    QStringList const names = QDir(folder).entryList(QDir::Files, QDir::Name);
    int const count = std::min<int>(std::max(mixed_previews_asked(), 1), names.size());
    tl::freeimage_init();
    for (auto _ : state)
        for (int i = 0; i < count; ++i) {
            QString const path = QDir(folder).filePath(names.at(i));
            if (path.endsWith(QLatin1String(".png"))) {
                QImage const img(path);
                benchmark::DoNotOptimize(img.scaled(150, 100, Qt::KeepAspectRatio, Qt::FastTransformation));
                continue;
            }
            QByteArray const name = QFile::encodeName(path);
            FIBITMAP* dib = FreeImage_Load(tl::freeimage_format_of_name(name), name.constData(), 0);
            FIBITMAP* small = dib ? FreeImage_Rescale(dib, 150, 100, FILTER_BOX) : nullptr;
            benchmark::DoNotOptimize(small);
            if (small)
                tl::freeimage_unload(small);
            if (dib)
                tl::freeimage_unload(dib);
        }
}

// The heap in use: small blocks and mapped large ones.
qint64 heap_bytes()
{
    struct mallinfo2 const info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

double& bytes_per_file()
{
    static double bytes = 0;
    return bytes;
}

// What a folder's tiles keep on the heap, per file: 20,000 stand-ins opened,
// every tile made.
void tile_memory(benchmark::State& state)
{
    int const files = int(state.range(0));
    QString const folder = folder_of(files);
    MainWindow& w = window();
    for (auto _ : state) {
        empty_the_bar(w);
        malloc_trim(0);
        qint64 const before = heap_bytes();
        open_folder(w, folder);
        all_tiles_made(w);
        w.thumbnail_loader.cancel_pending();
        settle();
        bytes_per_file() = double(heap_bytes() - before) / files;
    }
    state.counters["bytes per file"] = bytes_per_file();
    empty_the_bar(w);
}

// Small pictures (600 x 400 PNG, hard links to one), so that a preview costs
// what it holds and little to make.
QString small_picture_folder(int files)
{
    QString const source = root().filePath(QStringLiteral("small.png"));
    if (!QFileInfo::exists(source)) {
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(source, "PNG");
    }
    return linked_folder(QStringLiteral("small%1").arg(files), source, QStringLiteral("S_"), QStringLiteral(".png"),
                         files);
}

double& bytes_per_preview()
{
    static double bytes = 0;
    return bytes;
}
double& preview_heap_mb()
{
    static double mb = 0;
    return mb;
}

// Scrolling once through a folder, a view's width at a time, each view's
// previews shown: what the heap keeps afterwards per preview made.
void preview_memory(benchmark::State& state)
{
    int const files = int(state.range(0));
    QString const folder = small_picture_folder(files);
    MainWindow& w = window();
    int made = 0;
    QObject::connect(&w.thumbnail_loader, &tl::background_image_loader_freeimage::signal_preview_loaded, &w,
                     [&made] { ++made; });
    for (auto _ : state) {
        empty_the_bar(w);
        w.set_project_folder(folder + QLatin1Char('/'), QString());
        w.newcomer_timer.stop();
        all_tiles_made(w);
        if (!previews_shown(w)) {
            state.SkipWithError("previews not shown within ten minutes");
            break;
        }
        settle();
        malloc_trim(0);
        qint64 const before = heap_bytes();
        made = 0;
        auto* area = qobject_cast<QScrollArea*>(w.thumbnail_bar);
        QScrollBar* bar = area->horizontalScrollBar();
        for (int x = 0;; x += area->viewport()->width()) {
            bar->setValue(std::min(x, bar->maximum()));
            previews_shown(w);
            if (bar->value() == bar->maximum())
                break;
        }
        settle();
        qint64 const grown = heap_bytes() - before;
        bytes_per_preview() = made > 0 ? double(grown) / made : 0;
        preview_heap_mb() = grown / 1048576.0;
        state.counters["previews made"] = made;
    }
    state.counters["bytes per preview"] = bytes_per_preview();
    state.counters["MB kept"] = preview_heap_mb();
    QObject::disconnect(&w.thumbnail_loader, &tl::background_image_loader_freeimage::signal_preview_loaded, &w,
                        nullptr);
    empty_the_bar(w);
}

void apply_sizes(benchmark::internal::Benchmark* b)
{
    for (int files : sizes)
        b->Arg(files);
}

// The rows of a click, an arrow step and an arrival against the listing.
void print_window_thread_rows(ratio_reporter& reporter)
{
    std::printf("\non the window's thread (its processor time) / peer (QDir::entryInfoList of the folder):\n");
    for (int files : window_thread_sizes) {
        std::string const n = std::to_string(files);
        std::string const listing = "qdir_listing/" + n + "/real_time";
        reporter.print("tile clicked, " + n + " files", "tile_click/" + n + "/iterations:20/manual_time",
                       "QDir listing", listing);
        reporter.print("Right/Left arrow, " + n + " files", "arrow_step/" + n + "/iterations:20/manual_time",
                       "QDir listing", listing);
        reporter.print("picture copied in until shown, " + n + " files",
                       "arrival_shown/" + n + "/iterations:5/manual_time", "QDir listing", listing);
    }
    std::printf("\nwindow's thread, ms (median):\n");
    for (int files : window_thread_sizes) {
        std::string const n = std::to_string(files);
        std::printf("  %6d files: click %8.2f   arrow %8.2f   arrival %8.2f   listing %7.2f\n", files,
                    reporter.seconds("tile_click/" + n + "/iterations:20/manual_time") * 1e3,
                    reporter.seconds("arrow_step/" + n + "/iterations:20/manual_time") * 1e3,
                    reporter.seconds("arrival_shown/" + n + "/iterations:5/manual_time") * 1e3,
                    reporter.seconds("qdir_listing/" + n + "/real_time") * 1e3);
    }
}

void apply_window_thread_sizes(benchmark::internal::Benchmark* b)
{
    for (int files : window_thread_sizes)
        b->Arg(files);
}

BENCHMARK(new_file_scan)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(arrival_opened)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bar_built)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(bar_rebuilt)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bar_mouse_moves)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bar_painted)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qdir_listing)->Apply(apply_window_thread_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(first_previews)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(qt_previews)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tile_click)->Apply(apply_window_thread_sizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(arrow_step)->Apply(apply_window_thread_sizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(arrival_shown)
    ->Apply(apply_window_thread_sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(photo_click)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(qt_photo_decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mixed_first_previews)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(mixed_whole_decodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(tile_memory)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(preview_memory)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void print_preview_rows(ratio_reporter& reporter)
{
    std::string const first = "mixed_first_previews/iterations:2/real_time";
    std::string const whole = "mixed_whole_decodes/iterations:1/real_time";
    std::printf("\nPNG, TIFF and WebP (12 MP, %d files):\n", mixed_files);
    reporter.print("folder opened: first previews shown (" + std::to_string(mixed_previews_asked()) + ")", first,
                   "whole decodes, one thread", whole);
    std::printf("  first previews %9.2f ms   whole decodes %9.2f ms   row in view shown %9.2f ms\n",
                reporter.seconds(first) * 1e3, reporter.seconds(whole) * 1e3, median_of(mixed_row_times()));
    reporter.print("12-MP photo clicked, until composed", "photo_click/iterations:20/manual_time",
                   "Qt's reader, whole decode", "qt_photo_decode/real_time");
    std::printf("  photo clicked %9.2f ms   Qt's whole decode %9.2f ms\n",
                reporter.seconds("photo_click/iterations:20/manual_time") * 1e3,
                reporter.seconds("qt_photo_decode/real_time") * 1e3);
    std::printf("memory: %.0f bytes per file (tiles of 20,000 files), %.0f bytes per preview made (%.1f MB kept "
                "after scrolling once through 2,000 previews)\n",
                bytes_per_file(), bytes_per_preview(), preview_heap_mb());
}

} // namespace

int main(int argc, char** argv)
{
    window_bench_home const home;
    QApplication app(argc, argv);
    window_bench_home::name_application();
    // Nothing modal may stop a run.
    tl::scoped_message_box_answerer answer([](QMessageBox&) { return QMessageBox::Ok; });
    for (int files : sizes) {
        folder_of(files);
        photo_folder_of(files);
    }
    // The peer makes as many previews as the bar asks: learnt from one opening.
    {
        MainWindow& w = window();
        w.set_project_folder(photo_folder_of(sizes[0]) + QLatin1Char('/'), QString());
        w.newcomer_timer.stop();
        QElapsedTimer waited;
        waited.start();
        while (w.thumbnail_previews_asked.isEmpty() && waited.elapsed() < 60000)
            wait_for_events(50);
        previews_asked() = int(w.thumbnail_previews_asked.size());
        w.thumbnail_loader.cancel_pending();
        empty_the_bar(w);
    }

    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nours / peer (QDir::entryInfoList of the same folder, one thread); a ratio that grows with the "
                "folder is work out of proportion:\n");
    for (int files : sizes) {
        std::string const n = std::to_string(files);
        std::string const scan = "new_file_scan/" + n + "/real_time";
        std::string const built = "bar_built/" + n + "/iterations:2/real_time";
        std::string const listing = "qdir_listing/" + n + "/real_time";
        reporter.print("one file copied in: scan and bar rebuild, " + n + " files", scan, "QDir listing", listing);
        reporter.print("folder opened: bar built, " + n + " files", built, "QDir listing", listing);
        reporter.print("one file copied in: bar rebuilt, " + n + " files", "bar_rebuilt/" + n + "/real_time",
                       "QDir listing", listing);
        // A mouse move or a paint is far below a listing: shown per thousand listings.
        std::printf("  %-58s vs %-34s %6.2f\n", ("full bar: mouse moved over two tiles, " + n + " files").c_str(),
                    "QDir listing, x1000", 1000 * reporter.ratio("bar_mouse_moves/" + n + "/real_time", listing));
        std::printf("  %-58s vs %-34s %6.2f\n", ("full bar: painted, " + n + " files").c_str(), "QDir listing, x1000",
                    1000 * reporter.ratio("bar_painted/" + n + "/real_time", listing));
        reporter.print("picture copied in: seen, confirmed, opened with its tile, " + n + " files",
                       "arrival_opened/" + n + "/real_time", "QDir listing", listing);
        reporter.print("photo folder opened: first previews shown, " + n + " files",
                       "first_previews/" + n + "/iterations:2/real_time", "Qt reader, as many previews",
                       "qt_previews/" + n + "/real_time");
    }
    print_window_thread_rows(reporter);
    std::printf("\nabsolute, ms (median):\n");
    for (int files : sizes) {
        std::string const n = std::to_string(files);
        std::printf("  %6d files: bar rebuilt %9.2f   mouse moved %8.3f   painted %8.3f\n", files,
                    reporter.seconds("bar_rebuilt/" + n + "/real_time") * 1e3,
                    reporter.seconds("bar_mouse_moves/" + n + "/real_time") * 1e3,
                    reporter.seconds("bar_painted/" + n + "/real_time") * 1e3);
    }
    for (int files : sizes) {
        std::string const n = std::to_string(files);
        std::printf("  %6d files: new file %9.2f   bar built %9.2f   listing %7.2f   first previews %9.2f   "
                    "Qt previews %8.2f\n",
                    files, reporter.seconds("new_file_scan/" + n + "/real_time") * 1e3,
                    reporter.seconds("bar_built/" + n + "/iterations:2/real_time") * 1e3,
                    reporter.seconds("qdir_listing/" + n + "/real_time") * 1e3,
                    reporter.seconds("first_previews/" + n + "/iterations:2/real_time") * 1e3,
                    reporter.seconds("qt_previews/" + n + "/real_time") * 1e3);
    }
    print_preview_rows(reporter);
    benchmark::Shutdown();
    window_held().reset();
    return 0;
}
