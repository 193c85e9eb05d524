// A result arrives: from the served image bytes to the picture on screen,
// through the window's own steps, against one bare FreeImage decode of the
// same bytes on one thread. Ours: the proxy's decode of the reply, the
// window's result step (the file written beside its target (".part"), tagged
// by ExifTool and renamed into the project folder, the decode kept for its
// load), then the window's load of that file (the kept decode or the file's,
// 32-bit and colour fix-up, the view's copies, fresh markings, the display
// table) and its display pass for a 1600x1000 window. The folder watcher's wake-up
// is not counted: the window loads the file as soon as it is there.
#include "ratio_reporter.h"
#include "tl/decoder/decoded_bitmap.h"
#include "window_bench_home.h"

#include "ai_result.h"
#include "job_ai_processing.h"
#include "base_service.h"
#include "main_window.h"

#include "tl/files/exiftool.h"

#include <FreeImage.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct size_case
{
    int w, h;
};
size_case const sizes[] = {{1024, 1024}, {2048, 2048}, {5465, 3074}};
char const* const formats[] = {"png", "jpg"};

// A photograph-like picture (smooth gradients, a little noise) as served bytes.
QByteArray served_bytes(int w, int h, bool png)
{
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w; ++x) {
            int const noise = int((std::uint32_t(y * w + x) * 2654435761u) >> 29);
            row[3 * x + FI_RGBA_RED] = BYTE((x * 255 / (w - 1)) ^ noise);
            row[3 * x + FI_RGBA_GREEN] = BYTE((y * 255 / (h - 1)) ^ noise);
            row[3 * x + FI_RGBA_BLUE] = BYTE((x + y) * 255 / (w + h - 2));
        }
    }
    FIMEMORY* mem = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(png ? FIF_PNG : FIF_JPEG, dib, mem, png ? PNG_DEFAULT : JPEG_QUALITYGOOD);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem, &data, &size);
    QByteArray bytes(reinterpret_cast<char const*>(data), int(size));
    FreeImage_CloseMemory(mem);
    tl::freeimage_unload(dib);
    return bytes;
}

struct null_handle : tl::api_proxy::base_handle
{
    using base_handle::base_handle;
    void emit_finished() override {}
    bool has_receiver() const override { return false; }
};

// The milliseconds of each step of ours, for the breakdown printed after.
struct steps
{
    std::vector<double> decode, file, load;
};

struct fixture
{
    tl::api_proxy::base_service service;
    null_handle handle{&service};
    QByteArray bytes[3][2];
    steps timings[3][2];
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    int written = 0;

    fixture()
    {
        for (int s = 0; s < 3; ++s)
            for (int f = 0; f < 2; ++f)
                bytes[s][f] = served_bytes(sizes[s].w, sizes[s].h, f == 0);
        window = std::make_unique<MainWindow>();
        window->dir_save = folder.path();
        // The file is loaded here as soon as it is written; the watcher would load it twice.
        window->newcomer_detection_enabled = false;
        window->resize(1600, 1000);
        window->show();
        QElapsedTimer ready;
        ready.start();
        while (!window->display_ready && ready.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

// Made after the application object and gone before it.
std::unique_ptr<fixture> the_fixture;

fixture& fx()
{
    return *the_fixture;
}

// The peer: FreeImage decodes the bytes as they are, one thread.
void bare_decode(benchmark::State& state, int s, int f)
{
    QByteArray const& bytes = fx().bytes[s][f];
    for (auto _ : state) {
        FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData())),
                                             DWORD(bytes.size()));
        FIBITMAP* dib = FreeImage_LoadFromMemory(f == 0 ? FIF_PNG : FIF_JPEG, mem, f == 0 ? 0 : JPEG_ACCURATE);
        benchmark::DoNotOptimize(dib);
        if (!dib || int(FreeImage_GetWidth(dib)) != sizes[s].w)
            state.SkipWithError("the peer did not decode the bytes");
        tl::freeimage_unload(dib);
        FreeImage_CloseMemory(mem);
    }
}

