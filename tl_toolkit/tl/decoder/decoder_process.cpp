/*
 * Runs a helper program as a child process and talks to it over a Unix socket pair. start() makes
 * the pair, spawns the helper with one end on a fixed descriptor and gives the pid and the other
 * end to the object, whose destructor closes the socket and then kills and reaps the child. call()
 * sends one request and blocks for its reply, tell() only sends, and read_memory() copies straight
 * out of the child's address space. Messages carry no number, so a reply belongs to its request by
 * order alone.
 */
#include "tl/decoder/decoder_process.h"

#include "tl/core/huge_pages.h"
#include "tl/decoder/decoder_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tl::decoder {

namespace {

// The helper finds its socket here.
constexpr int helper_socket_fd = 3;

// SIGKILL cannot be caught or ignored, so the wait ends even when the helper hangs in a decode.
// The wait is repeated after a signal interrupts it, or the child would stay behind as a zombie.
void kill_and_reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::unique_ptr<decoder_process> decoder_process::start(process_options const& options)
{
    if (options.program.empty())
        return nullptr;
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, and close-on-exec keeps both ends out of other
    // children.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    // dup2 onto the same number would keep close-on-exec set.
    int child_end = ends[1];
    if (child_end == helper_socket_fd) {
        // The copy gets number 10 or higher, so the dup2 below joins two different numbers and the
        // new one loses close-on-exec. A failed copy is -1, which becomes EBADF further down.
        child_end = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        ::close(ends[1]);
    }
    std::vector<std::string> arguments{options.program, "--decoder-socket=" + std::to_string(helper_socket_fd)};
    arguments.insert(arguments.end(), options.extra_arguments.begin(), options.extra_arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings, so they are taken only once the vector has stopped
    // growing.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Only the decoders get glibc's huge pages: they allocate whole pictures.
    std::vector<std::string> environment = environment_with_huge_pages(environ);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, child_end, helper_socket_fd);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A child inherits blocked and ignored signals; the helper starts with none blocked and all at
    // their defaults.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno; 0 means the child was
    // started.
    int const failed = child_end < 0 ? EBADF
                                     : ::posix_spawn(&pid, options.program.c_str(), &actions, &attributes,
                                                     argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With this copy open, the helper's death would not show as the end of the socket.
    if (child_end >= 0)
        ::close(child_end);
    if (failed) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::unique_ptr<decoder_process>(new decoder_process(pid, ends[0], options.timeout_ms));
}

decoder_process::~decoder_process()
{
    ::close(socket_);
    kill_and_reap(pid_);
}

decoder_process::outcome decoder_process::call(request const& asked, shared_block const& bytes, reply& answer,
                                               shared_block& result)
{
    // Cleared first, so each early return leaves an invalid block.
    result = shared_block();
    if (!send_message(socket_, asked.encode(), bytes.valid() ? bytes.fd() : -1))
        return outcome::ended;
    QByteArray message;
    int fd = -1;
    received const got = receive_message(socket_, message, fd, timeout_ms_);
    if (got == received::timed_out)
        return outcome::timed_out;
    // A descriptor may have come even with a reply that does not decode, and it is closed here.
    if (got != received::message || !reply::decode(message, answer)) {
        if (fd >= 0)
            ::close(fd);
        return outcome::ended;
    }
    if (fd >= 0) {
        // The mapping outlasts the descriptor. If it fails, the outcome is still answered and
        // result stays invalid.
        if (answer.block_bytes > 0)
            result = shared_block::map(fd, std::size_t(answer.block_bytes));
        ::close(fd);
    }
    return outcome::answered;
}

bool decoder_process::tell(request const& told)
{
    return send_message(socket_, told.encode());
}

bool decoder_process::read_memory(quint64 address, void* into, std::size_t length) const
{
    iovec here{into, length};
    iovec there{reinterpret_cast<void*>(quintptr(address)), length};
    // The call may copy fewer bytes than asked; a short read counts as failure.
    return ::process_vm_readv(pid_, &here, 1, &there, 1, 0) == ssize_t(length);
}

} // namespace tl::decoder
