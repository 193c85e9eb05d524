#pragma once

#include "tl/files/file_state.h"
#include "tl/image/image_unified.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tl {

// Decodes image files on its own thread "Image Loading Thread", one per
// event-loop turn in arrival order (previews queued behind each other side by
// side on helper threads, reported in that order), and keeps a small cache of decoded images
// keyed on path and the file's state (size, time, inode). Owners use one of the front-ends below.
class background_image_loader : public QObject
{
    Q_OBJECT
public:
    enum mode
    {
        freeimage = 0,
        crossbreed = 1,
    };
    using image_variant = std::variant<image_unified<image_freeimage>, image_unified<image_crossbreed>>;

    // parent is kept for the caller's bookkeeping only: the loader and its thread
    // are owned here, never by a Qt parent.
    background_image_loader(mode m, int buffer_count, QObject* parent = nullptr);
    ~background_image_loader() override;

    // Any thread.
    void queue_image_load(QString const& filepath, int max_width, int max_height);
    void queue_images_load(std::vector<QString> const& filepaths, int max_width, int max_height);
    // Drops everything queued; a decode under way finishes but is not reported.
    void cancel_pending();

    image_unified<image_freeimage> load_buffered_freeimage(QString const& filepath, file_state& state);
    image_unified<image_crossbreed> load_buffered_crossbreed(QString const& filepath, file_state& state);
    void store_buffered_image(image_variant&& image, QString const& filepath, file_state const& state);
    void store_buffered_image(image_variant const& image, QString const& filepath, file_state const& state);
    // Kept for one load, which takes it out instead of copying it: a picture
    // decoded elsewhere for the file about to be opened.
    void store_for_next_load(image_variant&& image, QString const& filepath, file_state const& state);

    // Stops taking requests and ends the thread; ms < 0 waits for it without
    // limit, ms > 0 up to ms, 0 not at all. True when the thread has finished.
    bool shutdown(int ms);

    mode const loader_mode;
    std::atomic<int> buffer_count;
    // What the cache may hold in pixel bytes, besides its count: a few large
    // pictures fill it, and one larger than all of it is not kept at all.
    static constexpr qint64 default_buffer_bytes = qint64(512) << 20;
    std::atomic<qint64> buffer_bytes{default_buffer_bytes};
    // The pixel bytes the cache holds now; any thread.
    qint64 buffered_bytes();

    // Previews of formats without a reduced decode come from a full one: a
    // picture whose header declares more decoded bytes than this keeps the
    // receiver's icon (a failure), without being decoded. 48 megapixels at
    // 8 bits a sample, 24 at 16.
    static constexpr qint64 default_preview_decode_bytes = qint64(48) << 22;
    std::atomic<qint64> preview_decode_bytes{default_preview_decode_bytes};
    // What the previews decoded side by side may hold at once, by their headers.
    static constexpr qint64 preview_decodes_bytes = qint64(512) << 20;

    // The generation requests are taken in under; any thread.
    qint64 current_generation() const { return generation_.load(); }

    // FreeImage mode, previews only: made from each preview (as a display
    // image) on the thread that decoded it and delivered with it, so that
    // what the receiver draws is ready when it arrives. Set before the first
    // request; empty: no picture.
    std::function<QImage(QImage const& preview)> preview_picture;

signals:
    // Results carry their request's generation: one emitted just before a
    // cancel is still queued to the receiver, which drops it on a mismatch.
    void signal_image_loaded_freeimage(tl::image_unified<tl::image_freeimage> const& img, QString const& filepath,
        QSize original_size, qint64 generation, QImage picture);
    void signal_image_loaded_crossbreed(tl::image_unified<tl::image_crossbreed> const& img, QString const& filepath,
        QSize original_size, qint64 generation);
    // Carries the generation current when the request was made, so that a
    // cancel also drops requests still on their way to the loader thread.
    void load_image_requested(QString filepath, int max_width, int max_height, qint64 generation);
    // A file that could not be decoded (FreeImage mode; the display mode reports a null image).
    void signal_image_load_failed(QString filepath, qint64 generation);

public slots:
    void slot_load_image(QString const& filepath, int max_width, int max_height, qint64 generation);

private:
    struct load_request
    {
        QString filepath;
        int max_width = 0;
        int max_height = 0;
        qint64 generation = 0;
    };
    struct buffered_image
    {
        image_variant image;
        QString filepath;
        file_state state;
        bool taken_by_load = false;
        qint64 bytes = 0;
    };

