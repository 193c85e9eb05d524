/*
 * Plays the AI proxy: one handler receives each request and picks the answer by path. Scripted
 * answers come first, then thumbnails, then a credentials check that guards token information, the
 * visualizer catalogue and the model requests. Tests steer it through public members, which are
 * read when a request arrives, so they have to be set before it. Model requests return either the
 * given images and texts or pictures drawn from the prompt.
 */
#include "fake_ai_proxy.h"

#include "fake_pictures.h"
#include "model_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace vireo_test {

namespace {

QByteArray to_json(QJsonObject const& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The nominal pixel count of the model's resolution class; 1024 x 1024 for a
// model without one.
double nominal_pixels(QString const& model_id)
{
    for (tl::api_proxy::catalogue_entry const& entry : tl::api_proxy::model_catalogue())
        if (entry.id == model_id && entry.info.class_pixels_nominal > 0)
            return entry.info.class_pixels_nominal;
    return 1048576;
}

} // namespace

fake_ai_proxy::fake_ai_proxy(QObject* parent)
    : QObject(parent)
{
    http.set_handler([this](fake_http_request const& request) { return answer(request); });
}

// Queues a refusal as the service words it: the failure is in the body's "ok", not in the HTTP
// status. A negative retry_delay leaves the member out, while 0 is sent.
void fake_ai_proxy::push_service_error(QString const& path_suffix, int message_id, QString const& text,
                                       int retry_delay)
{
    QJsonObject o{{"ok", false}, {"message_id", message_id}, {"message_text", text}};
    if (retry_delay >= 0)
        o.insert("retry_delay", retry_delay);
    push_response(path_suffix, fake_http_response::json(to_json(o)));
}

void fake_ai_proxy::push_response(QString const& path_suffix, fake_http_response response)
{
    // Answers for one suffix queue up and serve one request each, in the order they were pushed.
    scripted_[path_suffix].enqueue(std::move(response));
}

// Returns the bodies of the requests received on paths with this ending, in the order http lists
// them. A request without a JSON object in its body still counts, as an empty object.
QList<QJsonObject> fake_ai_proxy::bodies(QString const& path_suffix) const
{
    QList<QJsonObject> out;
    for (fake_http_request const& r : http.requests())
        if (QString::fromUtf8(r.path).endsWith(path_suffix))
            out.append(QJsonDocument::fromJson(r.body).object());
    return out;
}

fake_http_response fake_ai_proxy::answer(fake_http_request const& request)
{
    QString const path = QString::fromUtf8(request.path);
    // Comes before all checks, so a scripted answer reaches even a request without credentials. A
    // suffix whose queue has run dry is passed over and the normal answer returns.
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it)
        if (path.endsWith(it.key()) && !it->isEmpty())
            return it->dequeue();

    // Thumbnails are fetched by a plain GET without a body, so they are handled before the check
    // that demands POST and credentials.
    if (request.method == "GET" && path.contains("/thumb/")) {
        // The id is the third part from the end: "/vis/a%20b/thumb/1" gives "a b". Decoding after
        // the split keeps an id with an encoded slash in one piece.
        QString const id = QUrl::fromPercentEncoding(path.section('/', -3, -3).toUtf8());
        if (!vis_thumbnails.contains(id))
            return fake_http_response::json("not found", 404);
        fake_http_response r;
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        r.body = vis_thumbnails.value(id);
        return r;
    }

    QJsonObject const body = QJsonDocument::fromJson(request.body).object();
    // Only the presence of both members counts, not their values, so tests can sign in with
    // made-up ones.
    if (request.method != "POST" || !body.contains("license_id") || !body.contains("loomhub_token"))
        return fake_http_response::json(to_json({{"ok", false}, {"message_id", 101}, {"message_text", "no credentials"}}));

