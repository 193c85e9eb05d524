/*
 * Loads images on a background thread and keeps a small cache of loaded ones. Queue calls emit a
 * queued signal, slot_load_image() lists the request on the loader's own thread, and zero-delay
 * timers run one turn at a time. Each request carries the generation current when it was queued;
 * cancel_pending() raises that number, and requests and results with an older one are dropped.
 * mutex_ guards the request list and the cache. The frontends own a loader, pass its results on
 * through their own signals, and shut its thread down before letting the loader go.
 */
#include "tl/files/background_image_loader.h"

#include "tl/core/scope_exit_function.h"
#include "tl/files/exiftool.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_load.h"
#include "tl/files/image_header_check.h"
#include "tl/files/jpeg_preview_tags.h"

#include <FreeImage.h>

#include <QFileInfo>
#include <QMetaType>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tl {

namespace {

// Cache length for images moved in; images copied in use buffer_count instead.
const int moved_cache_keep = 10;

// Fits w x h into the box keeping the aspect ratio; small images grow to it.
QSize fitted_size(int w, int h, int max_width, int max_height)
{
    const double a = double(w) / double(h);
    const double r = double(max_width) / double(max_height);
    // The side that meets the box first decides. For a 200 x 200 box, 4000 x 3000 has a = 1.33
    // above r = 1 and becomes 200 x 150, while 300 x 600 has a = 0.5 and becomes 100 x 200.
    const QSize size = r < a ? QSize(max_width, int(max_width / a)) : QSize(int(a * max_height), max_height);
    // A very long, thin image keeps at least one pixel across.
    return size.expandedTo(QSize(1, 1));
}

bool is_jpeg_path(QString const& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// Camera raw files are left to their own reader: their size says little of
// what a preview of them costs.
bool is_raw_path(QString const& path)
{
    return freeimage_format_of_name(path) == FIF_RAW;
}

// A preview fitting max_width x max_height. A JPEG comes from the smallest
// DCT scale that still covers the box, several times faster than a full
// decode; other formats are decoded whole and reduced at once. Both are
// turned by the orientation in their tags. Raw files take the whole load,
// which develops them.
image_unified<image_freeimage> load_preview(QString const& path, int max_width, int max_height,
    exif_tag_map const* jpeg_tags, QSize& original_size)
{
    image_unified<image_freeimage> img;
    // Tags are handed in only for JPEG previews, so a file that comes with them skips the raw
    // test.
    if (!jpeg_tags && is_raw_path(path)) {
        img = image_unified<image_freeimage>(path, tl::image_load_options::upright());
        original_size = QSize(img.width(), img.height());
    } else {
        // A JPEG whose quick tag read gave nothing arrives without tags and is treated like the
        // other formats, ExifTool run included.
        img.is_jpeg = jpeg_tags != nullptr;
        // With their groups, as a whole load reads them.
        img.tags = jpeg_tags ? *jpeg_tags : exiftool::read_tags(path, true, false);
        static_cast<image_freeimage&>(img).load(path, img.tags, false, std::max(max_width, max_height));
        // The size of the picture before any reduction, taken before the orientation step changes
        // the image. When none is known, the bitmap's own size stands in.
        QSize size = preview_decoded_size(img.bitmap);
        if (size.isEmpty())
            size = QSize(img.width(), img.height());
        const auto code = orientation_code_from_text(exif_tag_value(img.tags, QStringLiteral("Orientation")));
        if (code && img) {
            img.correct_orientation(*code, true);
            // Orientation codes 5 to 8 include a quarter turn, so the reported size swaps its
            // sides: 4000 x 3000 becomes 3000 x 4000.
            if (*code >= 5)
                size.transpose();
        }
        // A failed load reports 0 x 0.
        original_size = img ? size : QSize(0, 0);
    }
    if (img) {
        // Previews are shown as they are: without a profile neither the depth
        // change, the fit nor any copy on the way to the tile builds colour
        // transforms, which would cost more than the rest of a JPEG preview.
        img.set_icc_profile(static_cast<void*>(nullptr));
        img.destroy_transforms();
        img.convert_to_32_bits();
        const QSize fitted = fitted_size(img.width(), img.height(), max_width, max_height);
        img = img.scaled_fast_without_profile(fitted.width(), fitted.height());
    }
    return img;
}

// The pixel bytes an image holds.
qint64 pixel_bytes(background_image_loader::image_variant const& image)
{
    // The pitch counts the padding at the end of each row, so this is the memory really taken. An
    // image without a bitmap counts as 0.
    if (auto const* img = std::get_if<image_unified<image_freeimage>>(&image))
        return img->bitmap ? qint64(FreeImage_GetPitch(img->bitmap)) * FreeImage_GetHeight(img->bitmap) : 0;
    return qint64(std::get<image_unified<image_crossbreed>>(image).sizeInBytes());
}

} // namespace

background_image_loader::background_image_loader(mode m, int count, QObject* /*parent*/)
    : loader_mode(m)
    , buffer_count(count)
{
    // Queued signals copy their arguments by registered type, so both image types need registering
    // before the first result is emitted to another thread.
    qRegisterMetaType<image_unified<image_crossbreed>>("tl::image_unified<tl::image_crossbreed>");
    qRegisterMetaType<image_unified<image_freeimage>>("tl::image_unified<tl::image_freeimage>");
    thread_.setObjectName(QStringLiteral("Image Loading Thread"));
    // From here on queued slots and timers of this object run on thread_. Qt does not move an
    // object that has a parent, which is why the parent argument is not passed on.
    moveToThread(&thread_);
    thread_.start(QThread::InheritPriority);
    connect(this, &background_image_loader::load_image_requested, this, &background_image_loader::slot_load_image,
        Qt::QueuedConnection);
}

background_image_loader::~background_image_loader()
{
    // Waits without limit, because the running thread uses the members that are about to go.
    shutdown(-1);
}

void background_image_loader::queue_image_load(QString const& filepath, int max_width, int max_height)
{
    if (shutting_down_)
        return;
    emit load_image_requested(filepath, max_width, max_height, generation_.load());
}

void background_image_loader::queue_images_load(std::vector<QString> const& filepaths, int max_width, int max_height)
{
    if (shutting_down_)
        return;
    // Read once, so that all paths of one call share a generation even if a cancel comes in while
    // they are being queued.
    const qint64 generation = generation_.load();
    for (const QString& path : filepaths)
        emit load_image_requested(path, max_width, max_height, generation);
}

void background_image_loader::cancel_pending()
{
    // Clearing the list is not enough: requests still waiting as queued signals are refused by
    // slot_load_image() for their old generation, and decodes under way drop their results for it.
    ++generation_;
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

void background_image_loader::slot_load_image(QString const& filepath, int max_width, int max_height,
    qint64 generation)
{
    // Checked on arrival, as a cancel or a shutdown may have come while the signal was waiting.
    if (shutting_down_ || generation != generation_)
        return;
    QMutexLocker lock(&mutex_);
    requests_.append({filepath, max_width, max_height, generation});
    // Only the request that makes the list non-empty starts a turn. Later ones are picked up by
    // schedule_next_turn() at the end of the running turn.
    if (requests_.size() == 1 && !processing_)
        schedule_next_turn_locked();
}

void background_image_loader::schedule_next_turn_locked()
{
    // The caller holds mutex_. A zero timer goes through the event loop, so new requests and the
    // thread's quit get their chance between turns.
    if (loader_mode == freeimage)
        QTimer::singleShot(0, Qt::PreciseTimer, this, &background_image_loader::process_freeimage);
    else
        QTimer::singleShot(0, Qt::PreciseTimer, this, &background_image_loader::process_crossbreed);
}

void background_image_loader::schedule_next_turn()
{
    QMutexLocker lock(&mutex_);
    if (!requests_.isEmpty())
        schedule_next_turn_locked();
}

// Takes the oldest request. False means that there is nothing to do, or that the loader is
// shutting down.
bool background_image_loader::take_request(load_request& request)
{
    if (shutting_down_)
        return false;
    QMutexLocker lock(&mutex_);
    if (requests_.isEmpty())
        return false;
    request = requests_.takeFirst();
    return true;
}

void background_image_loader::process_freeimage()
{
    load_request request;
    // An empty list is normal here: cancel_pending() may have cleared it after the timer was set.
    if (!take_request(request))
        return;
    processing_ = true;
    // Cleared on every way out, or slot_load_image() would not start a turn again.
    scope_exit_function done([this] { processing_ = false; });

    // Previews queued right behind each other decode side by side, whatever
    // their format. The few tags a JPEG preview needs are read from the file
    // with it: an ExifTool run for each would take longer than its scaled
    // decode, one file after the other.
    auto is_preview = [](load_request const& r) { return r.max_width > 0 && r.max_height > 0; };
    auto jpeg_preview = [&is_preview](load_request const& r) { return is_preview(r) && is_jpeg_path(r.filepath); };
    // A batch holds several previews a thread: the threads take the next
    // one as each finishes, so that a slow decode (a large PNG) does not hold
    // the others' threads idle until the batch ends.
    const int threads = std::max(2, std::min(QThread::idealThreadCount(), 8));
    std::vector<load_request> batch{request};
    if (is_preview(request)) {
        const int most = 4 * threads;
        QMutexLocker lock(&mutex_);
        // Stops at the first request that is not a preview, so the requests keep their order.
        while (int(batch.size()) < most && !requests_.isEmpty() && is_preview(requests_.first()))
            batch.push_back(requests_.takeFirst());
    }

    // What one request yields. Each entry is written by the one thread that drew its index and is
    // read by the loop below only after its semaphore is released.
    struct result
    {
        image_unified<image_freeimage> img;
        QSize original_size;
        std::optional<exif_tag_map> jpeg_tags;
        QImage picture;
        // Taken before the decode: a file written meanwhile must not be
        // cached as current under its newer state.
        file_state state;
    };
    // Sized once before any thread starts; growing it later would move entries under the workers.
    std::vector<result> results(batch.size());
    auto decode = [&](std::size_t i) {
        const load_request& r = batch[i];
        // Leaves the entry empty. The reporting loop makes the same test, so a cancelled request
        // is not taken for a failed one.
        if (r.generation != generation_ || shutting_down_)
            return;
        results[i].state = file_state::of(r.filepath);
        if (jpeg_preview(r))
            results[i].jpeg_tags = jpeg_preview_tags(r.filepath);
        if (is_preview(r)) {
            // Other formats have no reduced decode here: the full one is
            // bounded by the size the header declares, and shares its room
            // with the decodes beside it.
            int room = 0;
            // JPEGs with their tags and raw files take no room: the first are decoded at a reduced
            // scale, the others do not go by their declared size.
            if (!results[i].jpeg_tags && !is_raw_path(r.filepath)) {
                const std::optional<declared_picture> declared = image_declared_picture(r.filepath);
                const qint64 bytes = declared ? declared->decoded_bytes() : 0;
                // A picture above the limit is not decoded; its empty image is then reported as a
                // failed load.
                if (bytes > preview_decode_bytes.load())
                    return;
                // Room is counted in units of 1 MiB: 48,000,000 bytes take 45. A tiny picture or
                // one with an unknown size takes 1, and the upper bound keeps one picture from
                // asking for more than the whole allowance.
                room = int(std::clamp<qint64>(bytes >> 20, 1, preview_decodes_bytes >> 20));
                decode_room_.acquire(room);
            }
            // Gives the room back on every way out, including the early return just below, so that
            // decodes waiting for it can go on.
            scope_exit_function release_room([this, room] {
                if (room)
                    decode_room_.release(room);
            });
            // Waiting for room can take long, so the request is tested again before the costly
            // part.
            if (r.generation != generation_ || shutting_down_)
                return;
            results[i].img = load_preview(r.filepath, r.max_width, r.max_height,
                results[i].jpeg_tags ? &*results[i].jpeg_tags : nullptr, results[i].original_size);
            // Runs on the decoding thread, so preview_picture has to bear several calls at the
            // same time.
            if (preview_picture && results[i].img)
                results[i].picture = preview_picture(results[i].img.to_crossbreed());
        } else {
            // A request without a box is a full load, turned upright and not scaled.
            results[i].img = image_unified<image_freeimage>(r.filepath, tl::image_load_options::upright());
            results[i].original_size = QSize(results[i].img.width(), results[i].img.height());
        }
    };
    // Each result is reported as soon as it and those before it are done.
    std::unique_ptr<QSemaphore[]> done_at(new QSemaphore[batch.size()]);
    // Each next++ hands out a different index, so no two threads decode the same request.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < batch.size(); i = next++) {
            decode(i);
            // Released even when decode() returned early; the loop below would otherwise wait for
            // this entry for ever.
            done_at[i].release();
        }
    };
    std::vector<std::unique_ptr<QThread>> helpers;
    // A single request is decoded on this thread, which saves starting a helper.
    if (batch.size() == 1) {
        work();
    } else {
        // No more helpers than requests: a batch of 3 starts 3 threads even where 8 are allowed.
        for (std::size_t k = 0; k < std::min(batch.size(), std::size_t(threads)); ++k) {
            helpers.emplace_back(QThread::create(work));
            helpers.back()->start();
        }
    }
    // Declared after everything the workers refer to, so it runs first on the way out and no
    // thread outlives those locals.
    scope_exit_function join([&helpers] {
        for (auto& t : helpers)
            t->wait();
    });

