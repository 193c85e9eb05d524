#pragma once

#include "fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QQueue>
#include <QStringList>

namespace vireo_test {

// The AI proxy service as the client sees it, on the fake HTTP server:
// POST requests with a JSON body holding the credentials, replies in the
// envelope "ok", "message_id", "message_text", "retry_delay".
class fake_ai_proxy : public QObject
{
    Q_OBJECT
public:
    explicit fake_ai_proxy(QObject* parent = nullptr);

    // The service root to pass to init: "http://127.0.0.1:<port>".
    QString root() const { return http.url(); }

    // The next request whose path ends with path_suffix gets this service
    // error instead of its normal answer (queued, one per request).
    void push_service_error(QString const& path_suffix, int message_id, QString const& text, int retry_delay = -1);
    // The next request whose path ends with path_suffix gets this exact answer.
    void push_response(QString const& path_suffix, fake_http_response response);

    // Requests received so far whose path ends with path_suffix, as JSON bodies.
    QList<QJsonObject> bodies(QString const& path_suffix) const;
    int count(QString const& path_suffix) const { return bodies(path_suffix).size(); }

    fake_http_server http;

    // "/token-info"
    int token_limit = 1000;
    int token_used = 10;
    QString subscription = QStringLiteral("Studio");
    QJsonObject price_information;

    // "/proxy/<model id>": the "data" member of the next successful replies.
    QStringList images;  // Base64 texts
    QStringList texts;
    int reply_token_used = 12;
    int reply_token_limit = 100;
    // While images and texts are empty, "/proxy/<model id>" answers with what
    // it makes of the request: a picture of the prompt at the requested ratio
    // and the model's nominal pixel count,
    // the sent picture tinted for an edit, a text that repeats the prompt.
    bool draw_pictures = false;
    // The next "/proxy/<model id>" answers come this many milliseconds late,
    // one entry per request, in order; then at once. For the stand-in
    // services: tests hold the answers instead.
    QQueue<int> proxy_reply_delays_ms;
    // While set, every "/proxy/<model id>" answer waits until the test
    // releases it (http.release_held, in the order the requests arrived).
    bool hold_proxy_replies = false;

    // The visualizer under "<root>/vis"; ids arrive percent-encoded in the path
    // and are looked up decoded.
    QJsonArray vis_categories;               // the "categories" member
    QStringList vis_ids;                     // the "ids" member
    QMap<QString, QByteArray> vis_thumbnails; // entry id -> image file bytes (GET, no credentials)
    QMap<QString, QByteArray> vis_full_images; // entry id -> image file bytes
    QMap<QString, QString> vis_prompts;       // entry id -> prompt

private:
    fake_http_response answer(fake_http_request const& request);
    fake_http_response drawn_answer(QString const& model_id, QJsonObject const& body) const;

    QMap<QString, QQueue<fake_http_response>> scripted_;
};

} // namespace vireo_test
