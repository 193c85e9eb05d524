/*
 * Holds the outcome of one command and lets the issuing thread wait for it. A response starts
 * pending; the worker stores the reply and then marks it ready, or a time-out, abort or worker
 * error marks it failed. State, error code and timer pointer are atomics and the reply has its own
 * mutex, because two threads touch them. Waiting runs a local event loop that the finished signal
 * ends.
 */
#include "tl/files/exif_response.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tl {

namespace {
std::atomic<int> next_response_id{0};
}

bool exif_response::enable_trace = false;

exif_response::exif_response(QObject* parent)
    : QObject(parent)
    , id_(next_response_id.fetch_add(1))
    , start_time_(QDateTime::currentMSecsSinceEpoch())
    , delivery_(std::make_shared<exif_delivery>())
{
    delivery_->response = this;
    if (enable_trace)
        qDebug("Creating exif_response %p. (thread=%p, parent=%p)", static_cast<void*>(this),
            static_cast<void*>(QThread::currentThread()), static_cast<void*>(parent));
}

exif_response::~exif_response()
{
    if (enable_trace)
        qDebug("Destroying exif_response %p. (thread=%p, parent=%p)", static_cast<void*>(this),
            static_cast<void*>(QThread::currentThread()), static_cast<void*>(parent()));
    // Blocks while the worker holds the link's lock, so the object stays whole until that delivery
    // is over.
    QMutexLocker lock(&delivery_->mutex);
    delivery_->response = nullptr;
}

QString exif_response::error_string(tl::exif_error e)
{
    switch (e) {
    case exif_error::timeout: return QStringLiteral("Timeout");
    case exif_error::aborted: return QStringLiteral("Aborted");
    default: return QStringLiteral("No error");
    }
}

void exif_response::set_data(const QByteArray& data)
{
    QMutexLocker lock(&data_mutex_);
    data_ = data;
}

QByteArray exif_response::get_data() const
{
    QMutexLocker lock(&data_mutex_);
    return data_;
}

void exif_response::stop_timer()
{
    // The timer lives in the waiting thread.
    if (QTimer* t = timer_.load())
        QMetaObject::invokeMethod(t, "stop", Qt::QueuedConnection);
}

void exif_response::mark_ready()
{
    stop_timer();
    // Only a pending response can become ready: a reply that arrives after a time-out changes no
    // state and emits nothing.
    int expected = state_pending;
    if (!state_.compare_exchange_strong(expected, state_ready))
        return;
    emit ready(this);
    emit finished();
}

void exif_response::mark_error(tl::exif_error e)
{
    stop_timer();
    int s = state_.load();
    // The first failure wins, and a failed exchange reloads s for another look. A ready response
    // can still turn failed here.
    do {
        if (s == state_failed)
            return;
    } while (!state_.compare_exchange_weak(s, state_failed));
    error_.store(static_cast<int>(e));
    emit error(e);
    emit finished();
}

void exif_response::timeout()
{
    if (!is_ready())
        mark_error(exif_error::timeout);
}

void exif_response::abort(tl::exif_error e)
{
    mark_error(e == exif_error::none ? exif_error::aborted : e);
}

void exif_response::await_async(int ms)
{
    // A second call keeps the first limit: await_async(5000) followed by await(1000) still times
    // out at 5000 ms.
    if (timer_.load())
        return;
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, &exif_response::timeout);
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
    timer_.store(t);
    t->start(ms);
}

bool exif_response::await(int ms)
{
    await_async(ms);
    if (state_.load() == state_pending) {
        // Woken by the completion itself rather than by polling; the queued
        // quit also covers a completion between the check and exec().
        QEventLoop loop;
        connect(this, &exif_response::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Checked again because processEvents may already have delivered the completion and its
        // quit, which would leave exec() waiting for nothing.
        if (state_.load() == state_pending)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (is_ready())
        return true;
    // Does nothing after a time-out, as the state is failed already and the timeout code stays.
    mark_error(exif_error::aborted);
    return false;
}

} // namespace tl
