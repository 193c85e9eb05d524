#include "tl/decoder/decoder_client.h"

#include "tl/decoder/decoder_build_path.h"
#include "tl/decoder/decoder_process.h"

#include <QDebug>
#include <QSet>

#include <unistd.h>

#include <atomic>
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

struct thread_decoder
{
    std::unique_ptr<decoder_process> process;
    int generation = -1;
};

thread_decoder& this_threads_decoder()
{
    thread_local thread_decoder decoder;
    return decoder;
}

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
    thread_decoder& decoder = this_threads_decoder();
    if (decoder.generation != generation.load())
        decoder.process.reset();
    if (!decoder.process) {
        decoder.generation = generation.load();
        decoder.process = decoder_process::start(current_options());
        if (!decoder.process) {
            qWarning("The picture decoder %s could not be started", decoder_program().c_str());
            return std::nullopt;
        }
    }
    answer got;
    decoder_process::outcome const outcome = decoder.process->call(with_seams, sent, got.said, got.picture);
    if (outcome == decoder_process::outcome::answered && got.said.answered)
        return got;
    if (outcome != decoder_process::outcome::answered) {
        qWarning("The picture decoder %s while reading %s; it is started anew",
                 outcome == decoder_process::outcome::timed_out ? "ran out of time" : "ended",
                 asked.path.isEmpty() ? "bytes in memory" : asked.path.constData());
        decoder.process.reset();
        if (!asked.path.isEmpty()) {
            std::lock_guard<std::mutex> lock(ended_mutex);
            ended_files().insert(asked.path);
        }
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

pid_t thread_decoder_pid()
{
    thread_decoder const& decoder = this_threads_decoder();
    return decoder.process ? decoder.process->pid() : 0;
}

} // namespace tl::decoder
