#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QTimer;

namespace tl {

enum class exif_error : int
{
    none = 0,
    timeout = 1,
    aborted = 2,
};

class exif_response;

// The worker's link to a response. The response clears it under the lock when
// it is destroyed, so a reply is never stored into a dead object.
struct exif_delivery
{
    QMutex mutex;
    exif_response* response = nullptr;
};

// The outcome of one ExifTool command. Made and owned by the thread that issues
// the command; completed from the worker thread.
class exif_response : public QObject
{
    Q_OBJECT
public:
    explicit exif_response(QObject* parent = nullptr);
    ~exif_response() override;

    static bool enable_trace;

    int id() const { return id_; }
    QString path() const { return path_; }
    void set_path(const QString& path) { path_ = path; }
    qint64 start_time() const { return start_time_; }
    const std::shared_ptr<exif_delivery>& delivery() const { return delivery_; }

    // Called by the worker, reply first.
    void set_data(const QByteArray& data);
    void mark_ready();
    void mark_error(tl::exif_error e);

    bool is_ready() const { return state_.load() == state_ready; }
    bool is_failed() const { return state_.load() == state_failed; }
    tl::exif_error get_error() const { return static_cast<tl::exif_error>(error_.load()); }
    QString error_string() const { return error_string(get_error()); }
    static QString error_string(tl::exif_error e);
    QByteArray get_data() const;

    // Arms the time-out once.
    void await_async(int ms);
    // Keeps this thread's events (user input excluded) flowing until the
    // response is ready or has failed; true when ready.
    bool await(int ms);
    // Fails the response; none means aborted.
    void abort(tl::exif_error e = tl::exif_error::none);

public slots:
    void timeout();

signals:
    void ready(tl::exif_response* request);
    void error(tl::exif_error e);
    void finished();

private:
    enum : int { state_pending = 0, state_ready = 1, state_failed = 2 };
    void stop_timer();

    const int id_;
    QString path_;
    const qint64 start_time_;
    std::atomic<int> state_{state_pending};
    std::atomic<int> error_{0};
    mutable QMutex data_mutex_;
    QByteArray data_;
    std::atomic<QTimer*> timer_{nullptr};
    std::shared_ptr<exif_delivery> delivery_;
};

} // namespace tl

Q_DECLARE_METATYPE(tl::exif_error)
