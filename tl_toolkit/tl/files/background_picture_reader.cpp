#include "tl/files/background_picture_reader.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

#include <new>

namespace tl {

namespace {

// Two decodes at a time: each may take up to a picture of image_pixels_max.
QThreadPool& picture_pool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

} // namespace

// What the reader and its queued decodes share; a decode outlives neither
// the reader (its destructor waits) nor this block (each decode holds it).
struct background_picture_reader::shared
{
    QMutex mutex;
    QWaitCondition idle;
    background_picture_reader* owner = nullptr; // null once the reader is going
    quint64 generation = 0;                     // written on the reader's thread only
    int running = 0;
};

background_picture_reader::background_picture_reader(QObject* parent)
    : QObject(parent)
    , shared_(std::make_shared<shared>())
{
    shared_->owner = this;
}

background_picture_reader::~background_picture_reader()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->owner = nullptr;
    while (shared_->running > 0)
        shared_->idle.wait(&shared_->mutex);
}

quint64 background_picture_reader::read_async(std::function<QImage()> decode)
{
    const quint64 id = ++next_id_;
    const quint64 generation = shared_->generation;
    pending_.insert(id);
    picture_pool().start([s = shared_, id, generation, decode = std::move(decode)] {
        {
            QMutexLocker lock(&s->mutex);
            if (!s->owner || s->generation != generation)
                return;
            ++s->running;
        }
        QImage picture;
        try {
            picture = decode();
        } catch (std::bad_alloc const&) {
            picture = QImage();
        }
        QMutexLocker lock(&s->mutex);
        --s->running;
        if (background_picture_reader* owner = s->owner; owner && s->generation == generation) {
            // Posted to the reader's thread; a reader destroyed first takes
            // the posted call with it.
            QMetaObject::invokeMethod(
                owner, [owner, id, generation, picture] { owner->deliver(id, generation, picture); },
                Qt::QueuedConnection);
        }
        s->idle.wakeAll();
    });
    return id;
}

void background_picture_reader::cancel()
{
    {
        QMutexLocker lock(&shared_->mutex);
        ++shared_->generation;
    }
    pending_.clear();
}

void background_picture_reader::deliver(quint64 id, quint64 generation, QImage const& picture)
{
    if (generation != shared_->generation || !pending_.remove(id))
        return;
    emit read(id, picture);
}

} // namespace tl
