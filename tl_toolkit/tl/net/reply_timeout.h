#pragma once

#include <QBasicTimer>
#include <QDateTime>
#include <QObject>

class QNetworkReply;

namespace tl {

// Guards one QNetworkReply: aborts (mode 0) or closes (mode 1) it when the
// time-out strikes. A download that keeps above the minimum rate gets a fresh
// time-out, at most once per half time-out.
class reply_timeout : public QObject
{
    Q_OBJECT
public:
    reply_timeout(QNetworkReply* reply, int timeout_ms, int mode = 0, int minimum_rate_kib = 10);
    ~reply_timeout() override;

public slots:
    void downloadProgress(qulonglong bytes_received, qulonglong);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    int mode_;
    int timeout_;
    int minimum_rate_;
    QDateTime start_time_;
    QDateTime last_restart_;
};

} // namespace tl