    for (std::size_t i = 0; i < batch.size(); ++i) {
        // Waits for the entries in request order: if the second finishes before the first, it is
        // still reported second.
        done_at[i].acquire();
        const load_request& r = batch[i];
        image_unified<image_freeimage>& img = results[i].img;
        if (shutting_down_ || r.generation != generation_)
            continue;
        if (img) {
            // The cache gets a copy, as img itself is still needed for the signal below.
            if (buffer_count > 0)
                store_buffered_image(image_variant(std::in_place_index<0>, img), r.filepath,
                    results[i].state);
            emit signal_image_loaded_freeimage(img, r.filepath, results[i].original_size, r.generation,
                results[i].picture);
        } else {
            emit signal_image_load_failed(r.filepath, r.generation);
        }
    }
    schedule_next_turn();
}

void background_image_loader::process_crossbreed()
{
    load_request request;
    if (!take_request(request))
        return;
    processing_ = true;
    scope_exit_function done([this] { processing_ = false; });

    // A cancelled request is skipped, but the turn still ends by scheduling the next one.
    if (request.generation == generation_) {
        const file_state state = file_state::of(request.filepath);
        // Unlike the other mode, this one loads each image whole and scales it afterwards, one
        // request a turn.
        image_unified<image_crossbreed> img(request.filepath, tl::image_load_options::upright());
        const QSize original_size(img.width(), img.height());
        if (!img.isNull()) {
            if (request.max_width > 0 && request.max_height > 0) {
                const QSize size = fitted_size(img.width(), img.height(), request.max_width, request.max_height);
                img = img.scaled_fast(size.width(), size.height());
            }
            if (buffer_count > 0)
                store_buffered_image(image_variant(std::in_place_index<1>, img), request.filepath, state);
        }
        // A null image is emitted too: this mode has no failure signal, so receivers have to test
        // the image.
        if (!shutting_down_ && request.generation == generation_)
            emit signal_image_loaded_crossbreed(img, request.filepath, original_size, request.generation);
    }
    schedule_next_turn();
}

