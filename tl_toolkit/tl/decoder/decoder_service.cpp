/*
 * Serves decode requests inside the helper process, one after another, until the program's end of
 * the socket closes. run_decoder_service() reads its arguments, limits its own privileges and
 * memory, starts a thread that watches the socket, and then loops: receive a message and perhaps a
 * block, pass them to serve(), send the reply. serve() picks the in-process decode for the
 * request's kind, and bitmap_reply() or header_reply() turns the outcome into a reply. A decoded
 * bitmap may stay in held after its reply, so that the program can read the pixels from this
 * process; the next request served ends that.
 */
#include "tl/decoder/decoder_service.h"

#include "tl/core/sanitizers.h"
#include "tl/decoder/decoded_bitmap.h"
#include "tl/decoder/decoder_channel.h"
#include "tl/decoder/decoder_client.h"
#include "tl/decoder/decoder_protocol.h"
#include "tl/files/checked_image_read.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_header_read.h"
#include "tl/files/freeimage_load.h"
#include "tl/files/image_header_check.h"

#include <QBuffer>
#include <QFile>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace tl::decoder {

namespace {

constexpr bool sanitized = tl::built_with_address_sanitizer;

// No new privileges, no core files and, unless the sanitizers' shadow
// memory needs the room, bounded memory.
bool limit_self(unsigned long long address_space)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    if (!sanitized) {
        rlimit space{address_space, address_space};
        // A decoder that cannot bound its memory does not start, whereas a failure to switch core
        // files off is passed over.
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            return false;
    }
    return true;
}

// The pixels in the layout a load makes, keeping the decoded ICC block.
FIBITMAP* prepared(FIBITMAP* dib, int preview_size)
{
    FIICCPROFILE const* icc = FreeImage_GetICCProfile(dib);
    // A deep copy: the profile belongs to dib, which is not touched again once
    // freeimage_prepare_pixels has had it.
    QByteArray const profile = icc && icc->data && icc->size
                                   ? QByteArray(static_cast<char const*>(icc->data), int(icc->size))
                                   : QByteArray();
    WORD const flags = icc ? icc->flags : 0;
    FIBITMAP* out = freeimage_prepare_pixels(dib, preview_size);
    FIICCPROFILE const* kept = FreeImage_GetICCProfile(out);
    // The profile is put back only where the new bitmap has none. FreeImage_CreateICCProfile takes
    // just data and size, so the flags are set by hand.
    if (!profile.isEmpty() && !(kept && kept->data && kept->size))
        if (FIICCPROFILE* own = FreeImage_CreateICCProfile(out, const_cast<char*>(profile.constData()), profile.size()))
            own->flags = flags;
    return out;
}

// A reply with the block that goes beside it. The block owns its descriptor, so it has to live
// until the message is sent.
struct served
{
    reply said;
    shared_block picture;
};

// The bitmap whose pixels the program reads from here, until it lets it go.
FIBITMAP* held = nullptr;

void let_go()
{
    if (held)
        FreeImage_Unload(held);
    held = nullptr;
}

// Takes dib over: it ends up either in held or unloaded. A null dib still gives an answered reply,
// with the load error passed in and no picture.
served bitmap_reply(FIBITMAP* dib, request const& asked, int load_error = 0)
{
    served out;
    out.said.answered = true;
    out.said.load_error = load_error;
    if (dib) {
        if (asked.prepare)
            dib = prepared(dib, asked.preview_size);
        // With pixels_held the pixels are left out of the block and the program is told where they
        // lie instead.
        out.picture = write_bitmap(dib, !asked.pixels_held);
        if (out.picture.valid() && asked.pixels_held) {
            held = dib;
            out.said.pixels_address = quint64(reinterpret_cast<quintptr>(FreeImage_GetBits(dib)));
            // Whole rows with their padding: a 24-bit picture 1001 pixels wide has 3003 bytes a
            // row but a pitch of 3004, so 10 rows make 30040.
            out.said.pixels_bytes = quint64(FreeImage_GetPitch(dib)) * FreeImage_GetHeight(dib);
        } else {
            FreeImage_Unload(dib);
        }
        // The decode worked but no block could be made for it, which is reported as nothing
        // decoded.
        if (!out.picture.valid() && !out.said.load_error)
            out.said.load_error = 2;
    }
    return out;
}

// The pixels of the bitmap held, sent in a block after all.
served pixels_reply()
{
    served out;
    out.said.answered = true;
    out.picture = write_bitmap(held, true);
    // The address given in the earlier reply ends here, as the pixels now travel in the block.
    let_go();
    return out;
}

served header_reply(std::optional<freeimage_header_picture> const& header)
{
    served out;
    out.said.answered = true;
    // Without a header the reply is still answered, with has_header false: the request was taken,
    // but nothing could be read.
    if (header) {
        out.said.has_header = true;
        out.said.width = header->size.width();
        out.said.height = header->size.height();
        out.said.bits_a_pixel = header->bits_a_pixel;
    }
    return out;
}

