#pragma once

// One decoder process: the helper program started with its end of a socket
// pair, asked one request at a time, killed and reaped when it is let go.

#include "tl/decoder/decoder_protocol.h"
#include "tl/decoder/shared_block.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tl::decoder {

// Time a decode may take before its decoder is killed: the largest picture
// the size bound lets through (16384 x 16384, 16-bit, or a JPEG 2000 of it)
// decodes within a minute on a slow machine.
constexpr int decode_timeout_ms = 120 * 1000;

struct process_options
{
    std::string program;                   // the helper's path
    std::vector<std::string> extra_arguments;  // the tests' faults
    int timeout_ms = decode_timeout_ms;
};

class decoder_process
{
public:
    // Null when the helper cannot be started.
    static std::unique_ptr<decoder_process> start(process_options const& options);
    ~decoder_process();
    decoder_process(decoder_process const&) = delete;
    decoder_process& operator=(decoder_process const&) = delete;

    enum class outcome { answered, ended, timed_out };
    // Sends the request with the block (may be invalid) and waits for the
    // answer; the decoded block, if any, comes in result.
    outcome call(request const& asked, shared_block const& bytes, reply& answer, shared_block& result);
    // Sends a request that has no answer; false when the decoder has ended.
    bool tell(request const& told);
    // Reads length bytes at address in the decoder's memory into memory
    // here; false where the system does not let this process read its
    // child's memory (a stricter ptrace setting).
    bool read_memory(quint64 address, void* into, std::size_t length) const;

    pid_t pid() const { return pid_; }

private:
    decoder_process(pid_t pid, int socket, int timeout_ms) : pid_(pid), socket_(socket), timeout_ms_(timeout_ms) {}

    pid_t pid_;
    int socket_;
    int timeout_ms_;
};

} // namespace tl::decoder
