/*
 * Fetches category lists, similar ids, thumbnails, full-size images and prompts from the
 * visualizer endpoints and hands each result over in a prompt_visualizer_handle. A getter goes
 * through issue(), which returns the handle at once and starts the request on a later event-loop
 * turn. JSON requests then run through send_json() to handle_service_response(), which checks the
 * reply against reply_fields() and fills the member for that kind. Thumbnails bypass that path:
 * they use a network manager of their own and are decoded in get_thumbnail(). The service must be
 * initialised before a getter is called, otherwise the getter returns null.
 */
#include "prompt_visualizer_service.h"

#include "tl/net/network_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QTimer>

namespace tl::api_proxy {

namespace {

QList<json_utils::ExpectedFieldDef> reply_fields(prompt_visualizer_service::request_type type)
{
    using json_utils::ExpectedFieldDef;
    using json_utils::TypedArrayDef;
    switch (type) {
    case prompt_visualizer_service::categories:
        // The entries are themselves arrays; their inner shape is checked entry by entry in
        // handle_service_response().
        return {{"categories", TypedArrayDef{QJsonValue::Array}, true, false}};
    case prompt_visualizer_service::similarity:
        return {{"ids", TypedArrayDef{QJsonValue::String}, true, false}};
    case prompt_visualizer_service::full_size:
        // Qt reports JSON numbers as Double, so the whole-number token counts are declared as
        // Double too.
        return {{"token_limit", QJsonValue::Double, true, false},
                {"token_used", QJsonValue::Double, true, false},
                {"image_b64", QJsonValue::String, true, false}};
    case prompt_visualizer_service::prompt:
        return {{"token_limit", QJsonValue::Double, true, false},
                {"token_used", QJsonValue::Double, true, false},
                {"prompt", QJsonValue::String, true, false}};
    }
    // Reached only by a value outside the enum, which handle_service_response() handles in its
    // default branch.
    return {};
}

char const* thumbnail_segment(prompt_visualizer::thumbnail_size size)
{
    switch (size) {
    case prompt_visualizer::large: return "540";
    case prompt_visualizer::medium: return "270";
    case prompt_visualizer::small: return "135";
    }
    // A number cast to the enum from outside its range gets the large size.
    return "540";
}

// An id of the service as one URL path segment: every reserved character is
// percent-encoded, so no id can add a path step, start a query or fragment,
// or name another host. (QUrl decodes encoded dots again: ids that are only
// dots are refused instead.)
QString id_segment(QString const& id)
{
    // "a/b?c" becomes "a%2Fb%3Fc". The encoded form is plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

QLoggingCategory const& prompt_vis_log()
{
    // Built on first use, so the category is ready however early something logs.
    static QLoggingCategory const category("prompt_vis");
    return category;
}

void prompt_visualizer_handle::emit_finished()
{
    // Lets the signal out at most once, and not at all after a cancel. A cancelled handle is not
    // deleted here; the reply callbacks do that themselves.
    if (is_finished || is_cancelled)
        return;
    // Set before the emit, so a slot that calls back into this method cannot emit a second time.
    is_finished = true;
    emit finished(this);
    // Its result has been handed on; kept, every browsed picture would stay
    // in memory until the service goes.
    deleteLater();
}

// Decides how a handle ends: with a receiver it emits finished and deletes itself afterwards,
// without one the caller deletes it directly. isSignalConnected() is protected in QObject, hence a
// method of the handle.
bool prompt_visualizer_handle::has_receiver() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&prompt_visualizer_handle::finished));
}

prompt_visualizer_service::prompt_visualizer_service(QObject* parent)
    : base_service(parent)
{
    thumbnail_network_manager = new QNetworkAccessManager(this);
}

prompt_visualizer_service::~prompt_visualizer_service()
{
    // Thumbnail downloads end with their manager; their handles get an outcome here.
    delete thumbnail_network_manager;
    // From here on thumbnail_manager() returns null instead of a dangling pointer, also for code
    // that runs during the abort below.
    thumbnail_network_manager = nullptr;
    abort_pending_requests();
}