// Puts an image at the end of the cache, whose front is the oldest entry. The caller holds mutex_.
// An entry marked taken_by_load is removed by the load that fetches it.
void background_image_loader::store_locked(image_variant&& image, QString const& filepath,
    file_state const& state, int keep, bool taken_by_load)
{
    // Trimmed before the new image goes in, so a keep of 10 can leave 11 entries.
    while (int(cache_.size()) > std::max(keep, 0))
        cache_.erase(cache_.begin());
    // A path has one entry at most. The old one goes even when the new image turns out too large
    // to keep, so an outdated picture is not left behind.
    auto same = std::find_if(cache_.begin(), cache_.end(), [&](auto const& e) { return e.filepath == filepath; });
    if (same != cache_.end())
        cache_.erase(same);
    // A picture that would fill the cache alone is not kept beside the copies
    // its owner holds; a picture kept for the next load only is, for that load.
    const qint64 bytes = pixel_bytes(image);
    const qint64 budget = buffer_bytes.load();
    if (bytes > budget && !taken_by_load)
        return;
    qint64 held = 0;
    for (const buffered_image& e : cache_)
        held += e.bytes;
    // Drops the oldest until the new one fits: with a budget of 100, entries of 40, 30 and 20 and
    // a new one of 35, only the 40 goes, leaving 85. A taken_by_load image above the budget
    // empties the cache and goes in alone.
    while (!cache_.empty() && held + bytes > budget) {
        held -= cache_.front().bytes;
        cache_.erase(cache_.begin());
    }
    cache_.push_back({std::move(image), filepath, state, taken_by_load, bytes});
}

