#include "tl/decoder/decoder_client.h"

#include "tl/core/picture_memory.h"
#include "tl/core/threaded_process.h"
#include "tl/decoder/decoder_build_path.h"
#include "tl/decoder/decoder_process.h"

#include <QDebug>
#include <QSet>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace tl::decoder {

namespace {

std::atomic<bool> here{false};
std::atomic<bool> size_check{true};
std::atomic<int> generation{0};

std::mutex options_mutex;
std::vector<std::string> test_arguments;
std::string next_fault;
int test_timeout_ms = decode_timeout_ms;

std::mutex ended_mutex;
QSet<QByteArray>& ended_files()
{
    static QSet<QByteArray> files;
    return files;
}

// Decoders wait here between requests. A thread takes one for a request
// and gives it back, so that the short-lived threads a batch of previews
// runs on share decoders instead of starting one each.
struct idle_decoder
{
    std::unique_ptr<decoder_process> process;
    int generation;
};
std::mutex idle_mutex;
std::vector<idle_decoder>& idle_decoders()
{
    static std::vector<idle_decoder> idle;
    return idle;
}
// As many as decode side by side at most; more would only wait.
constexpr std::size_t idle_decoders_kept = 8;

thread_local pid_t last_pid = 0;

process_options current_options()
{
    process_options options;
    options.program = decoder_program();
    std::lock_guard<std::mutex> lock(options_mutex);
    options.extra_arguments = test_arguments;
    if (!next_fault.empty())
        options.extra_arguments.push_back("--fault=" + std::exchange(next_fault, std::string()));
    options.timeout_ms = test_timeout_ms;
    return options;
}

bool is_executable(std::string const& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

} // namespace

bool in_process() { return here.load(std::memory_order_relaxed); }
void set_in_process(bool in) { here.store(in); }

std::string decoder_program()
{
    static std::string const program = [] {
        char self[4096];
        ssize_t const n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            std::string beside(self, std::size_t(n));
            beside = beside.substr(0, beside.rfind('/') + 1) + decoder_program_name;
            if (is_executable(beside))
                return beside;
        }
        return std::string(decoder_build_path);
    }();
    return program;
}

namespace {

// The first decode starts as many decoders as threads decode side by side,
// all at once: a decoder takes a few tens of milliseconds to load its
// libraries, which the first previews of a folder would otherwise wait
// for one after the other's thread.
void start_spares_once(int taken_generation)
{
    static std::once_flag once;
    std::call_once(once, [taken_generation] {
        int const wanted = std::clamp(QThread::idealThreadCount(), 2, int(idle_decoders_kept));
        std::vector<idle_decoder> spares;
        for (int i = 1; i < wanted; ++i)
            if (std::unique_ptr<decoder_process> spare = decoder_process::start(current_options()))
                spares.push_back({std::move(spare), taken_generation});
        std::lock_guard<std::mutex> lock(idle_mutex);
        for (idle_decoder& spare : spares)
            if (idle_decoders().size() < idle_decoders_kept)
                idle_decoders().push_back(std::move(spare));
    });
}

std::unique_ptr<decoder_process> take_decoder(int& taken_generation)
{
    taken_generation = generation.load();
    std::unique_ptr<decoder_process> process;
    {
        std::lock_guard<std::mutex> lock(idle_mutex);
        auto& idle = idle_decoders();
        while (!idle.empty() && !process) {
            idle_decoder waiting = std::move(idle.back());
            idle.pop_back();
            if (waiting.generation == taken_generation)
                process = std::move(waiting.process);
        }
    }
    if (!process) {
        process = decoder_process::start(current_options());
        start_spares_once(taken_generation);
    }
    return process;
}

// Whether this process may read its decoders' memory: a decoded picture
// then goes straight into memory that asks for huge pages, where pages of
// a shared block are faulted in 4 KB at a time on both sides.
std::atomic<bool> reading_allowed{true};

// Reads the decoder's pixels, a large picture in bands side by side: the
// kernel copies it a page at a time, faulting in the pages it writes.
bool read_pixels(decoder_process const& decoder, quint64 address, char* into, std::size_t bytes)
{
    constexpr std::size_t band_from = std::size_t(16) << 20, page = 4096;
    // The first page alone tells whether reading is allowed at all.
    std::size_t const first = std::min(bytes, page);
    if (!decoder.read_memory(address, into, first))
        return false;
    if (bytes < band_from)
        return decoder.read_memory(address + first, into + first, bytes - first);
    int const bands = std::max(1, std::min(threaded_process_band_count(), int(bytes / (std::size_t(4) << 20))));
    std::size_t const band = ((bytes - first) / std::size_t(bands) + page - 1) & ~(page - 1);
    std::atomic<bool> whole{true};
    threaded_process_rows(bands, [&](int from, int to) {
        for (int b = from; b < to; ++b) {
            std::size_t const at = first + std::size_t(b) * band;
            if (at < bytes && !decoder.read_memory(address + at, into + at, std::min(band, bytes - at)))
                whole = false;
        }
    }, bands);
    return whole.load();
}

// The pixels of the bitmap the decoder holds: read from its memory, else
// sent in a block after all. False when the decoder ended meanwhile.
bool fetch_pixels(decoder_process& decoder, answer& got)
{
    std::size_t const bytes = std::size_t(got.said.pixels_bytes);
    if (reading_allowed.load()) {
        std::unique_ptr<void, free_memory> memory(allocate_picture_memory(bytes));
        if (memory && read_pixels(decoder, got.said.pixels_address, static_cast<char*>(memory.get()), bytes)) {
            got.pixels = std::move(memory);
            got.pixel_bytes = bytes;
            request release;
            release.kind = request_kind::release;
            return decoder.tell(release);
        }
        if (memory && (errno == EPERM || errno == ENOSYS))
            reading_allowed = false;
    }
    request send;
    send.kind = request_kind::send_pixels;
    reply said;
    return decoder.call(send, shared_block(), said, got.picture) == decoder_process::outcome::answered &&
           said.answered;
}

void give_back(std::unique_ptr<decoder_process> process, int taken_generation)
{
    std::lock_guard<std::mutex> lock(idle_mutex);
    if (taken_generation == generation.load() && idle_decoders().size() < idle_decoders_kept)
        idle_decoders().push_back({std::move(process), taken_generation});
}

} // namespace

