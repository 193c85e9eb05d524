/*
 * Sends Qt's log messages to the hook and to an output stream, and shows a box for fatal ones.
 * Each message is filtered, formatted and given a level prefix, then handed to the hook and
 * written under a mutex. The verbose flag and the hook are shared by the whole process.
 */
#include "tl/app/qt_message_handler.h"

#include "tl/app/message_box.h"
#include "tl/core/debug_output.h"

#include <QCoreApplication>
#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <iostream>
#include <memory>

namespace tl {

namespace {

// Atomic because messages may come from several threads while install_qt_message_handler changes
// it.
std::atomic<bool> verbose_flag{false};

// Destroyed at exit; a message logged after that writes without the lock.
struct output_lock
{
    QMutex mutex;
    static output_lock* instance;
    output_lock() { instance = this; }
    ~output_lock() { instance = nullptr; }
};
output_lock* output_lock::instance = nullptr;

QMutex* output_mutex()
{
    static output_lock lock;
    // The static pointer can still be tested after lock is destroyed at exit, when its mutex must
    // not be touched.
    return output_lock::instance ? &lock.mutex : nullptr;
}

void show_fatal_box(QString const& message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("QObject", "Fatal error"),
                    QCoreApplication::translate("QObject", "%1 encountered a fatal error and must be terminated:\n%2")
                        .arg(QGuiApplication::applicationDisplayName(), message),
                    QMessageBox::Ok);
    // A test can answer the box; otherwise the user has to.
    if (!message_box::answer(box))
        box.exec();
}

} // namespace

log_hook& log_message_hook()
{
    static log_hook hook;
    return hook;
}

const char* log_level_prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug: ";
    case QtInfoMsg: return "Info: ";
    case QtWarningMsg: return "Warning: ";
    case QtCriticalMsg: return "Critical: ";
    case QtFatalMsg: return "Fatal: ";
    }
    // Reached for values outside the enumeration; the handler drops a message whose prefix is
    // empty.
    return "";
}

void qt_message_handler(QtMsgType type, QMessageLogContext const& context, QString const& message)
{
    // The comparison is exact and comes first, so this one text reaches neither the hook nor a
    // stream.
    if (message == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile"))
        return;

    QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    // Qt leaves file and function null when a build records no context, so both are tested. The
    // suffix looks like " (main.cpp:12, int main())".
    if ((type == QtFatalMsg || verbose_flag) && context.file && context.function) {
        line += " (";
        line += context.file;
        line += ':';
        line += QByteArray::number(context.line);
        line += ", ";
        line += context.function;
        line += ')';
    }

    const char* prefix = log_level_prefix(type);
    if (!*prefix)
        return;

    // The hook gets the bare message, not the formatted line, and runs before the output mutex is
    // taken, so a slow hook does not hold up other threads' writes.
    if (auto const& hook = log_message_hook())
        hook(QString::fromUtf8(prefix) + message + QLatin1Char('\n'));

    std::ostream& stream = (type == QtCriticalMsg || type == QtFatalMsg) ? std::cerr
                           : type == QtWarningMsg                        ? std::cout
                                                                         : debug_out();
    {
        // Held for the whole line so that output from different threads does not mix.
        QMutex* mutex = output_mutex();
        if (mutex)
            mutex->lock();
        stream << prefix << line.constData() << '\n';
        stream.flush();
        stream.flush();
        if (mutex)
            mutex->unlock();
    }

    if (type == QtFatalMsg) {
        // Widgets may be used only in the application's thread, so elsewhere a fatal message is
        // just written. Qt aborts the program after the handler returns, so the box has to block
        // here.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app && QThread::currentThread() == app->thread())
            show_fatal_box(message);
    }
}

void install_qt_message_handler(bool install, bool verbose)
{
    verbose_flag = verbose;
    // A null handler restores Qt's default one.
    qInstallMessageHandler(install ? &qt_message_handler : nullptr);
}

void install_qsettings_global_redirect() {}

} // namespace tl
