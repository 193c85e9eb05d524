#pragma once

#include "tl/files/exif_response.h"
#include "tl/files/exif_value_files.h"

#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(exiftool_log)

namespace tl {

// Owns the ExifTool process in stay-open mode and runs one command at a time
// from its queue. Lives on the thread "Exiftol IO Worker"; every slot runs there.
class exiftool_worker : public QObject
{
    Q_OBJECT
public:
    enum WriteResult
    {
        write_ok = 0,
        write_not_running = 1,
        write_incomplete = 2,
    };

    struct task
    {
        QString operation;
        std::weak_ptr<exif_delivery> response;
        QByteArray data;
        // Files the command reads; removed as soon as the task is done.
        std::shared_ptr<exif_value_files> files;
        // When set, the command runs only if this file's compressed text
        // inflates within max_reply_bytes (png_text_inflation.h); else it fails.
        QString measured_file;
        const void* address = nullptr; // for log lines only
    };

    exiftool_worker();
    ~exiftool_worker() override;

    WriteResult write(const QString& text);
    // The execute number is drawn at random for every command so that no file
    // content can forge the end of a reply.
    static QByteArray gen_execute(quint64 id);
    static QByteArray gen_marker(quint64 id);

    static QString script_path();

    qint64 process_id() const { return process_->processId(); }
    bool is_busy() const { return busy_; }
    // How long one command may run before the worker gives up on it.
    static const int command_timeout_ms = 60000;
    // The address space of the ExifTool process (256 MiB): what a reply of
    // max_reply_bytes needs with room to spare, far below what a small file
    // that unpacks to gigabytes would take.
    static constexpr qint64 memory_limit_bytes = qint64(256) * 1024 * 1024;
    int pending_commands() const { return int(queue_.size()); }

public slots:
    bool start();
    bool shutdown();
    void add_task(std::shared_ptr<tl::exif_delivery> response, QString operation, QByteArray data,
        std::shared_ptr<tl::exif_value_files> files = {}, QString measured_file = {});
    void execute_task();
    void read_output();
    bool send_restart();
    void verbose(bool value = true) { verbose_ = value; }
    void do_ping(bool value = true) { ping_ = value; }

    // The longest reply kept for a command (16 MiB); a longer one fails it.
    static int max_reply_bytes();
    static void set_max_reply_bytes(int bytes);

private:
    void finish_head(const QByteArray* reply);
    // Kills ExifTool when the command in flight is still serial and nobody
    // waits for it any more (or overdue): the restart frees the queue.
    void drop_abandoned(quint64 serial, bool overdue);
    void process_finished(int code, QProcess::ExitStatus status);
    bool stop_process(int iterations, int wait_ms);

    QProcess* process_;
    QIODevice::OpenMode open_mode_;
    bool verbose_ = false;
    bool ping_ = false;
    std::deque<task> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    QByteArray expected_marker_;
    QByteArray output_;
    // The reply in flight went past max_reply_bytes and is being dropped.
    bool overflowed_ = false;
    // Numbers the commands sent, so late signals of finished ones are ignored.
    quint64 serial_ = 0;
    QTimer* deadline_;
};

} // namespace tl
