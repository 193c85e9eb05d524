/*
 * Passes text written to any thread's stream to one shared buffer, which hands it on at once to
 * std::cout or to the installed sink. The switch is read anew for each piece, so turning it takes
 * effect even in mid-line. One mutex guards the sink and keeps a piece whole, but lines built from
 * several pieces can interleave between threads.
 */
#include "tl/core/debug_output.h"

#include <QtGlobal>

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <utility>

namespace tl {

namespace {

std::atomic<bool>& terminal_switch()
{
    static std::atomic<bool> on{qEnvironmentVariableIntValue("VIREO_DEBUG") != 0};
    return on;
}

// One for all threads: unbuffered, every piece passed on under the mutex.
class debug_streambuf : public std::streambuf
{
public:
    // The old sink goes back to the caller, who can reinstall it later.
    debug_sink replace(debug_sink sink)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(sink_, std::move(sink));
    }

protected:
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        write(s, n);
        return n;
    }

    int_type overflow(int_type c) override
    {
        // An eof character carries no text and only asks for a flush; not_eof reports success,
        // since returning eof itself would mean failure.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        char const ch = traits_type::to_char_type(c);
        write(&ch, 1);
        return c;
    }

    int sync() override
    {
        if (terminal_switch())
            std::cout.flush();
        return 0;
    }

private:
    // The sink runs with mutex_ held, so it must not write to debug_out or call set_debug_sink
    // itself.
    void write(char const* s, std::streamsize n)
    {
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        if (terminal_switch())
            std::cout.write(s, n);
        else if (sink_)
            sink_(s, std::size_t(n));
    }

    std::mutex mutex_;
    debug_sink sink_;
};

debug_streambuf& shared_buffer()
{
    // Never freed: lines logged while the program's statics go still land.
    static auto* buffer = new debug_streambuf;
    return *buffer;
}

} // namespace

std::ostream& debug_out()
{
    // A stream per thread keeps the stream state (flags, errors) unshared.
    thread_local std::ostream stream(&shared_buffer());
    return stream;
}

debug_sink set_debug_sink(debug_sink sink)
{
    return shared_buffer().replace(std::move(sink));
}

bool debug_to_terminal()
{
    return terminal_switch();
}

void set_debug_to_terminal(bool on)
{
    terminal_switch() = on;
}

} // namespace tl
