#pragma once

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

// An Xvfb server of our own on a free display that it picks itself; name()
// is empty when Xvfb is not installed or did not start.
class xvfb_server
{
public:
    xvfb_server()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        QSignalSpy ready(&process_, &QProcess::readyReadStandardOutput);
        process_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "64x64x24"});
        if (!process_.waitForStarted(10000))
            return;
        QByteArray out;
        while (!out.contains('\n') && (ready.count() > 0 || ready.wait(10000)))
        {
            ready.clear();
            out += process_.readAllStandardOutput();
        }
        if (out.contains('\n'))
            name_ = ":" + out.trimmed();
    }
    ~xvfb_server()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    QByteArray name() const { return name_; }

private:
    QProcess process_;
    QByteArray name_;
};
