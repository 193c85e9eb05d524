/*
 * Feeds queued commands to one long-lived ExifTool process and returns each reply to the response
 * that asked for it. execute_task sends the head of the queue followed by a numbered execute line,
 * read_output gathers standard output until the matching ready line, and finish_head delivers the
 * result before the next command is sent. A command that hangs or is abandoned gets its process
 * killed; process_finished then fails it, and the next execute_task starts a new process. busy_,
 * expected_marker_, output_ and overflowed_ describe the one command in flight and have no lock,
 * so they must stay on the worker's thread; responses are reached under their delivery's mutex.
 */
#include "tl/files/exiftool_worker.h"

#include "tl/files/png_text_inflation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(exiftool_log, "exiftool")

namespace tl {

namespace {
// The argument stream takes one argument per line, so the option and its value need separate
// lines.
const char* const close_command = "-stay_open\n0\n";
const int restart_retry_ms = 250;

// ExifTool in stay-open mode keeps polling its argument stream after the end
// of input, so a program that ends without the close command (a crash, a
// test process) would leave it running for ever. The kernel ends it when the
// thread that started it is gone.
class exiftool_process : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    // Runs in the child between fork and exec, where other threads' locks may be held for ever:
    // keep to plain system calls, with no allocation or logging.
    void setupChildProcess() override
    {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        // ExifTool holds whatever a file unpacks to (a compressed text, a
        // profile) whole in memory: past this limit Perl ends with "Out of
        // memory!", that command fails and the next one starts a fresh process.
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) == 0) {
            const rlim_t bound = rlim_t(exiftool_worker::memory_limit_bytes);
            // Taking the minimum keeps a stricter inherited limit, which also matters because an
            // unprivileged process cannot raise its hard limit. The limits survive exec and so
            // apply to Perl.
            limit.rlim_cur = std::min(limit.rlim_cur, bound);
            limit.rlim_max = std::min(limit.rlim_max, bound);
            ::setrlimit(RLIMIT_AS, &limit);
        }
    }
};

// A file whose compressed text would inflate past what one reply may hold
// would come back failed anyway, after ExifTool unpacked all of it; such a
// file is not handed to ExifTool. Only regular files are opened here: a named
// pipe would block until someone writes to it.
bool text_fits_reply(const QString& path)
{
    // Anything that is not a regular file, a missing one included, counts as fitting and is left
    // for ExifTool to report on. The same goes for a file that cannot be opened below.
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || png_text_inflates_within(file, exiftool_worker::max_reply_bytes());
}
}

// Sets the process up without starting it; start() does that, or execute_task when its first write
// finds nothing running. The process and the timer are children of the worker, so they follow it
// to another thread.
exiftool_worker::exiftool_worker()
    : process_(new exiftool_process(this))
    , open_mode_(QIODevice::ReadWrite)
    , deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    // finish_head stops this timer, so when it fires serial_ still names the command in flight.
    connect(deadline_, &QTimer::timeout, this, [this] { drop_abandoned(serial_, true); });
    process_->setReadChannel(QProcess::StandardOutput);
    connect(process_, &QProcess::readyReadStandardOutput, this, &exiftool_worker::read_output);
    process_->setProgram(QStringLiteral("perl"));
    // "-stay_open 1 -@ -" makes ExifTool read arguments from standard input and wait for more.
    // What follows "-common_args" is applied to each command, so the queued data need not repeat
    // it.
    process_->setArguments({script_path(), "-stay_open", "1", "-@", "-", "-common_args", "-charset",
        "filename=utf8", "-args", "-sort", "-fast", "-userParam",
        QStringLiteral("processOwner=%1").arg(QCoreApplication::applicationName())});
    // Error output goes to the log alone; a response receives just what came on standard output.
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
        qCDebug(exiftool_log, "cerr: '%s'", process_->readAllStandardError().trimmed().constData());
    });
    connect(process_, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        if (verbose_)
            qCDebug(exiftool_log, "Process changed state to %d.", int(state));
    });
    connect(process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        &exiftool_worker::process_finished);
}