qint64 background_image_loader::buffered_bytes()
{
    QMutexLocker lock(&mutex_);
    qint64 held = 0;
    for (const buffered_image& e : cache_)
        held += e.bytes;
    return held;
}

void background_image_loader::store_buffered_image(image_variant&& image, QString const& filepath,
    file_state const& state)
{
    if (filepath.isEmpty())
        return;
    QMutexLocker lock(&mutex_);
    // An image moved in costs no copy and is kept by the fixed length, whatever buffer_count says.
    store_locked(std::move(image), filepath, state, moved_cache_keep);
}

void background_image_loader::store_buffered_image(image_variant const& image, QString const& filepath,
    file_state const& state)
{
    if (filepath.isEmpty())
        return;
    // Copied before the lock is taken, so that the loader thread and other callers do not wait for
    // the copy.
    image_variant copy = image;
    QMutexLocker lock(&mutex_);
    store_locked(std::move(copy), filepath, state, buffer_count);
}

void background_image_loader::store_for_next_load(image_variant&& image, QString const& filepath,
    file_state const& state)
{
    if (filepath.isEmpty())
        return;
    QMutexLocker lock(&mutex_);
    // The last argument marks the entry for a single use: load_buffered() moves it out instead of
    // copying it.
    store_locked(std::move(image), filepath, state, moved_cache_keep, true);
}

