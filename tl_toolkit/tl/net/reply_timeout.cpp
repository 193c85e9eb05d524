/*
 * Runs one timer beside a network reply and ends the reply when the timer fires. Download progress
 * restarts the timer while the average rate since construction is high enough, and the reply's
 * finished signal schedules the guard's own deletion.
 */
#include "tl/net/reply_timeout.h"

#include <QNetworkReply>
#include <QTimerEvent>

#include <limits>

namespace tl {

reply_timeout::reply_timeout(QNetworkReply* reply, int timeout_ms, int mode, int minimum_rate_kib)
    : QObject(reply)
    , mode_(mode)
    , timeout_(timeout_ms)
    , minimum_rate_(minimum_rate_kib)
{
    if (!reply || !reply->isRunning())
        return;
    start_time_ = QDateTime::currentDateTimeUtc();
    last_restart_ = start_time_;
    timer_.start(timeout_, Qt::PreciseTimer, this);
    connect(reply, &QNetworkReply::finished, this, &QObject::deleteLater);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { downloadProgress(qulonglong(received), qulonglong(total)); });
}

reply_timeout::~reply_timeout()
{
    timer_.stop();
}

void reply_timeout::downloadProgress(qulonglong bytes_received, qulonglong)
{
    if (bytes_received == 0)
        return;
    QDateTime const now = QDateTime::currentDateTimeUtc();
    float const seconds = float(start_time_.msecsTo(now)) / 1000.0f;
    float const rate = seconds > 0.0f ? float(bytes_received) / seconds : std::numeric_limits<float>::infinity();
    // The rate is the average since the start. With a minimum of 10 KiB/s the limit is 10240
    // bytes/s: 92160 bytes after 6 s give 15360, so a 10 s time-out restarts, as more than 5 s
    // have passed since it was started.
    if (rate > float(minimum_rate_) * 1024.0f && last_restart_.msecsTo(now) >= timeout_ / 2) {
        timer_.stop();
        timer_.start(timeout_, Qt::PreciseTimer, this);
        last_restart_ = now;
    }
}

void reply_timeout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    auto* reply = qobject_cast<QNetworkReply*>(parent());
    if (!reply || !reply->isRunning())
        return;
    if (mode_ == 1)
        reply->close();
    else if (mode_ == 0)
        reply->abort();
    // A QBasicTimer repeats until it is stopped. The object still exists here although the reply
    // may just have finished, because deleteLater waits for the event loop.
    timer_.stop();
}

} // namespace tl