exiftool_worker::~exiftool_worker()
{
    // Has to happen here, while queue_ and the process still exist: it also fails the tasks still
    // queued, so their callers hear an outcome.
    shutdown();
}

QString exiftool_worker::script_path()
{
    // The result is passed to perl as its script argument. The fallback path is not checked for
    // existence.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/exiftool") : found;
}

namespace {
// Atomic because the static accessors may be called from threads other than the worker's.
std::atomic<int> reply_limit{16 * 1024 * 1024};
}

int exiftool_worker::max_reply_bytes()
{
    return reply_limit.load();
}

void exiftool_worker::set_max_reply_bytes(int bytes)
{
    reply_limit.store(bytes);
}

// The leading newline ends the last argument line even if the data did not. The number 42 gives
// "-execute42", which ExifTool answers with "{ready42}", the line gen_marker builds.
QByteArray exiftool_worker::gen_execute(quint64 id)
{
    return QStringLiteral("\n-execute%1\n").arg(id).toUtf8();
}

QByteArray exiftool_worker::gen_marker(quint64 id)
{
    return QStringLiteral("{ready%1}\n").arg(id).toUtf8();
}

// Expects no process to be running. Blocks for up to 2 seconds and leaves the queue alone.
bool exiftool_worker::start()
{
    output_.clear();
    overflowed_ = false;
    process_->start(open_mode_);
    if (!process_->waitForStarted(2000)) {
        qCWarning(exiftool_log, "%s: Could not start exiftool: %s (%d).", Q_FUNC_INFO,
            qUtf8Printable(process_->errorString()), int(process_->error()));
        return false;
    }
    return true;
}

exiftool_worker::WriteResult exiftool_worker::write(const QString& text)
{
    if (process_->state() != QProcess::Running) {
        qCWarning(exiftool_log, "%s: Not writing: Process is not running.", Q_FUNC_INFO);
        return write_not_running;
    }
    const QByteArray bytes = text.toUtf8();
    if (verbose_)
        qCDebug(exiftool_log, "%s: Writing '%s' to process.", Q_FUNC_INFO, bytes.constData());
    qint64 written = 0;
    int attempts = 0;
    // A failed call counts as an attempt, so an error that persists ends the loop after 11 tries.
    // write_ok means QProcess has accepted all bytes into its buffer, not that ExifTool has read
    // them.
    while (attempts < 11 && written < bytes.size()) {
        ++attempts;
        const qint64 n = process_->write(bytes.constData() + written, bytes.size() - written);
        if (n < 0) {
            qCWarning(exiftool_log, "%s: Failed to write to process: %s (%d).", Q_FUNC_INFO,
                qUtf8Printable(process_->errorString()), int(process_->error()));
            continue;
        }
        written += n;
    }
    if (written < bytes.size()) {
        qCCritical(exiftool_log, "%s: Couldn't write all data. Wrote %d/%d bytes after %d attempts.", Q_FUNC_INFO,
            int(written), int(bytes.size()), attempts);
        return write_incomplete;
    }
    return write_ok;
}

// The task keeps a weak reference, so queueing does not keep the delivery alive. If a command is
// already running, execute_task returns at once and the task waits its turn.
void exiftool_worker::add_task(std::shared_ptr<exif_delivery> response, QString operation, QByteArray data,
    std::shared_ptr<exif_value_files> files, QString measured_file)
{
    task t;
    t.operation = operation;
    t.response = response;
    t.data = data;
    t.files = std::move(files);
    t.measured_file = std::move(measured_file);
    t.address = response ? response->response : nullptr;
    if (exif_response::enable_trace)
        qDebug("Adding task for exif_response %p", t.address);
    queue_.push_back(std::move(t));
    execute_task();
}

