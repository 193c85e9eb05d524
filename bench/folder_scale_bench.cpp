// The thumbnail bar and the new-file detector in project folders of 1,000,
// 5,000 and 20,000 files, side by side so that the growth shows:
// - one file copied in: the detector's scan and the bar's rebuild it causes;
// - the bar built for a folder opened afresh (one tile per file);
// each against listing the same folder once with QDir::entryInfoList (what
// any file browser does), as a ratio. A rebuild that grows faster than the
// listing does shows as a ratio that grows with the folder.
// The files are one-byte stand-ins: no decode competes with the bar. They
// are written once into a folder under the temporary folder.

#include "ratio_reporter.h"
#include "window_bench_home.h"

#include "main_window.h"
#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/files/freeimage_file_extensions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int sizes[] = {1000, 5000, 20000};

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

QString folder_of(int files)
{
    QString const folder = root().filePath(QString::number(files));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("IMG_%1.png").arg(i, 6, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write("x", 1);
    }
    return folder;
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

// One file copied in: the scan that first sees it and the bar's rebuild.
void new_file_scan(benchmark::State& state)
{
    int const files = int(state.range(0));
    QString const folder = folder_of(files);
    MainWindow& w = window();
    open_folder(w, folder);
    settle();
    if (int(w.thumbnails().size()) != files) {
        state.SkipWithError("the bar does not hold one tile per file");
        return;
    }
    QString const arrival = QDir(folder).filePath(QStringLiteral("IMG_%1a.png").arg(files / 2, 6, 10, QLatin1Char('0')));
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(arrival);
            file.open(QIODevice::WriteOnly);
            file.write("x", 1);
        }
        state.ResumeTiming();
        w.newcomer_detector(true);
        state.PauseTiming();
        w.newcomer_timer.stop();
        w.thumbnail_loader.cancel_pending();
        QFile::remove(arrival);
        w.newcomer_detector(true);
        w.newcomer_timer.stop();
        settle();
        state.ResumeTiming();
    }
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar lost or kept a tile");
}

// A folder opened afresh: every tile made.
void bar_built(benchmark::State& state)
{
    int const files = int(state.range(0));
    QString const folder = folder_of(files);
    MainWindow& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        open_folder(w, empty_folder());
        settle();
        state.ResumeTiming();
        open_folder(w, folder);
    }
    if (int(w.thumbnails().size()) != files)
        state.SkipWithError("the bar does not hold one tile per file");
    open_folder(w, empty_folder());
    settle();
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

void apply_sizes(benchmark::internal::Benchmark* b)
{
    for (int files : sizes)
        b->Arg(files);
}

BENCHMARK(new_file_scan)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bar_built)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(qdir_listing)->Apply(apply_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    window_bench_home const home;
    QApplication app(argc, argv);
    window_bench_home::name_application();
    // Nothing modal may stop a run.
    tl::scoped_message_box_answerer answer([](QMessageBox&) { return QMessageBox::Ok; });
    for (int files : sizes)
        folder_of(files);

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
    }
    std::printf("\nabsolute, ms (median):\n");
    for (int files : sizes) {
        std::string const n = std::to_string(files);
        std::printf("  %6d files: new file %9.2f   bar built %9.2f   listing %7.2f\n", files,
                    reporter.seconds("new_file_scan/" + n + "/real_time") * 1e3,
                    reporter.seconds("bar_built/" + n + "/iterations:2/real_time") * 1e3,
                    reporter.seconds("qdir_listing/" + n + "/real_time") * 1e3);
    }
    benchmark::Shutdown();
    window_held().reset();
    return 0;
}