std::optional<answer> ask(request const& asked, QByteArray const* bytes)
{
    bool const preview_of_file = asked.preview_size > 0 && !asked.path.isEmpty();
    if (preview_of_file) {
        std::lock_guard<std::mutex> lock(ended_mutex);
        if (ended_files().contains(asked.path))
            return std::nullopt;
    }
    shared_block sent;
    if (bytes) {
        // An empty block cannot be made; one byte stands for no bytes.
        sent = shared_block::create(std::max<std::size_t>(std::size_t(bytes->size()), 1));
        if (!sent.valid())
            return std::nullopt;
        std::memcpy(sent.data(), bytes->constData(), std::size_t(bytes->size()));
    }
    request with_seams = asked;
    with_seams.size_check = size_check.load();
    with_seams.data_bytes = bytes ? quint64(bytes->size()) : 0;
    with_seams.pixels_held = reading_allowed.load();
    int taken_generation = 0;
    std::unique_ptr<decoder_process> decoder = take_decoder(taken_generation);
    if (!decoder) {
        last_pid = 0;
        qWarning("The picture decoder %s could not be started", decoder_program().c_str());
        return std::nullopt;
    }
    answer got;
    decoder_process::outcome outcome = decoder->call(with_seams, sent, got.said, got.picture);
    if (outcome == decoder_process::outcome::answered && got.said.pixels_bytes > 0 && !fetch_pixels(*decoder, got))
        outcome = decoder_process::outcome::ended;
    if (outcome == decoder_process::outcome::answered) {
        last_pid = decoder->pid();
        give_back(std::move(decoder), taken_generation);
        if (got.said.answered)
            return got;
        return std::nullopt;
    }
    last_pid = 0;
    qWarning("The picture decoder %s while reading %s; it is started anew",
             outcome == decoder_process::outcome::timed_out ? "ran out of time" : "ended",
             asked.path.isEmpty() ? "bytes in memory" : asked.path.constData());
    decoder.reset();
    if (!asked.path.isEmpty()) {
        std::lock_guard<std::mutex> lock(ended_mutex);
        ended_files().insert(asked.path);
    }
    return std::nullopt;
}

namespace {

void start_anew()
{
    {
        std::lock_guard<std::mutex> lock(ended_mutex);
        ended_files().clear();
    }
    ++generation;
}

} // namespace

void set_decoder_arguments_for_tests(std::vector<std::string> const& arguments, int timeout_ms)
{
    {
        std::lock_guard<std::mutex> lock(options_mutex);
        test_arguments = arguments;
        test_timeout_ms = timeout_ms;
    }
    start_anew();
}

void set_next_decoder_fault_for_tests(std::string const& fault)
{
    {
        std::lock_guard<std::mutex> lock(options_mutex);
        next_fault = fault;
    }
    start_anew();
}

void set_size_check_for_tests(bool on) { size_check.store(on); }

void set_pixels_read_for_tests(bool on) { reading_allowed.store(on); }

pid_t last_decoder_pid() { return last_pid; }

} // namespace tl::decoder