// Loops until one command has been sent or the queue is empty; tasks that cannot run are removed
// on the way. The head stays in the queue while it runs, and finish_head takes it out.
void exiftool_worker::execute_task()
{
    while (!busy_ && !queue_.empty()) {
        task& head = queue_.front();
        bool alive = false;
        // Signals connected for this command carry its number. If command 7 is done and 8 is in
        // flight, a late signal with 7 no longer equals serial_ and cannot kill 8.
        const quint64 serial = ++serial_;
        if (auto link = head.response.lock()) {
            QMutexLocker lock(&link->mutex);
            alive = link->response != nullptr && !link->response->is_failed();
            if (alive) {
                // The response cannot go away while the lock is held.
                auto check = [this, serial] { drop_abandoned(serial, false); };
                // Queued, so the check runs later on the worker's thread, outside the lock held
                // here; drop_abandoned takes the same mutex.
                connect(link->response, &exif_response::finished, this, check, Qt::QueuedConnection);
                connect(link->response, &QObject::destroyed, this, check, Qt::QueuedConnection);
            }
        }
        if (!alive) {
            qCCritical(exiftool_log, "%s: Current %s task response object was unset! (expected %p)", Q_FUNC_INFO,
                qUtf8Printable(head.operation), head.address);
            queue_.pop_front();
            continue;
        }
        // Tested outside the lock above, since finish_head locks that mutex again, and before
        // busy_ is set, so the loop can go straight on to the next task.
        if (!head.measured_file.isEmpty() && !text_fits_reply(head.measured_file)) {
            qCWarning(exiftool_log, "%s: Not running %s on '%s': its compressed text inflates past %d bytes.",
                Q_FUNC_INFO, qUtf8Printable(head.operation), qUtf8Printable(head.measured_file), max_reply_bytes());
            finish_head(nullptr);
            continue;
        }

        busy_ = true;
        deadline_->start(command_timeout_ms);
        const quint64 number = QRandomGenerator::system()->generate64() % Q_UINT64_C(1000000000000000000);
        // Must be set before the write, because read_output recognises no end of reply while the
        // marker is empty.
        expected_marker_ = gen_marker(number);
        // Drops stray output from before this command, which would otherwise become the start of
        // its reply.
        output_.clear();
        overflowed_ = false;
        if (exif_response::enable_trace)
            qDebug("worker sending data for response %p (thread=%p)", head.address,
                static_cast<void*>(QThread::currentThread()));
        // The data must be valid UTF-8: it becomes a QString here and bytes again in write, and
        // invalid sequences would turn into replacement characters.
        const WriteResult result = write(QString::fromUtf8(head.data + gen_execute(number)));
        if (exif_response::enable_trace)
            qDebug("worker sent data for response %p (thread=%p)", head.address,
                static_cast<void*>(QThread::currentThread()));
        if (result == write_ok)
            return;
        qCCritical(exiftool_log, "%s: Failed to write data to exiftool process. result=%d.", Q_FUNC_INFO, int(result));
        if (result != write_not_running)
            return; // partly written: the marker may still come
        // Nothing was sent, so the head is put back to waiting. This comes before send_restart,
        // which may see the old process end: with busy_ still set, process_finished would fail a
        // task that is about to be retried.
        busy_ = false;
        deadline_->stop();
        expected_marker_.clear();
        if (!send_restart()) {
            // No ExifTool to run it: fail now rather than retry until the caller's time-out.
            finish_head(nullptr);
        }
        // After a successful restart the same head is sent again under a new number; after a
        // failed one this moves on to the next task.
        QTimer::singleShot(restart_retry_ms, this, &exiftool_worker::execute_task);
        return;
    }
}

