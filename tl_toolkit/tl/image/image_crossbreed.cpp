/*
 * Creates, copies and reads display images stored as 32-bit ARGB QImage pixels, and reports when
 * memory for one runs out. Creation goes through create_unfilled, which tries picture memory for
 * large sizes and falls back to QImage's own allocation. A failure ends in
 * report_image_out_of_memory, which calls the installed handler or, without one, queues a message
 * box. The handler is shared by all threads and guarded by one mutex.
 */
#include "tl/image/image_crossbreed.h"

#include "tl/core/picture_memory.h"
#include "tl/image/image_unified.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <iostream>
#include <mutex>

namespace tl {

namespace {

std::mutex& handler_mutex()
{
    static std::mutex m;
    return m;
}

std::function<void(int, int)>& handler()
{
    static std::function<void(int, int)> h;
    return h;
}

} // namespace

std::function<void(int, int)> set_image_out_of_memory_handler(std::function<void(int, int)> replacement)
{
    std::lock_guard<std::mutex> lock(handler_mutex());
    // The swap leaves the former handler in the parameter, which is then returned.
    std::swap(handler(), replacement);
    return replacement;
}

void report_image_out_of_memory(int w, int h)
{
    std::function<void(int, int)> installed;
    {
        std::lock_guard<std::mutex> lock(handler_mutex());
        // The handler is copied under the lock but called after its release, so it may itself
        // install another handler without deadlocking on the mutex.
        installed = handler();
    }
    if (installed) {
        installed(w, h);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::cerr << "Out of memory while creating an image of " << w << " x " << h << " pixels" << std::endl;
        return;
    }
    // Queued even on the GUI thread: the box runs its own event loop, which
    // must not start in the middle of an image operation.
    QMetaObject::invokeMethod(app, [w, h] { show_image_out_of_memory_box(w, h); }, Qt::QueuedConnection);
}

void image_crossbreed::create_unfilled(int w, int h)
{
    // Large pictures get memory whose first touch is cheap (huge pages),
    // within the sizes QImage takes.
    std::size_t const bytes = w > 0 && h > 0 ? std::size_t(w) * 4 * std::size_t(h) : 0;
    // A 30000 x 20000 image needs 2.4 billion bytes, more than an int holds, and goes to the plain
    // QImage path below.
    if (bytes >= picture_memory_huge_from && bytes <= std::size_t(std::numeric_limits<int>::max())) {
        if (void* memory = allocate_picture_memory(bytes)) {
            // The image owns the block from here: its cleanup function frees it when the last
            // QImage sharing the pixels goes away.
            QImage image(static_cast<uchar*>(memory), w, h, qsizetype(w) * 4, QImage::Format_ARGB32,
                         [](void* block) { std::free(block); }, memory);
            if (!image.isNull()) {
                QImage::operator=(std::move(image));
                return;
            }
            // A null image has not taken the block over, so it is freed here.
            std::free(memory);
        }
    }
    QImage::operator=(QImage(w, h, QImage::Format_ARGB32));
    // A size of zero gives a null image by design and is not reported.
    if (w != 0 && h != 0 && isNull())
        report_image_out_of_memory(w, h);
}

image_crossbreed::image_crossbreed(int w, int h, pixel_argb value)
{
    create_unfilled(w, h);
    if (!isNull())
        QImage::fill(value.value());
}

image_crossbreed::image_crossbreed(QString const& path) : image_crossbreed(QImage(path))
{
}

image_crossbreed::image_crossbreed(QImage const& picture)
    : QImage(picture.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly))
{
}

// copy() duplicates the pixels at once, so two images of this class never share them through
// copying.
image_crossbreed::image_crossbreed(image_crossbreed const& other) : QImage(other.copy()), image_simple<4, unsigned char>()
{
}

image_crossbreed& image_crossbreed::operator=(image_crossbreed const& other)
{
    if (this != &other)
        QImage::operator=(other.copy());
    return *this;
}

image_crossbreed::~image_crossbreed() = default;

void image_crossbreed::assign_checked(QImage const& src)
{
    if (src.isNull()) {
        QImage::operator=(QImage());
        return;
    }
    QImage::operator=(src);
    if (rect() != src.rect())
        report_image_out_of_memory(src.width(), src.height());
}

pixel_argb const* image_crossbreed::get(int x, int y) const
{
    // The image must not be empty, as std::clamp needs an upper bound of at least 0.
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    return reinterpret_cast<pixel_argb const*>(constBits()) + x + std::int64_t(width()) * y;
}

std::uint8_t const* image_crossbreed::get_8bit(int x, int y) const
{
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    // Rows are stepped by bytesPerLine because QImage pads 8-bit rows to four bytes: a width of 5
    // takes 8.
    return constBits() + x + std::int64_t(bytesPerLine()) * y;
}

image_unified<image_crossbreed> image_crossbreed::to_crossbreed() const
{
    image_unified<image_crossbreed> result;
    static_cast<QImage&>(result) = copy();
    return result;
}

} // namespace tl
