#pragma once

// Messages between the program and a decoder process over one end of a
// socket pair (SOCK_SEQPACKET: one message, one read), each with at most one
// file descriptor beside it.

#include <QByteArray>

namespace tl::decoder {

// The largest message; pictures and file contents travel as descriptors.
constexpr int message_max = 64 * 1024;

bool send_message(int socket, QByteArray const& bytes, int fd = -1);

enum class received { message, closed, timed_out, failed };
// Waits at most timeout_ms (-1: for ever) for the next message. fd gets the
// descriptor that came with it (close it), else -1.
received receive_message(int socket, QByteArray& bytes, int& fd, int timeout_ms);

} // namespace tl::decoder
