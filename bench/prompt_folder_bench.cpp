// Loading a folder of 5,000 prompt files: every file parsed (no index) against
// the light load from a valid "snippets.index.json".
#include "ratio_reporter.h"

#include "snippet_collection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times one loadSnippets call on a shared temporary folder in two states: with the index file
// deleted before each iteration, and with the index left by an earlier untimed load. folder()
// writes the prompt files on its first call only, and main makes that call before any benchmark
// starts.
constexpr int kFiles = 5000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        filled = true;
        tl::SnippetCollection writer;
        // 3000 bytes become 4000 Base64 characters, handed to the writer as a reference picture
        // for each prompt.
        const QString picture = QString::fromLatin1(QByteArray(3000, '\x5a').toBase64());
        for (int i = 0; i < kFiles; ++i) {
            tl::Snippet s;
            s.name = QStringLiteral("Prompt %1").arg(i);
            s.text = QStringLiteral("a detailed prompt number %1 about cats, light and colour ").arg(i).repeated(4);
            s.category = QStringLiteral("Bench");
            tl::SnippetVariant a;
            a.label = QStringLiteral("A");
            a.text = s.text;
            a.aiModelId = QStringLiteral("model");
            s.variants = {a, a};
            tl::SnippetPicture p;
            p.base64image = picture;
            p.slotNumber = 1;
            writer.serializeSnippetWithRefPicturesToJson(s, {{QStringLiteral("ref1"), p}},
                                                         dir.filePath(QStringLiteral("p%1.json").arg(i)));
        }
    }
    return dir;
}

void load_without_index(benchmark::State& state)
{
    tl::SnippetCollection c;
    c.setStoragePath(folder().path());
    for (auto _ : state) {
        state.PauseTiming();
        // A load can leave a valid index behind, so without this removal later iterations would
        // measure the light load. The pause keeps the deletion out of the time.
        QFile::remove(QDir(folder().path()).filePath(tl::kSnippetIndexFileName));
        state.ResumeTiming();
        c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
        benchmark::DoNotOptimize(c.size());
    }
}

void load_with_index(benchmark::State& state)
{
    tl::SnippetCollection c;
    c.setStoragePath(folder().path());
    c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata); // makes the index valid
    for (auto _ : state) {
        c.loadSnippets(tl::SnippetLoadDepth::IndexMetadata);
        benchmark::DoNotOptimize(c.size());
    }
}

} // namespace

// Without UseRealTime the names have no "/real_time" suffix, so main looks them up bare; the
// reporter's figures are still real time.
BENCHMARK(load_without_index)->Unit(benchmark::kMillisecond);
BENCHMARK(load_with_index)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    initialize_interleaved(argc, argv);
    folder();
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nLoading %d prompt files, median of the repetitions, 1 thread each:\n", kFiles);
    // The ratio is full parse over index load: 5.00 means the index load takes a fifth of the
    // time.
    reporter.print("every file parsed", "load_without_index", "the light load from the index", "load_with_index");
    return 0;
}
