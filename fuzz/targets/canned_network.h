#pragma once

// Replies without a network: a manager that answers every request at once
// with one body and HTTP status, so the services' own reply steps read the
// fuzzed bytes exactly as they read a server's.

#include <QByteArray>
#include <QNetworkAccessManager>

#include <functional>

namespace vireo_fuzz {

class canned_network_manager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // What every request gets from now on.
    void answer(QByteArray const& body, int status = 200)
    {
        body_ = body;
        status_ = status;
    }

protected:
    QNetworkReply* createRequest(Operation operation, QNetworkRequest const& request, QIODevice* outgoing) override;

private:
    QByteArray body_;
    int status_ = 200;
};

// Runs the event loop until done() holds or the loop has nothing left to
// do for a while; returns done(). Resends scheduled by the reply steps are
// not waited for (see resend_scheduled).
bool settle(std::function<bool()> const& done);

// Whether a request layer scheduled another attempt since the last reset;
// the hook that notices it is installed on first use.
bool& resend_scheduled();

} // namespace vireo_fuzz