// The delay gives the caller time to connect to finished. Without it a request that fails at once,
// as in refuse_path_step_id(), would find no receiver and its handle would be deleted unseen.
template<typename Start>
QPointer<prompt_visualizer_handle> prompt_visualizer_service::issue(char const* not_initialised_message, Start start)
{
    if (!is_initialised) {
        qCCritical(prompt_vis_log, "%s", not_initialised_message);
        return nullptr;
    }
    QPointer<prompt_visualizer_handle> h = new prompt_visualizer_handle(this);
    // With this as context the start is dropped if the service is destroyed first. The handle is
    // held as a QPointer because the caller may delete it in the meantime.
    QTimer::singleShot(0, this, [h, start] {
        if (!h)
            return;
        // Cancelled before anything was sent: there is no reply whose callback could delete the
        // handle, so it is done here.
        if (h->is_cancelled) {
            h->deleteLater();
            return;
        }
        start(h.data());
    });
    return h;
}

void prompt_visualizer_service::send_json(prompt_visualizer_handle* h, request_type type, QString const& id,
                                          QString const& path, QMap<QString, QVariant> const& fields)
{
    network_request::Reply* reply = make_service_request(path, fields);
    // The handle can be deleted while the request is under way; the QPointer then turns null
    // instead of dangling.
    QPointer<prompt_visualizer_handle> guarded(h);
    connect(reply, &network_request::Reply::finished, this,
            [this, guarded, type, id](network_request::Reply* r, QNetworkReply* raw) {
                // Nobody waits for this result any more. The reply is released in either case, the
                // handle only if it still exists, and finished is not emitted.
                if (!guarded || guarded->is_cancelled) {
                    r->deleteLater();
                    if (guarded)
                        guarded->deleteLater();
                    return;
                }
                handle_service_response(type, id, guarded, r, raw);
            });
}

