/*
 * Passes single messages over a socket with sendmsg and recvmsg, a file descriptor travelling
 * beside the bytes as SCM_RIGHTS control data. Sending makes one attempt, repeated only after a
 * signal; receiving first polls up to a deadline, then reads the message and sorts out descriptor
 * and errors. A failed receive leaves bytes empty or untouched and fd at -1.
 */
#include "tl/decoder/decoder_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tl::decoder {

bool send_message(int socket, QByteArray const& bytes, int fd)
{
    // An empty message is refused because the receiver takes a read of 0 bytes for a closed
    // socket.
    if (bytes.isEmpty() || bytes.size() > message_max)
        return false;
    iovec part{const_cast<char*>(bytes.constData()), std::size_t(bytes.size())};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Aligned for the cmsghdr that is written into it. CMSG_SPACE counts the padding after the
    // descriptor, CMSG_LEN below does not: 24 and 20 bytes on 64-bit Linux.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    for (;;) {
        // MSG_NOSIGNAL: a decoder that has ended answers EPIPE, not SIGPIPE.
        ssize_t const sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent == ssize_t(bytes.size()))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

received receive_message(int socket, QByteArray& bytes, int& fd, int timeout_ms)
{
    fd = -1;
    using clock = std::chrono::steady_clock;
    // A fixed end, so that signals interrupting poll do not lengthen the wait.
    auto const until = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
            // Part of a millisecond counts as nothing left, and a timeout_ms of 0 ends here
            // without a look at the socket.
            if (left <= 0)
                return received::timed_out;
            wait = int(left);
        }
        pollfd waiting{socket, POLLIN, 0};
        int const ready = ::poll(&waiting, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return received::failed;
        if (ready == 0)
            continue;  // the time left is checked above
        break;
    }
    // The length is not known beforehand, so there is room for the largest message; the array is
    // cut to what came at the end.
    bytes.resize(message_max);
    iovec part{bytes.data(), std::size_t(bytes.size())};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Zeroed, so that after a failed recvmsg the loop below meets an empty header and takes no
    // descriptor from it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    // The flag marks a descriptor close-on-exec as it arrives, so a program started by another
    // thread at that moment does not inherit it.
    do
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int received_fd = -1;
            std::memcpy(&received_fd, CMSG_DATA(header), sizeof received_fd);
            if (fd < 0)
                fd = received_fd;
            else
                ::close(received_fd);
        }
    }
    // Tested after the loop, because a truncated message may still have brought a descriptor,
    // which has to be closed here.
    if (got <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        bytes.clear();
        return got == 0 ? received::closed : received::failed;
    }
    bytes.resize(int(got));
    return received::message;
}

} // namespace tl::decoder
