/*
 * Cuts HTTP requests out of TCP byte streams and writes scripted answers back on the same sockets.
 * Bytes go from on_ready_read, which buffers them per connection, to a chosen response, which is
 * then held, put on a timer or passed straight to answer. All of it runs in the event loop of the
 * server's thread, so requests arrive only while that loop turns, as it does inside
 * wait_for_requests. Answering ends the connection, so a client needs a new one for its next
 * request.
 */
#include "fake_http_server.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

namespace vireo_test {

namespace {

const char* reason_phrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Per connection: bytes received so far that do not yet form a whole request.
const char* buffer_property = "fake_http_buffer";

} // namespace

QByteArray fake_http_request::header(QByteArray const& name) const
{
    for (auto const& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Tells a header sent with an empty value from an absent one; header() returns an empty array for
// both.
bool fake_http_request::has_header(QByteArray const& name) const
{
    for (auto const& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

fake_http_response fake_http_response::json(QByteArray body, int status)
{
    fake_http_response r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = std::move(body);
    return r;
}

fake_http_response fake_http_response::dropped()
{
    fake_http_response r;
    r.drop_midway = true;
    // 16 bytes, so answer announces a Content-Length of 16 but sends 8, and the client can tell
    // that the body was cut.
    r.body = "{\"cut\": \"short\"}";
    return r;
}

fake_http_server::fake_http_server(QObject* parent)
    : QObject(parent)
{
    default_response_.status = 404;
    default_response_.body = "no scripted response";
    started_ms_ = QDateTime::currentMSecsSinceEpoch();
    connect(&server_, &QTcpServer::newConnection, this, &fake_http_server::on_new_connection);
    // Port 0 lets the system pick a free port, so several servers can run side by side; port()
    // gives the choice.
    server_.listen(QHostAddress::LocalHost, 0);
}

fake_http_server::~fake_http_server() = default;

quint16 fake_http_server::port() const
{
    return server_.serverPort();
}

QString fake_http_server::url(QString const& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void fake_http_server::enqueue(fake_http_response response)
{
    queue_.enqueue(std::move(response));
}

void fake_http_server::set_handler(handler_type handler)
{
    handler_ = std::move(handler);
}

void fake_http_server::set_default_response(fake_http_response response)
{
    default_response_ = std::move(response);
}

// Counts the recorded requests since the start or the last clear_requests, not just those that
// arrive during the call.
bool fake_http_server::wait_for_requests(int count, int timeout_ms)
{
    QSignalSpy spy(this, &fake_http_server::request_received);
    QDateTime const deadline = QDateTime::currentDateTimeUtc().addMSecs(timeout_ms);
    while (requests_.size() < count) {
        // Worked out anew each round, so a stream of requests can't stretch the whole wait beyond
        // timeout_ms.
        qint64 const left = QDateTime::currentDateTimeUtc().msecsTo(deadline);
        if (left <= 0 || !spy.wait(int(left)))
            return requests_.size() >= count;
    }
    return true;
}

int fake_http_server::held_waiting() const
{
    int n = 0;
    for (held_answer const& h : held_)
        n += !h.released && h.socket && h.socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

bool fake_http_server::release_held(int index)
{
    // Entries stay in held_ after their release, so an index keeps meaning the same request
    // throughout.
    if (index < 0 || index >= held_.size() || held_[index].released)
        return false;
    held_answer& h = held_[index];
    // Set before the connection is checked: a call that finds the client gone uses up the entry
    // too.
    h.released = true;
    if (!h.socket || h.socket->state() != QAbstractSocket::ConnectedState)
        return false;
    answer(h.socket, h.response);
    return true;
}

void fake_http_server::on_new_connection()
{
    // One newConnection signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        // Deleting the socket also clears the QPointers in held_ and in the delay timers, which is
        // how they notice a lost client.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void fake_http_server::on_ready_read(QTcpSocket* socket)
{
    // A request may come in pieces, so what the last call left over goes in front of the new
    // bytes.
    QByteArray buffer = socket->property(buffer_property).toByteArray() + socket->readAll();
    for (;;) {
        int const head_end = buffer.indexOf("\r\n\r\n");
        if (head_end < 0)
            break;
        QList<QByteArray> lines = buffer.left(head_end).split('\n');
        fake_http_request request;
        QList<QByteArray> const request_line = lines.takeFirst().trimmed().split(' ');
        request.method = request_line.value(0);
        request.path = request_line.value(1);
        // Stays 0 without a Content-Length header, and the request then ends at the blank line.
        qint64 content_length = 0;
        for (QByteArray const& raw : lines) {
            int const colon = raw.indexOf(':');
            if (colon <= 0)
                continue;
            QByteArray const name = raw.left(colon).trimmed();
            QByteArray const value = raw.mid(colon + 1).trimmed();
            request.headers.append(qMakePair(name, value));
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                content_length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": with head_end 60 and a length of 20, 84 bytes must
        // be there.
        if (buffer.size() < head_end + 4 + content_length)
            break; // body not complete yet
        request.body = buffer.mid(head_end + 4, int(content_length));
        buffer.remove(0, head_end + 4 + int(content_length));
        request.received_ms = QDateTime::currentMSecsSinceEpoch() - started_ms_;

        fake_http_response response;
        if (!queue_.isEmpty())
            response = queue_.dequeue();
        else if (handler_)
            response = handler_(request);
        else
            response = default_response_;
        // Recorded after the handler ran, so a handler that looks at requests() sees just the
        // earlier ones.
        requests_.append(request);
        emit request_received(requests_.size() - 1);

        // Held wins over delay_ms: a held response ignores its delay.
        if (response.held) {
            held_.append({QPointer<QTcpSocket>(socket), response, false});
        } else if (response.delay_ms > 0) {
            // The client may hang up during the delay, and its socket is then deleted before the
            // timer fires.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delay_ms, this, [this, guarded, response] {
                if (guarded)
                    answer(guarded, response);
            });
        } else {
            answer(socket, response);
        }
    }
    socket->setProperty(buffer_property, buffer);
}

void fake_http_server::answer(QTcpSocket* socket, fake_http_response const& response)
{
    if (response.drop) {
        socket->abort();
        // Not a plain delete, because on_ready_read still stores the buffer on this socket after
        // answer returns.
        socket->deleteLater();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_phrase(response.status) + "\r\n";
    bool has_length = false;
    for (auto const& h : response.headers) {
        out += h.first + ": " + h.second + "\r\n";
        // A scripted Content-Length is kept as it is, so a test can announce a length that differs
        // from the body.
        has_length = has_length || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!has_length)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (response.drop_midway) {
        out += response.body.left(response.body.size() / 2);
        socket->write(out);
        // abort discards what is still unsent, so the half answer has to be flushed first.
        socket->flush();
        socket->abort();
        socket->deleteLater();
        return;
    }
    out += response.body;
    socket->write(out);
    // Unlike abort, this closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

} // namespace vireo_test
