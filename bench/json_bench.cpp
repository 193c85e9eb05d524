// The toolkit JSON reader against QJsonDocument on one 5 MB document.
#include "ratio_reporter.h"

#include "tl/net/json.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Generated on the first call and kept, so both readers parse the same text. Entries are added
// until the size reaches 5 * 1024 * 1024 = 5,242,880 bytes; the last one and the closing brackets
// go slightly past that.
std::string const& document()
{
    static std::string const text = [] {
        std::string s = "{\"entries\": [";
        int i = 0;
        while (s.size() < 5 * 1024 * 1024) {
            if (i)
                s += ", ";
            // The scale cycles with i: entry 100 gets 100 % 97 = 3, written as 3.125.
            s += "{\"id\": " + std::to_string(i) + ", \"name\": \"entry number " + std::to_string(i)
                + "\", \"scale\": " + std::to_string(i % 97) + ".125, \"tags\": [\"a\", \"b\", \"c\"], "
                + "\"flags\": {\"on\": true, \"off\": false, \"none\": null}}";
            ++i;
        }
        return s + "]}";
    }();
    return text;
}

void toolkit_reader(benchmark::State& state)
{
    // An untimed first parse, mirrored in the Qt benchmark.
    benchmark::DoNotOptimize(tl::json::interpret(document()));
    for (auto _ : state) {
        tl::json::value v = tl::json::interpret(document());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void qjsondocument_reader(benchmark::State& state)
{
    // Converted once before timing, so the copy into a QByteArray does not count against Qt.
    QByteArray const bytes = QByteArray::fromStdString(document());
    benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(toolkit_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(qjsondocument_reader)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Builds the text before any benchmark runs.
    document();
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime ratio ours / peer, median of the repetitions (below 1.0: ours is faster)\n");
    // Integer division prints 5 MB. These benchmarks do not call UseRealTime, so their names carry
    // no /real_time ending.
    reporter.print("JSON reading, " + std::to_string(document().size() / 1000000) + " MB, 1 thread", "toolkit_reader",
                   "QJsonDocument, 1 thread", "qjsondocument_reader");
    return 0;
}