template <typename Image>
Image background_image_loader::load_buffered(QString const& filepath, file_state& state)
{
    if (filepath.isEmpty())
        return Image();
    // Asks the file system before taking the lock, so slow storage does not hold up the other
    // users of the cache.
    const file_state current = file_state::of(filepath);
    QMutexLocker lock(&mutex_);
    auto entry = std::find_if(cache_.begin(), cache_.end(), [&](auto const& e) { return e.filepath == filepath; });
    // An entry whose file has changed since is not served. It stays in the cache until it is
    // replaced or evicted.
    if (entry == cache_.end() || entry->state != current)
        return Image();
    // The cache can hold either image type; an entry of the other type counts as not found.
    Image* img = std::get_if<Image>(&entry->image);
    if (!img)
        return Image();
    // Written only on a hit, so after a miss the caller's state is as it was.
    state = current;
    if (entry->taken_by_load) {
        Image taken = std::move(*img);
        cache_.erase(entry);
        return taken;
    }
    // An ordinary entry stays for later loads, so the caller gets a copy.
    return *img;
}

image_unified<image_freeimage> background_image_loader::load_buffered_freeimage(QString const& filepath,
    file_state& state)
{
    return load_buffered<image_unified<image_freeimage>>(filepath, state);
}

image_unified<image_crossbreed> background_image_loader::load_buffered_crossbreed(QString const& filepath,
    file_state& state)
{
    return load_buffered<image_unified<image_crossbreed>>(filepath, state);
}

// Returns whether the thread has ended. A negative ms waits without limit, 0 only looks, and a
// positive value waits that many milliseconds.
bool background_image_loader::shutdown(int ms)
{
    // Set first, so that queue calls are refused and the decode workers stop before their next
    // request.
    shutting_down_ = true;
    {
        QMutexLocker lock(&mutex_);
        requests_.clear();
    }
    disconnect(this, &background_image_loader::load_image_requested, this, &background_image_loader::slot_load_image);
    thread_.requestInterruption();
    thread_.quit();
    // On its own thread the wait could not end, so the caller is told that the thread still runs.
    if (QThread::currentThread() == &thread_)
        return false;
    if (ms < 0)
        return thread_.wait();
    if (ms > 0)
        return thread_.wait(static_cast<unsigned long>(ms));
    return !thread_.isRunning();
}

background_image_loader_frontend::background_image_loader_frontend(background_image_loader::mode m, int count)
    : loader(std::make_unique<background_image_loader>(m, count, nullptr))
{
    // The setter holds a plain pointer to the loader, so it must not be used once the loader is
    // gone; the destructor clears it.
    buffer_count.setter = [l = loader.get()](int v) { l->buffer_count = v; };
}

background_image_loader_frontend::~background_image_loader_frontend()
{
    // A thread that does not stop in time keeps its loader to the end of the process.
    if (loader && !loader->shutdown(2000))
        (void)loader.release();
    buffer_count.setter = nullptr;
}

void background_image_loader_frontend::queue_image_load(QString const& filepath, int max_width, int max_height)
{
    loader->queue_image_load(filepath, max_width, max_height);
}