    if (path.endsWith("/token-info"))
        return fake_http_response::json(to_json({{"ok", true},
                                                 {"token_limit", token_limit},
                                                 {"token_used", token_used},
                                                 {"subscription_product", subscription},
                                                 {"price_information", price_information}}));
    if (path.startsWith("/vis/")) {
        // Here the id is the part before the last: "/vis/a%20b/full" gives "a b". Paths without an
        // id put some other word here, which their branches do not use.
        QString const id = QUrl::fromPercentEncoding(path.section('/', -2, -2).toUtf8());
        QJsonObject reply{{"ok", true}};
        if (path.endsWith("/categories")) {
            reply.insert("categories", vis_categories);
        } else if (path.endsWith("/visualizer/id") || path.endsWith("/visualizer/image")) {
            reply.insert("ids", QJsonArray::fromStringList(vis_ids));
        } else if (path.endsWith("/full") && vis_full_images.contains(id)) {
            reply.insert("image_b64", QString::fromLatin1(vis_full_images.value(id).toBase64()));
        } else if (path.endsWith("/prompt") && vis_prompts.contains(id)) {
            reply.insert("prompt", vis_prompts.value(id));
        } else {
            return fake_http_response::json(to_json({{"ok", false}, {"message_id", 201}, {"message_text", "unknown entry"}}));
        }
        // Replies to work carry their own token counts, apart from those of "/token-info", so a
        // test can see which of the two a client took over.
        reply.insert("token_used", reply_token_used);
        reply.insert("token_limit", reply_token_limit);
        return fake_http_response::json(to_json(reply));
    }
    if (path.contains("/proxy/")) {
        fake_http_response r;
        // Given images or texts win over drawing, so a test can set an exact answer while
        // draw_pictures stays on.
        if (draw_pictures && images.isEmpty() && texts.isEmpty()) {
            // The last part of the path is the model's id, which decides the size of a drawn
            // picture.
            r = drawn_answer(path.section('/', -1), body);
        } else {
            QJsonObject data{{"images", QJsonArray::fromStringList(images)}, {"texts", QJsonArray::fromStringList(texts)}};
            r = fake_http_response::json(to_json(
                {{"ok", true}, {"token_limit", reply_token_limit}, {"token_used", reply_token_used}, {"data", data}}));
        }
        // Each reply uses up one delay; with different delays, a later request can be answered
        // before an earlier one.
        if (!proxy_reply_delays_ms.isEmpty())
            r.delay_ms = proxy_reply_delays_ms.dequeue();
        r.held = hold_proxy_replies;
        return r;
    }
    return fake_http_response::json(to_json({{"ok", false}, {"message_id", 201}, {"message_text", "unknown path"}}), 404);
}

// Tells an edit from a generation by "base_image" alone. An edit comes back tinted at the size it
// was sent; a generation is drawn at the asked ratio and the model's pixel count.
fake_http_response fake_ai_proxy::drawn_answer(QString const& model_id, QJsonObject const& body) const
{
    QString const prompt = body.value("prompt").toString();
    // Image and text requests read their own member; both are always sent.
    QJsonArray pictures;
    QJsonArray const answer_texts{"Stand-in answer to: " + prompt};
    if (body.contains("base_image")) {
        QByteArray const tinted =
            tint_picture(QByteArray::fromBase64(body.value("base_image").toString().toLatin1()), prompt);
        // The tint gives no bytes for a picture it cannot decode, and the client gets a service
        // error instead of an empty picture.
        if (tinted.isEmpty())
            return fake_http_response::json(
                to_json({{"ok", false}, {"message_id", 202}, {"message_text", "the sent picture does not decode"}}));
        pictures.append(QString::fromLatin1(tinted.toBase64()));
    } else {
        // A generation comes at the model's nominal pixel count, as its edits
        // do once the client has sized the sent picture to the model.
        QJsonObject const ratio = body.value("aspect_ratio").toObject();
        pictures.append(QString::fromLatin1(
            draw_generated_picture(prompt, ratio.value("w").toInt(), ratio.value("h").toInt(), nominal_pixels(model_id))
                .toBase64()));
    }
    QJsonObject const data{{"images", pictures}, {"texts", answer_texts}};
    return fake_http_response::json(
        to_json({{"ok", true}, {"token_limit", reply_token_limit}, {"token_used", reply_token_used}, {"data", data}}));
}

} // namespace vireo_test