// Takes the head off the queue and reports its outcome; a null reply means failure. It resets the
// in-flight state but does not send the next command, which is left to the callers.
void exiftool_worker::finish_head(const QByteArray* reply)
{
    if (queue_.empty())
        return;
    task head = std::move(queue_.front());
    queue_.pop_front();
    busy_ = false;
    deadline_->stop();
    expected_marker_.clear();
    // Gone before the caller hears the outcome.
    head.files.reset();
    // Declared before the locker so that it is released after it; otherwise the mutex could be
    // destroyed while still locked. The locker accepts a null mutex when the delivery is gone.
    auto link = head.response.lock();
    QMutexLocker lock(link ? &link->mutex : nullptr);
    if (!link || !link->response) {
        qCCritical(exiftool_log, "%s: Current task response object was unset! (expected %p)", Q_FUNC_INFO,
            head.address);
        return;
    }
    if (exif_response::enable_trace)
        qDebug("Received data for exif_response %p", head.address);
    if (reply) {
        link->response->set_data(*reply);
        link->response->mark_ready();
    } else {
        link->response->mark_error(exif_error::aborted);
    }
}

void exiftool_worker::drop_abandoned(quint64 serial, bool overdue)
{
    // Ignores a check that comes after its command has ended, or when the process is already gone
    // and process_finished deals with the command.
    if (!busy_ || serial != serial_ || queue_.empty() || process_->state() == QProcess::NotRunning)
        return;
    if (!overdue) {
        bool waited_for = false;
        // A vanished delivery, a cleared response and a failed one all mean that nobody waits.
        if (auto link = queue_.front().response.lock()) {
            QMutexLocker lock(&link->mutex);
            waited_for = link->response && !link->response->is_failed();
        }
        if (waited_for)
            return;
    }
    // ExifTool cannot be interrupted within a command; process_finished fails
    // it and the next command starts a fresh process.
    qCWarning(exiftool_log, "%s: Stopping exiftool: the %s command in flight was %s.", Q_FUNC_INFO,
        qUtf8Printable(queue_.front().operation), overdue ? "overdue" : "abandoned");
    // Returns without waiting; the task stays at the head until process_finished fails it and
    // schedules the next.
    process_->kill();
}

// The end test looks at the accumulated output, not the chunk, so a marker split over two reads is
// still found. Sending one command at a time is what lets the marker be the last thing in the
// output.
void exiftool_worker::read_output()
{
    char chunk[2048];
    while (process_->bytesAvailable() > 0) {
        const qint64 n = process_->read(chunk, sizeof(chunk));
        if (n < 0) {
            qCWarning(exiftool_log, "%s: Reading process output failed: %s (%d).", Q_FUNC_INFO,
                qUtf8Printable(process_->errorString()), int(process_->error()));
            return;
        }
        output_.append(chunk, int(n));
        // The marker counts only as a whole line that ends the output so far.
        const int m = expected_marker_.size();
        // The marker's own bytes count too: with a limit of 1000 and a 10-byte marker, a reply of
        // 991 bytes is already too long.
        if (output_.size() > max_reply_bytes()) {
            // A reply this large is dropped, not held: only what the marker
            // test needs stays, and the command fails when the marker comes.
            if (!overflowed_)
                qCWarning(exiftool_log, "%s: Reply longer than %d bytes; dropping it.", Q_FUNC_INFO,
                    max_reply_bytes());
            overflowed_ = true;
            // Keeps the marker's length plus the one byte before it, which the whole-line test
            // below needs. For "{ready42}" and its newline that is 11 bytes.
            output_ = output_.right(m + 1);
        }
        // The test for zero is needed because any output ends with an empty marker; with no
        // command in flight nothing may be completed.
        if (m == 0 || !output_.endsWith(expected_marker_))
            continue;
        // Output that is just the marker is a valid empty reply. Otherwise a newline must precede
        // it, so "Title=x{ready42}" does not end the reply.
        if (output_.size() > m && output_.at(output_.size() - m - 1) != '\n')
            continue;
        if (queue_.empty()) {
            qCCritical(exiftool_log, "%s: Got expected output marker but the command queue is empty?", Q_FUNC_INFO);
            return;
        }
        const QByteArray reply = output_.left(output_.size() - m);
        output_.clear();
        const bool overflowed = std::exchange(overflowed_, false);
        // Must precede execute_task, which sends nothing while busy_ is set.
        finish_head(overflowed ? nullptr : &reply);
        execute_task();
    }
}