served serve(request const& asked, shared_block const& bytes_block)
{
    // fromRawData does not copy, so bytes lasts only as long as the block stays mapped. The
    // smaller length wins: 5000 bytes announced in a block of 4096 give 4096.
    QByteArray const bytes =
        bytes_block.valid()
            ? QByteArray::fromRawData(bytes_block.data(),
                                      int(std::min<quint64>(asked.data_bytes, quint64(bytes_block.size()))))
            : QByteArray();
    QString const path = QFile::decodeName(asked.path);
    // Set anew for each request, so that one request's setting does not carry over to the next.
    header_check::switch_off_for_tests(!asked.size_check);
    // Comes before let_go(), which would free the very bitmap it sends.
    if (asked.kind == request_kind::send_pixels)
        return pixels_reply();
    // At most one bitmap is held, and it is freed before the next decode needs room under the
    // memory limit.
    let_go();
    switch (asked.kind) {
    case request_kind::decode_file: {
        int load_error = 0;
        FIBITMAP* dib = freeimage_decode_file_in_process(path, asked.raw_preview, load_error, asked.size_hint);
        return bitmap_reply(dib, asked, load_error);
    }
    case request_kind::decode_memory:
        return bitmap_reply(freeimage_decode_memory_in_process(bytes), asked);
    case request_kind::load_bytes:
        return bitmap_reply(freeimage_load_bytes_in_process(FREE_IMAGE_FORMAT(asked.fif), bytes, asked.flags), asked);
    case request_kind::header: {
        if (!asked.path.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return header_reply(std::nullopt);
            return header_reply(freeimage_read_header_in_process(FREE_IMAGE_FORMAT(asked.fif), file));
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return header_reply(freeimage_read_header_in_process(FREE_IMAGE_FORMAT(asked.fif), buffer));
    }
    case request_kind::file_header:
        return header_reply(freeimage_read_file_header_in_process(FREE_IMAGE_FORMAT(asked.fif), path));
    case request_kind::qt_read: {
        served out;
        out.said.answered = true;
        // The any-format flag is looked at first and reads by path; otherwise an empty path means
        // that the bytes are read.
        out.picture = write_image(asked.flags == qt_read_any_format ? read_image_any_format(path)
                                  : asked.path.isEmpty()            ? read_image_checked(bytes)
                                                                    : read_image_checked(path));
        return out;
    }
    case request_kind::send_pixels:
    // let_go() above has already done the work of a release, and the caller sends no reply for it.
    case request_kind::release:
        break;
    }
    return served();
}

std::string argument_value(int argc, char** argv, char const* name)
{
    std::size_t const length = std::strlen(name);
    // The name must be followed directly by an equals sign, and the first match wins.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return argv[i] + length + 1;
    return {};
}

} // namespace

int run_decoder_service(int argc, char** argv)
{
    std::string const socket_argument = argument_value(argc, argv, "--decoder-socket");
    std::string const fault = argument_value(argc, argv, "--fault");
    int const socket = socket_argument.empty() ? -1 : std::atoi(socket_argument.c_str());
    std::string const space = argument_value(argc, argv, "--address-space");
    unsigned long long const address_space = space.empty() ? decoder_address_space : std::strtoull(space.c_str(), nullptr, 10);
    if (socket < 0 || !limit_self(address_space))
        return 2;
    if (fault == "exit-at-start")
        return 3;
    // The program's end closes the socket: a decode under way (one that
    // never ends, too) stops with it. The parent's death signal would come
    // with the end of the thread that started this decoder instead, and
    // decoders outlive those threads.
    std::thread([socket] {
        for (;;) {
            // Only the hang-up is asked for, so arriving requests do not wake this thread. _exit
            // skips destructors and exit handlers, which could otherwise run while the main thread
            // is in the middle of a decode.
            pollfd end{socket, POLLRDHUP, 0};
            if (::poll(&end, 1, -1) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
                ::_exit(0);
        }
    }).detach();
    // Has to come before the first request: the shared decode functions look at it to run here
    // instead of asking a decoder.
    set_in_process(true);
    freeimage_init();
    for (;;) {
        QByteArray message;
        int fd = -1;
        if (receive_message(socket, message, fd, -1) != received::message)
            return 0;
        request asked;
        bool const sound = request::decode(message, asked);
        shared_block bytes;
        if (fd >= 0) {
            struct stat st{};
            // The length mapped is the file's own size, not one the message claims. The mapping
            // stays after the descriptor is closed.
            if (::fstat(fd, &st) == 0 && st.st_size > 0)
                bytes = shared_block::map(fd, std::size_t(st.st_size));
            ::close(fd);
        }
        if (!sound)
            return 2;
        if (fault == "hang")
            for (;;)
                ::pause();
        if (fault == "killed")
            ::raise(SIGKILL);
        served out = serve(asked, bytes);
        // A reply here would stay unread in the socket, and the program's next call would take it
        // for its own.
        if (asked.kind == request_kind::release)
            continue;
        // Set in one place for every kind that returns a picture; the program maps this many
        // bytes.
        if (out.picture.valid())
            out.said.block_bytes = out.picture.size();
        if (!send_message(socket, out.said.encode(), out.picture.valid() ? out.picture.fd() : -1))
            return 0;
    }
}

} // namespace tl::decoder
