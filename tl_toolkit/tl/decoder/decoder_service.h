#pragma once

// The decoder process's side: limits itself, then answers requests on its
// socket until the program closes it.

namespace tl::decoder {

// The address space a decoder may take: a float RGBA picture at the pixel
// bound (4 GiB), its 16-bit form (2 GiB) and the shared block it goes back
// in (2 GiB), with room for the libraries. A reader that asks for more (a
// tile, a whole picture the data cannot fill) gets no memory.
constexpr unsigned long long decoder_address_space = 10ull << 30;

// The helper program's main: arguments "--decoder-socket=N", and for the
// tests "--address-space=BYTES" and "--fault=exit-at-start|hang|killed"
// (hang and killed on the first request).
int run_decoder_service(int argc, char** argv);

} // namespace tl::decoder
