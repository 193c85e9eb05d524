/*
 * Turns rendered pictures into JPEG bytes on one worker thread and returns them through the event
 * loop of the preparer's thread. prepare wraps each job in a closure that starts at once or, while
 * held, waits in waiting_. The counters and the list have no lock, so prepare and release_held
 * belong on the preparer's thread, where the posted call also lowers pending_.
 */
#include "request_preparer.h"

#include "tl/image/image_crossbreed.h"
#include "tl/image/image_freeimage.h"

#include <QMetaObject>

#include <new>
#include <utility>

namespace vireo {

prepared_pictures prepare_request_pictures(QList<request_picture> const& pictures)
{
    using image = tl::image_unified<tl::image_freeimage>;
    prepared_pictures out;
    try {
        for (request_picture const& p : pictures) {
            if (p.image.isNull())
                return prepared_pictures{false, {}};
            image picture{tl::image_unified<tl::image_crossbreed>(p.image)};
            // The source was not null, so an empty result counts as lack of memory and takes the
            // same exit as a real bad_alloc.
            if (!picture && !p.image.isNull())
                throw std::bad_alloc();
            // A default QSize is invalid and means the picture keeps its own size.
            if (p.size.isValid() && (picture.width() != p.size.width() || picture.height() != p.size.height()))
                picture = picture.scaled_bilinear(p.size.width(), p.size.height());
            QByteArray jpeg = tl::api_proxy::api_proxy::encode_jpeg(picture, p.main);
            if (jpeg.isEmpty())
                return prepared_pictures{false, {}};
            out.pictures.append({std::move(jpeg), QSize(picture.width(), picture.height())});
        }
    } catch (std::bad_alloc const&) {
        return prepared_pictures{false, {}};
    }
    return out;
}

request_preparer::request_preparer(QObject* parent)
    : QObject(parent)
{
    // One at a time: each holds pictures of up to the largest model size.
    pool_.setMaxThreadCount(1);
}

request_preparer::~request_preparer()
{
    // Both queues are emptied before the wait, otherwise it would last until every queued job had
    // run.
    waiting_.clear();
    pool_.clear();
    // Results posted meanwhile go with this object.
    pool_.waitForDone();
}

quint64 request_preparer::prepare(QList<request_picture> pictures, delivery delivered)
{
    quint64 const id = ++next_id_;
    ++pending_;
    auto start = [this, id, pictures = std::move(pictures), delivered = std::move(delivered)] {
        pool_.start([owner = this, id, pictures, delivered] {
            prepared_pictures const result = prepare_request_pictures(pictures);
            // Posted to the preparer's thread. The preparer's destructor waits
            // for this run, and a preparer destroyed after it takes the posted
            // call with it.
            QMetaObject::invokeMethod(
                owner,
                [owner, id, result, delivered] {
                    // Lowered before the callback, so that busy() asked from inside it no longer
                    // counts this job.
                    --owner->pending_;
                    delivered(id, result);
                },
                Qt::QueuedConnection);
        });
    };
    if (held_)
        waiting_.append(std::move(start));
    else
        start();
    return id;
}

void request_preparer::release_held()
{
    // Held jobs start in the order they were queued. held_ stays as it is, so later ones still
    // wait.
    QList<std::function<void()>> const starts = std::exchange(waiting_, {});
    for (std::function<void()> const& start : starts)
        start();
}

} // namespace vireo