void exiftool_worker::process_finished(int code, QProcess::ExitStatus status)
{
    // A reply whose marker came with the exit still belongs to its command.
    read_output();
    if (verbose_) {
        qCDebug(exiftool_log, "Process finshed with code %d (%d).", code, int(status));
        qCDebug(exiftool_log) << process_->readAllStandardError().trimmed();
    }
    // An exit while idle fails nothing; the next command finds the process gone and restarts it.
    if (!busy_)
        return;
    // Died in the middle of a command: it fails now, the next one gets a fresh process.
    qCWarning(exiftool_log, "%s: exiftool exited while running a command (code %d, status %d).", Q_FUNC_INFO, code,
        int(status));
    output_.clear();
    overflowed_ = false;
    finish_head(nullptr);
    // Deferred to the event loop so the restart does not happen inside the process's own finished
    // signal. During shutdown it is left out, as it would start the process again.
    if (!stopping_)
        QTimer::singleShot(0, this, &exiftool_worker::execute_task);
}

// Blocks until the old process is gone, each round allowing 500 ms for the close command and 500
// ms after a kill, then up to 5 seconds for the new one. The queue is untouched.
bool exiftool_worker::send_restart()
{
    while (process_->state() != QProcess::NotRunning) {
        write(QString::fromLatin1(close_command));
        if (!process_->waitForFinished(500)) {
            process_->kill();
            process_->waitForFinished(500);
        }
    }
    output_.clear();
    overflowed_ = false;
    process_->start(open_mode_);
    qCDebug(exiftool_log, "%s: Waiting for exiftool to start.", Q_FUNC_INFO);
    if (!process_->waitForStarted(5000))
        qCWarning(exiftool_log, "%s: Could not start exiftool: %s (%d).", Q_FUNC_INFO,
            qUtf8Printable(process_->errorString()), int(process_->error()));
    return process_->state() == QProcess::Running;
}

bool exiftool_worker::shutdown()
{
    stopping_ = true;
    const bool busy = busy_;
    // Both cases allow about 5 seconds: 5 rounds of 1000 ms give a running command time to end, 25
    // rounds of 200 ms notice an idle exit sooner.
    const bool stopped = stop_process(busy ? 5 : 25, busy ? 1000 : 200);
    // Whatever is still queued can no longer run.
    while (!queue_.empty())
        finish_head(nullptr);
    // Cleared again so that the worker can be started and used after a shutdown.
    stopping_ = false;
    return stopped;
}

// Escalates: each round writes the close command and waits, then sends a termination signal, or a
// kill in the last round. With 5 rounds of 1000 ms, rounds 1 to 4 terminate and round 5 kills and
// waits once more, about 6 seconds at worst.
bool exiftool_worker::stop_process(int iterations, int wait_ms)
{
    int i = 0;
    while (i < iterations && process_->state() != QProcess::NotRunning) {
        ++i;
        if (write(QString::fromLatin1(close_command)) != write_ok)
            qCDebug(exiftool_log, "%s: Failed to write close command.", Q_FUNC_INFO);
        if (process_->waitForFinished(wait_ms)) {
            qCDebug(exiftool_log, "%s: Process finished on iteration %d", Q_FUNC_INFO, i);
            break;
        }
        if (i < iterations) {
            qCDebug(exiftool_log, "%s: Sending termination signal to process.", Q_FUNC_INFO);
            process_->terminate();
        } else {
            qCDebug(exiftool_log, "%s: Sending kill signal to process.", Q_FUNC_INFO);
            process_->kill();
            process_->waitForFinished(wait_ms);
        }
    }
    qCDebug(exiftool_log, "%s: Did %d iterations, state: %d", Q_FUNC_INFO, i, int(process_->state()));
    return process_->state() == QProcess::NotRunning;
}

} // namespace tl