// Ours: the reply's bytes to the picture on screen; the path of the file.
QString result_on_screen(int s, int f)
{
    fixture& x = fx();
    QElapsedTimer clock;
    clock.start();
    ai_reply reply;
    reply.bytes = x.bytes[s][f];
    reply.image = x.service.decode_image_binary(&x.handle, *reply.bytes, QStringLiteral("Output Image"));
    double const decode_ms = clock.nsecsElapsed() / 1e6;

    // The window's result step: the file beside its target, its tags, the rename.
    clock.restart();
    job_ai_processing job;
    ai_job_context context;
    context.create = true;
    context.variant_count = 1;
    context.prompt = QStringLiteral("a red fox in the snow %1").arg(++x.written);
    context.model_id = QStringLiteral("gpt-image-1.5-fast");
    context.project_folder = x.folder.path();
    ai_result_environment env = x.window->ai_result_env();
    QString const path = run_ai_result_step(job, context, std::move(reply), env);
    double const file_ms = clock.nsecsElapsed() / 1e6;

    clock.restart();
    x.window->do_load_image(path);
    QCoreApplication::processEvents();
    double const load_ms = clock.nsecsElapsed() / 1e6;

    x.timings[s][f].decode.push_back(decode_ms);
    x.timings[s][f].file.push_back(file_ms);
    x.timings[s][f].load.push_back(load_ms);
    return path;
}

void ours(benchmark::State& state, int s, int f)
{
    for (auto _ : state) {
        QString const path = result_on_screen(s, f);
        state.PauseTiming();
        if (path.isEmpty() || fx().window->image_current_path != path ||
            fx().window->image_current.width() != sizes[s].w)
            state.SkipWithError("the result did not reach the view");
        // The folder keeps one result; the window's background work on it ends here.
        for (QFileInfo const& old : QDir(fx().folder.path()).entryInfoList(QDir::Files))
            if (old.absoluteFilePath() != QFileInfo(path).absoluteFilePath())
                QFile::remove(old.absoluteFilePath());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

std::string case_name(int s, int f)
{
    return std::to_string(sizes[s].w) + "x" + std::to_string(sizes[s].h) + "_" + formats[f];
}

} // namespace

int main(int argc, char** argv)
{
    window_bench_home const home;
    QApplication app(argc, argv);
    window_bench_home::name_application();
    the_fixture = std::make_unique<fixture>();
    if (!fx().window->display_ready) {
        std::fprintf(stderr, "the window's display did not start\n");
        return 1;
    }
    // ExifTool is started once per process and the window's first load sets
    // up its views: neither is part of a result.
    result_on_screen(0, 1);
    fx().timings[0][1] = steps();

    for (int s = 0; s < 3; ++s)
        for (int f = 0; f < 2; ++f) {
            std::string const name = case_name(s, f);
            benchmark::RegisterBenchmark(("bare_freeimage_decode/" + name).c_str(), bare_decode, s, f)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("result_to_screen/" + name).c_str(), ours, s, f)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(4)
                ->UseRealTime();
        }
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nA result arrives: served bytes -> picture on screen (ours: the window's steps, its display pass on"
                "\nits workers, ExifTool as one process; the peer: FreeImage_LoadFromMemory on 1 thread)"
                "\nmedian time ratio ours / peer (the goal is 3.0 or below)\n");
    for (int s = 0; s < 3; ++s)
        for (int f = 0; f < 2; ++f) {
            std::string const name = case_name(s, f);
            reporter.print("result on screen " + name, "result_to_screen/" + name + "/iterations:4/real_time",
                           "bare FreeImage decode, 1 thread", "bare_freeimage_decode/" + name + "/real_time");
        }
    std::printf("\n  %-16s %9s %9s %12s %14s %14s\n", "case", "peer ms", "ours ms", "proxy decode", "file + tags",
                "load + display");
    for (int s = 0; s < 3; ++s)
        for (int f = 0; f < 2; ++f) {
            std::string const name = case_name(s, f);
            steps const& t = fx().timings[s][f];
            std::printf("  %-16s %9.1f %9.1f %12.1f %14.1f %14.1f\n", name.c_str(),
                        reporter.seconds("bare_freeimage_decode/" + name + "/real_time") * 1e3,
                        reporter.seconds("result_to_screen/" + name + "/iterations:4/real_time") * 1e3,
                        median_of(t.decode), median_of(t.file), median_of(t.load));
        }
    the_fixture.reset();
    tl::exiftool::shutdown(false);
    return 0;
}
