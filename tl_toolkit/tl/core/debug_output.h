#pragma once

// Output meant for whoever debugs the program: debug and info log lines and
// the diagnostics of every picture load. The in-app log gets all of it; the
// terminal only when asked for, with VIREO_DEBUG=1 in the environment, so
// that it shows what needs the user: warnings and errors.

#include <cstddef>
#include <functional>
#include <ostream>

namespace tl {

// A stream of the calling thread; what it writes goes to the sink (the
// in-app log's store), or with the switch on to std::cout, which the in-app
// log copies as well. Without either the text is dropped.
std::ostream& debug_out();

// Receives the text written to debug_out while the switch is off.
using debug_sink = std::function<void(char const* text, std::size_t size)>;
// Installs the sink and returns the one before; an empty one drops the text.
debug_sink set_debug_sink(debug_sink sink);

// The switch; it starts from VIREO_DEBUG (a number other than 0 turns it on).
bool debug_to_terminal();
void set_debug_to_terminal(bool on);

} // namespace tl
