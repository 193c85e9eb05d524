#pragma once

// Records the warnings and worse that Qt's logging sees while it lives (from
// any thread), passing each on to the handler installed before it.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

namespace vireo_test {

class message_recorder
{
public:
    message_recorder()
    {
        QMutexLocker lock(&state().mutex);
        state().messages.clear();
        state().previous = qInstallMessageHandler(&record);
    }
    ~message_recorder()
    {
        QMutexLocker lock(&state().mutex);
        qInstallMessageHandler(state().previous);
        state().previous = nullptr;
    }
    message_recorder(message_recorder const&) = delete;
    message_recorder& operator=(message_recorder const&) = delete;

    // "category: message" for each warning, critical and fatal message so far.
    QStringList messages() const
    {
        QMutexLocker lock(&state().mutex);
        return state().messages;
    }

private:
    struct shared
    {
        QMutex mutex;
        QStringList messages;
        QtMessageHandler previous = nullptr;
    };
    static shared& state()
    {
        static shared s;
        return s;
    }
    static void record(QtMsgType type, QMessageLogContext const& context, QString const& message)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&state().mutex);
            if (type != QtDebugMsg && type != QtInfoMsg)
                state().messages << QString::fromLatin1(context.category ? context.category : "default") +
                                        QStringLiteral(": ") + message;
            previous = state().previous;
        }
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }
};

} // namespace vireo_test