    void process_freeimage();
    void process_crossbreed();
    bool take_request(load_request& request);
    void schedule_next_turn_locked();
    void schedule_next_turn();
    void store_locked(image_variant&& image, QString const& filepath, file_state const& state, int keep,
        bool taken_by_load = false);
    template <typename Image>
    Image load_buffered(QString const& filepath, file_state& state);

    QThread thread_;
    QList<load_request> requests_;
    QMutex mutex_;
    std::vector<buffered_image> cache_;
    std::atomic<bool> processing_{false};
    std::atomic<bool> shutting_down_{false};
    std::atomic<qint64> generation_{0};
    // Room for the previews being decoded, in MB of their declared pixels.
    QSemaphore decode_room_{int(preview_decodes_bytes >> 20)};
};

// An int whose assignment goes through a setter.
struct settable_int
{
    std::function<void(int)> setter;
    int value = 0;
    settable_int& operator=(int v)
    {
        if (setter)
            setter(v);
        value = v;
        return *this;
    }
    operator int() const { return value; }
};

// What both front-ends share: the loader they own and its request operations.
class background_image_loader_frontend : public QObject
{
    Q_OBJECT
public:
    void queue_image_load(QString const& filepath, int max_width, int max_height);
    void queue_images_load(std::vector<QString> const& filepaths, int max_width, int max_height);
    void cancel_pending();
    // See background_image_loader::buffer_bytes.
    void set_buffer_bytes(qint64 bytes);
    qint64 buffer_bytes() const { return loader ? loader->buffer_bytes.load() : 0; }
    qint64 buffered_bytes();
    // See background_image_loader::preview_decode_bytes.
    void set_preview_decode_bytes(qint64 bytes);
    // See background_image_loader::preview_picture; before the first request.
    void set_preview_picture(std::function<QImage(QImage const& preview)> make);

    settable_int buffer_count;

protected:
    background_image_loader_frontend(background_image_loader::mode m, int buffer_count);
    ~background_image_loader_frontend() override;

    // Wraps the image as the variant alternative of the front-end's kind.
    template <std::size_t Kind, typename Image>
    void store_as(Image&& img, QString const& filepath, file_state const& state)
    {
        loader->store_buffered_image(
            background_image_loader::image_variant(std::in_place_index<Kind>, std::forward<Image>(img)), filepath,
            state);
    }

    // False for a result from before the latest cancel.
    bool is_current(qint64 generation) const { return loader && generation == loader->current_generation(); }

    std::unique_ptr<background_image_loader> loader;
};

// Decodes into FreeImage-backed images (the program's loaders).
class background_image_loader_freeimage : public background_image_loader_frontend
{
    Q_OBJECT
public:
    using image = image_unified<image_freeimage>;
    explicit background_image_loader_freeimage(int buffer_count, QObject* parent = nullptr);

    image load_buffered_image(QString const& filepath, file_state& state);
    void store_buffered_image(image const& img, QString const& filepath, file_state const& state);
    void store_buffered_image(image&& img, QString const& filepath, file_state const& state);
    // See background_image_loader::store_for_next_load.
    void store_for_next_load(image&& img, QString const& filepath, file_state const& state);

signals:
    void signal_image_loaded(tl::image_unified<tl::image_freeimage> const& img, QString const& filepath);
    void signal_image_loaded_with_size(tl::image_unified<tl::image_freeimage> const& img, QString const& filepath,
        QSize original_size);
    // The same delivery with the picture made from a preview (null without one).
    void signal_preview_loaded(tl::image_unified<tl::image_freeimage> const& img, QString const& filepath, QSize original_size,
        QImage picture);
    void signal_image_load_failed(QString filepath);
};

// Decodes into display images through Qt's readers.
class background_image_loader_crossbreed : public background_image_loader_frontend
{
    Q_OBJECT
public:
    using image = image_unified<image_crossbreed>;
    explicit background_image_loader_crossbreed(int buffer_count, QObject* parent = nullptr);

    image load_buffered_image(QString const& filepath, file_state& state);
    void store_buffered_image(image const& img, QString const& filepath, file_state const& state);
    void store_buffered_image(image&& img, QString const& filepath, file_state const& state);

signals:
    void signal_image_loaded(tl::image_unified<tl::image_crossbreed> const& img, QString const& filepath);
    void signal_image_loaded_with_size(tl::image_unified<tl::image_crossbreed> const& img, QString const& filepath,
        QSize original_size);
};

} // namespace tl
