/*
 * Feeds fixed bytes to code that expects an HTTP reply, and drives the event loop until that code
 * is done. A reply holds its whole body from the start but signals it from a zero timer, so its
 * handlers run only once settle or another loop turns. The resend flag is shared by the whole
 * process and settle does not look at it, so a caller clears it before a run and reads it
 * afterwards.
 */
#include "canned_network.h"

#include "tl/net/network_request.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QTimer>

#include <cstring>

namespace vireo_fuzz {

namespace {

// Only 200 counts as success. A status outside the list goes by its range: 503 becomes
// InternalServerError, 429 becomes UnknownContentError.
QNetworkReply::NetworkError error_of(int status)
{
    switch (status) {
    case 200: return QNetworkReply::NoError;
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    default: return status >= 500 ? QNetworkReply::InternalServerError : QNetworkReply::UnknownContentError;
    }
}

class canned_reply : public QNetworkReply
{
public:
    canned_reply(QNetworkAccessManager::Operation operation, QNetworkRequest const& request, QByteArray body,
                 int status, QObject* parent)
        : QNetworkReply(parent)
        , body_(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArray("Canned"));
        setHeader(QNetworkRequest::ContentLengthHeader, body_.size());
        if (error_of(status) != NoError)
            setError(error_of(status), QStringLiteral("HTTP %1").arg(status));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // As a real reply: everything arrives after the caller has connected.
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit downloadProgress(body_.size(), body_.size());
            if (error() != NoError)
                emit errorOccurred(error());
            // Set before the last two signals, so that their handlers already see isFinished() as
            // true.
            setFinished(true);
            emit readyRead();
            emit finished();
        });
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    // The base count covers bytes put back with ungetChar, which offset_ has already passed.
    qint64 bytesAvailable() const override { return body_.size() - offset_ + QIODevice::bytesAvailable(); }

protected:
    // With a body of 10 bytes and max 8, the calls return 8, then 2, then -1; an empty body gives
    // -1 at once.
    qint64 readData(char* data, qint64 max) override
    {
        if (offset_ >= body_.size())
            return -1;
        const qint64 n = qMin(max, qint64(body_.size()) - offset_);
        std::memcpy(data, body_.constData() + offset_, std::size_t(n));
        offset_ += n;
        return n;
    }

private:
    QByteArray body_;
    qint64 offset_ = 0;
};

} // namespace

// The reply takes the body and status set at this moment, so a later answer() changes only later
// requests. The manager is its parent and deletes it at the latest with itself.
QNetworkReply* canned_network_manager::createRequest(Operation operation, QNetworkRequest const& request, QIODevice*)
{
    return new canned_reply(operation, request, body_, status_, this);
}

bool settle(std::function<bool()> const& done)
{
    // Every step of a reply is a posted event or a zero timer: a few rounds
    // without anything to do mean nothing more is coming.
    int idle = 0;
    for (int round = 0; round < 1000 && !done() && idle < 4; ++round) {
        // Called without a running exec(), processEvents does not carry out deleteLater, so those
        // deletions are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        idle = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents) ? 0 : idle + 1;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
}

bool& resend_scheduled()
{
    // The hook is set once, by the first call. That call has to come before the reply steps run,
    // or their resend goes unnoticed.
    static bool scheduled = false;
    static bool const installed = [] {
        tl::network_request::attempt_scheduled_hook() = [](tl::network_request::RequestContext*, int) {
            scheduled = true;
        };
        return true;
    }();
    (void)installed;
    return scheduled;
}

} // namespace vireo_fuzz
