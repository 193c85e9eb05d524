#pragma once

// Outside picture bytes are decoded in decoder processes: a crash, a runaway
// allocation or a hang inside a decoder costs that process, never the
// program. Each thread that decodes has its own decoder, started on first
// use and replaced when it ends; a request it did not answer ends as a
// picture that could not be read.

#include "tl/decoder/decoder_protocol.h"
#include "tl/decoder/shared_block.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tl::decoder {

// True where decodes run in this process: in a decoder itself, and in
// harnesses that run the decoders' code directly (fuzzing).
bool in_process();
void set_in_process(bool here);

struct answer
{
    reply said;
    shared_block picture;
};

// Asks this thread's decoder; bytes, when given, go beside the request.
// Empty when the decoder ended, was killed or ran past its time (it is
// replaced for the next request), or none could be started. A file whose
// decode ended a decoder is not decoded again for a preview while the
// program runs.
std::optional<answer> ask(request const& asked, QByteArray const* bytes = nullptr);

// The helper program: beside this program, else the one this build made.
std::string decoder_program();

// Test seams. Changing them replaces every thread's decoder at its next
// request, and forgets the files that ended one.
// Arguments for every decoder started from now on, and the time limit.
void set_decoder_arguments_for_tests(std::vector<std::string> const& arguments, int timeout_ms);
// The next decoder started fails so ("exit-at-start", "hang", "killed");
// the one that replaces it does not.
void set_next_decoder_fault_for_tests(std::string const& fault);
void set_size_check_for_tests(bool on);
// This thread's decoder, 0 when it has none.
pid_t thread_decoder_pid();

} // namespace tl::decoder