bool prompt_visualizer_service::refuse_path_step_id(prompt_visualizer_handle* h, QString const& id) const
{
    // Only these two exact ids are refused: ".." followed by "/full" would step up one level in
    // the path, whereas "..." or "a.." are ordinary segments.
    if (id != QLatin1String(".") && id != QLatin1String(".."))
        return false;
    qCWarning(prompt_vis_log, "Refusing the visualizer id \"%s\": it is a path step.", qUtf8Printable(id));
    mark_error_with_default_description(h, ApiError::encoding_failed);
    if (h->has_receiver())
        h->emit_finished();
    else
        h->deleteLater();
    // After true the caller must return without sending: h has already been given its end.
    return true;
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_categories()
{
    return issue("get_categories called before init.",
                 [this](prompt_visualizer_handle* h) { send_json(h, categories, "categories", "/categories", {}); });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_similarity(QString for_id, float subject_weight,
                                                                             float randomness)
{
    return issue("get_similarity(for_id) called before init.", [=](prompt_visualizer_handle* h) {
        // The id travels as a request field, not in the URL path, so it needs neither id_segment()
        // nor refuse_path_step_id().
        send_json(h, similarity, for_id, "/visualizer/id",
                  {{"id", for_id}, {"alpha", subject_weight}, {"randomness", randomness}});
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_similarity(image_unified<image_freeimage> for_image,
                                                                             float subject_weight, float randomness)
{
    // The start function is copied on its way into the timer; the shared pointer makes those
    // copies share one image.
    auto const copy = std::make_shared<image_unified<image_freeimage> const>(std::move(for_image));
    return issue("get_similarity(for_image) called before init.", [=](prompt_visualizer_handle* h) {
        std::optional<QString> const encoded = encode_image_base64(h, *copy, "visualizer_input", false);
        if (!encoded)
            return;
        // There is no service id for a supplied image; the fixed label stands in, and the
        // similarity branch of the reply handler does not read it.
        send_json(h, similarity, "visualizer_input", "/visualizer/image",
                  {{"image_b64", *encoded}, {"alpha", subject_weight}, {"randomness", randomness}});
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_thumbnail(QString id,
                                                                            prompt_visualizer::thumbnail_size size)
{
    return issue("get_thumbnail called before init.", [=](prompt_visualizer_handle* h) {
        if (refuse_path_step_id(h, id))
            return;
        // For id "ab" and size medium the path joined to the service root is "ab/thumb/270".
        QUrl const url(
            network_request::join_url(service_url, id_segment(id) + "/thumb/" + thumbnail_segment(size)),
            QUrl::TolerantMode);
        QNetworkReply* raw = thumbnail_network_manager->get(QNetworkRequest(url));
        QPointer<prompt_visualizer_handle> guarded(h);
        connect(raw, &QNetworkReply::finished, this, [this, guarded, raw] {
            // Deferred, because raw is the sender of the signal being handled. It comes before the
            // handle check so that the reply is released even when the handle is gone.
            raw->deleteLater();
            if (!guarded)
                return;
            if (raw->error() != QNetworkReply::NoError)
                mark_error_with_default_description(guarded, ApiError::network_error);
            else
                guarded->image_data = decode_image_binary(guarded, raw->readAll(), "thumbnail");
            // A failed download takes this route as well, so a receiver also hears about errors.
            if (guarded->has_receiver() && !guarded->is_cancelled)
                guarded->emit_finished();
            else
                guarded->deleteLater();
        });
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_full_size(QString id)
{
    return issue("get_full_size called before init.",
                 [=](prompt_visualizer_handle* h) {
                     if (!refuse_path_step_id(h, id))
                         send_json(h, full_size, id, id_segment(id) + "/full", {});
                 });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_prompt(QString id)
{
    return issue("get_prompt called before init.",
                 [=](prompt_visualizer_handle* h) {
                     if (!refuse_path_step_id(h, id))
                         send_json(h, prompt, id, id_segment(id) + "/prompt", {});
                 });
}

// Turns a checked JSON reply into the member of h that belongs to type. The id is used only to
// name the debug file of a prompt.
void prompt_visualizer_service::handle_service_response(request_type type, QString id, prompt_visualizer_handle* h,
                                                        network_request::Reply* api_reply,
                                                        QNetworkReply* network_reply)
{
    bool resent = false;
    auto const result = check_reply(h, api_reply, network_reply, reply_fields(type), prompt_vis_log(), resent);
    // The same reply is in use again for the repeated request, so neither it nor the handle may be
    // finished yet.
    if (resent)
        return;
    if (result) {
        QJsonObject const& o = result->object;
        switch (type) {
        case full_size:
        case prompt:
            // Only these two kinds declare token counts in reply_fields(), so only they update the
            // balance.
            take_reply_tokens(h, o);
            if (type == full_size) {
                // Keeps the bytes of the image file as they are; unlike a thumbnail, the picture
                // is not decoded here.
                h->raw_data = QByteArray::fromBase64(o.value("image_b64").toString().toUtf8());
            } else {
                h->prompt = o.value("prompt").toString();
                // Encoding the id keeps the file name to one path component: "a/b" gives
                // "prompt_a%2Fb".
                save_debug_data(h, h->prompt->toUtf8(), "prompt_" + id_segment(id), "txt");
            }
            break;
        case categories: {
            QList<QPair<QString, QString>> list;
            // Flattens the groups: ["Animals", [{"name": "Cats", "id": "c1"}]] adds ("Cats",
            // "c1"), and the first element of the pair is dropped. An entry that is no array reads
            // as an empty one and is skipped with a warning.
            for (QJsonValue const& entry : o.value("categories").toArray()) {
                QJsonArray const pair = entry.toArray();
                if (pair.size() != 2) {
                    qCWarning(prompt_vis_log, "Invalid category entry %s",
                              QJsonDocument(pair).toJson(QJsonDocument::Compact).constData());
                    continue;
                }
                for (QJsonValue const& c : pair.at(1).toArray()) {
                    QJsonObject const category = c.toObject();
                    list.append({category.value("name").toString(), category.value("id").toString()});
                }
            }
            // Set even when the list is empty, so receivers can tell an empty answer from a
            // missing one.
            h->categories = list;
            break;
        }
        case similarity: {
            QStringList list;
            for (QJsonValue const& v : o.value("ids").toArray())
                list.append(v.toString());
            h->ids = list;
            break;
        }
        default:
            qCCritical(prompt_vis_log, "Unimplemented request_type=%d", int(type));
            mark_error_with_default_description(h, ApiError::type_not_implemented);
        }
    }
    // Runs with or without a result, so a failed check ends the request too.
    finish_reply(h, api_reply, true);
}

} // namespace tl::api_proxy
