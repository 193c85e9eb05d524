#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>


namespace vireo_test {

using header_list = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct fake_http_request
{
    QByteArray method;
    QByteArray path;
    header_list headers; // in the order they arrived
    QByteArray body;
    qint64 received_ms = 0; // milliseconds since the server started

    // First header of that name (case-insensitive); empty when absent.
    QByteArray header(QByteArray const& name) const;
    bool has_header(QByteArray const& name) const;
};

// What the server answers to one request.
struct fake_http_response
{
    int status = 200;
    header_list headers;
    QByteArray body;
    int delay_ms = 0;          // answer this much later
    // Kept unanswered until the test calls release_held(): the test, not the
    // clock, decides when the client sees the answer.
    bool held = false;
    // Close the connection without a byte of answer. Qt itself sends such a
    // request again (twice) before it reports an error.
    bool drop = false;
    bool drop_midway = false;  // send the head and half the body, then close

    static fake_http_response json(QByteArray body, int status = 200);
    // A connection that breaks mid-answer: the client sees RemoteHostClosedError.
    static fake_http_response dropped();
};

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port. A test scripts
// the answers: queued responses are used first, one per request, then the
// handler, then the default response. Every request is recorded.
class fake_http_server : public QObject
{
    Q_OBJECT
public:
    using handler_type = std::function<fake_http_response(fake_http_request const&)>;

    explicit fake_http_server(QObject* parent = nullptr);
    ~fake_http_server() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by path.
    QString url(QString const& path = QString()) const;

    void enqueue(fake_http_response response);
    void set_handler(handler_type handler);
    void set_default_response(fake_http_response response);

    QList<fake_http_request> const& requests() const { return requests_; }
    int request_count() const { return requests_.size(); }
    void clear_requests() { requests_.clear(); }

    // Waits (event loop running) until at least count requests were received.
    bool wait_for_requests(int count, int timeout_ms = 5000);

    // Held answers in the order their requests arrived, released ones
    // included; an answer to a request the client gave up counts as released.
    int held_count() const { return held_.size(); }
    int held_waiting() const;
    // Sends the index-th held answer (arrival order); false when it was sent
    // already, its client is gone, or there is no such answer.
    bool release_held(int index);

signals:
    void request_received(int index);

private:
    void on_new_connection();
    void on_ready_read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, fake_http_response const& response);

    QTcpServer server_;
    QQueue<fake_http_response> queue_;
    handler_type handler_;
    fake_http_response default_response_;
    QList<fake_http_request> requests_;
    qint64 started_ms_ = 0;
    struct held_answer
    {
        QPointer<QTcpSocket> socket;
        fake_http_response response;
        bool released = false;
    };
    QList<held_answer> held_;
};

} // namespace vireo_test