void background_image_loader_frontend::queue_images_load(std::vector<QString> const& filepaths, int max_width,
    int max_height)
{
    loader->queue_images_load(filepaths, max_width, max_height);
}

void background_image_loader_frontend::set_preview_picture(std::function<QImage(QImage const& preview)> make)
{
    // The worker threads read this without a lock, so it has to be set before the first request is
    // queued.
    loader->preview_picture = std::move(make);
}

void background_image_loader_frontend::set_preview_decode_bytes(qint64 bytes)
{
    loader->preview_decode_bytes = bytes;
}

void background_image_loader_frontend::set_buffer_bytes(qint64 bytes)
{
    // Nothing is evicted here: a smaller budget takes effect at the next store.
    loader->buffer_bytes = bytes;
}

qint64 background_image_loader_frontend::buffered_bytes()
{
    return loader->buffered_bytes();
}

void background_image_loader_frontend::cancel_pending()
{
    if (loader)
        loader->cancel_pending();
}

background_image_loader_freeimage::background_image_loader_freeimage(int count, QObject* /*parent*/)
    : background_image_loader_frontend(background_image_loader::freeimage, count)
{
    // The loader emits on its own thread, and with this object as context the function runs on the
    // frontend's thread.
    connect(loader.get(), &background_image_loader::signal_image_loaded_freeimage, this,
        [this](image const& img, QString const& filepath, QSize original_size, qint64 generation,
            QImage const& picture) {
            // A cancel may have come after the loader sent the result and before it arrived here,
            // so the generation is tested once more.
            if (!is_current(generation))
                return;
            // One result goes out as three signals, each with more detail than the one before; a
            // receiver connected to several of them gets the same image several times.
            emit signal_image_loaded(img, filepath);
            emit signal_image_loaded_with_size(img, filepath, original_size);
            emit signal_preview_loaded(img, filepath, original_size, picture);
        });
    connect(loader.get(), &background_image_loader::signal_image_load_failed, this,
        [this](QString const& filepath, qint64 generation) {
            if (is_current(generation))
                emit signal_image_load_failed(filepath);
        });
}

background_image_loader_freeimage::image background_image_loader_freeimage::load_buffered_image(
    QString const& filepath, file_state& state)
{
    return loader->load_buffered_freeimage(filepath, state);
}

void background_image_loader_freeimage::store_buffered_image(image const& img, QString const& filepath,
    file_state const& state)
{
    // Index 0 is the FreeImage type in image_variant, the same one that process_freeimage() stores
    // and load_buffered_freeimage() looks for.
    store_as<0>(img, filepath, state);
}

void background_image_loader_freeimage::store_buffered_image(image&& img, QString const& filepath,
    file_state const& state)
{
    store_as<0>(std::move(img), filepath, state);
}

void background_image_loader_freeimage::store_for_next_load(image&& img, QString const& filepath,
    file_state const& state)
{
    loader->store_for_next_load(background_image_loader::image_variant(std::in_place_index<0>, std::move(img)),
        filepath, state);
}

background_image_loader_crossbreed::background_image_loader_crossbreed(int count, QObject* /*parent*/)
    : background_image_loader_frontend(background_image_loader::crossbreed, count)
{
    // No failure signal is connected in this mode; an image that could not be loaded arrives here
    // as a null one.
    connect(loader.get(), &background_image_loader::signal_image_loaded_crossbreed, this,
        [this](image const& img, QString const& filepath, QSize original_size, qint64 generation) {
            if (!is_current(generation))
                return;
            emit signal_image_loaded(img, filepath);
            emit signal_image_loaded_with_size(img, filepath, original_size);
        });
}

background_image_loader_crossbreed::image background_image_loader_crossbreed::load_buffered_image(
    QString const& filepath, file_state& state)
{
    return loader->load_buffered_crossbreed(filepath, state);
}

void background_image_loader_crossbreed::store_buffered_image(image const& img, QString const& filepath,
    file_state const& state)
{
    // Index 1 is the crossbreed type in image_variant and has to match what process_crossbreed()
    // stores.
    store_as<1>(img, filepath, state);
}

void background_image_loader_crossbreed::store_buffered_image(image&& img, QString const& filepath,
    file_state const& state)
{
    store_as<1>(std::move(img), filepath, state);
}

} // namespace tl
