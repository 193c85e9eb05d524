#pragma once

// Outside picture bytes are decoded in decoder processes: a crash, a runaway
// allocation or a hang inside a decoder costs that process, never the
// program. A thread that decodes takes a waiting decoder for each request
// (one is started when none waits; the first start starts one for each
// core, at most eight) and gives it back; one that ended is replaced. A request it did not answer ends as a picture that could not be
// read.

#include "tl/decoder/decoder_protocol.h"
#include "tl/decoder/shared_block.h"

#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl::decoder {

// True where decodes run in this process: in a decoder itself, and in
// harnesses that run the decoders' code directly (fuzzing).
bool in_process();
void set_in_process(bool here);

struct free_memory
{
    void operator()(void* memory) const { std::free(memory); }
};

struct answer
{
    reply said;
    shared_block picture;
    // A bitmap's pixels, read from the decoder's memory into memory from
    // allocate_picture_memory; null when they came in the block.
    std::unique_ptr<void, free_memory> pixels;
    std::size_t pixel_bytes = 0;
};

// Asks a decoder; bytes, when given, go beside the request.
// Empty when the decoder ended, was killed or ran past its time (it is
// replaced for the next request), or none could be started. A file whose
// decode ended a decoder is not decoded again for a preview while the
// program runs.
std::optional<answer> ask(request const& asked, QByteArray const* bytes = nullptr);

// The helper program: beside this program, else the one this build made.
std::string decoder_program();

// Test seams. Changing them replaces the waiting decoders, and forgets the
// files that ended one.
// Arguments for every decoder started from now on, and the time limit.
void set_decoder_arguments_for_tests(std::vector<std::string> const& arguments, int timeout_ms);
// The next decoder started fails so ("exit-at-start", "hang", "killed");
// the one that replaces it does not.
void set_next_decoder_fault_for_tests(std::string const& fault);
void set_size_check_for_tests(bool on);
// Off: pixels come in blocks, as where the system forbids reading a
// child's memory.
void set_pixels_read_for_tests(bool on);
// The decoder that answered this thread's last request; 0 when that one
// ended without an answer.
pid_t last_decoder_pid();

} // namespace tl::decoder
