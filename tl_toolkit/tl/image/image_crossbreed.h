#pragma once

#include "tl/image/image_simple.h"
#include "tl/image/pixel.h"

#include <QImage>

#include <functional>

namespace tl {

template <typename Impl>
class image_unified;

// The display image: a QImage in Format_ARGB32 holding the pixels, joined with
// an always-empty plain store so the same template code compiles for it.
class image_crossbreed : public QImage, public image_simple<4, unsigned char>
{
public:
    using QImage::height;
    using QImage::width;

    image_crossbreed() = default;
    image_crossbreed(int w, int h, pixel_argb value);
    explicit image_crossbreed(QString const& path);
    explicit image_crossbreed(QImage const& picture);
    image_crossbreed(image_crossbreed const& other);
    image_crossbreed(image_crossbreed&& other) noexcept = default;
    image_crossbreed& operator=(image_crossbreed const& other);
    image_crossbreed& operator=(image_crossbreed&& other) noexcept = default;
    ~image_crossbreed() override;

    // Shares src's pixels (copy on write); reports when memory ran out.
    void assign_checked(QImage const& src);

    int bytes_per_pixel() const { return depth() / 8; }
    // Clamped readers: coordinates outside the image read the nearest edge pixel.
    pixel_argb const* get(int x, int y) const;
    std::uint8_t const* get_8bit(int x, int y) const;

    image_unified<image_crossbreed> to_crossbreed() const;

protected:
    // The unfilled Format_ARGB32 image of w x h, with the out-of-memory report.
    void create_unfilled(int w, int h);
};

// Reports that an image of w x h pixels could not be created: through the
// installed handler, else by posting the out-of-memory box to the GUI thread
// (image code may run on worker threads, and holds no widgets).
void report_image_out_of_memory(int w, int h);
// Installs the report handler (empty: the default) and returns the previous
// one; safe from any thread. Tests install one to keep the run headless.
std::function<void(int, int)> set_image_out_of_memory_handler(std::function<void(int, int)> handler);
// Shows the out-of-memory box; defined with the message boxes, called on the
// GUI thread only.
void show_image_out_of_memory_box(int w, int h);

} // namespace tl
