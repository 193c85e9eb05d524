/*
 * Keeps the map of known AI models and carries requests to the service's "/proxy/" paths. A
 * refresh starts a short timer, whose event rebuilds the map from the catalogue and announces it;
 * until then the lookups find an empty map. A sent request is tied to its handle, and its reply
 * goes to the step the sender passed in.
 */
#include "api_proxy.h"

#include "model_catalogue.h"

#include "tl/net/network_request.h"

#include <QTimer>
#include <QTimerEvent>

namespace tl::api_proxy {

api_proxy::api_proxy(QObject* parent)
    : base_service(parent)
{
}

api_proxy::~api_proxy()
{
    abort_pending_requests();
}

void api_proxy::request_info_updates()
{
    base_service::request_info_updates();
    QTimer::singleShot(0, this, &api_proxy::refresh_model_info);
}

QMap<QString, QString> api_proxy::request_extra_headers() const
{
    return {};
}

void api_proxy::refresh_model_info()
{
    // A positive id means a rebuild is already due, so repeated refreshes before it fires collapse
    // into one.
    if (model_timer_id > 0)
        return;
    model_timer_id = startTimer(1, Qt::CoarseTimer);
}

void api_proxy::timerEvent(QTimerEvent* event)
{
    if (model_timer_id < 1 || event->timerId() != model_timer_id) {
        base_service::timerEvent(event);
        return;
    }
    // Qt timers repeat, so this one is killed and its id reset to 0, which lets the next refresh
    // start a new one.
    killTimer(model_timer_id);
    model_timer_id = 0;
    QMap<QString, ai_model_info> built;
    for (catalogue_entry const& e : model_catalogue())
        built.insert(e.id, e.info);
    // Replaced in one go before the signal, so receivers that query the models see the complete
    // new map.
    models = built;
    emit available_models_changed();
}

void api_proxy::send_proxy_request(handle* h, QString const& model_id, QMap<QString, QVariant> const& body,
                                   reply_step step)
{
    network_request::Reply* reply = make_service_request("/proxy/" + model_id, body);
    // The guard turns null when the handle is deleted, which the lambda tests before running the
    // step.
    QPointer<handle> guarded(h);
    // A handle deleted before its reply aborts the request: the Reply takes
    // its network reply along.
    connect(h, &QObject::destroyed, reply, &QObject::deleteLater);
    connect(reply, &network_request::Reply::finished, this,
            [this, guarded, step](network_request::Reply* r, QNetworkReply* raw) {
                if (guarded)
                    (this->*step)(guarded, r, raw);
                else
                    r->deleteLater(); // the caller deleted its handle
            });
}

QList<json_utils::ExpectedFieldDef> api_proxy::proxy_reply_fields(QString const& results)
{
    using json_utils::ExpectedFieldDef;
    return {
        {"token_limit", QJsonValue::Double, true, false},
        {"token_used", QJsonValue::Double, true, false},
        {"data", QList<ExpectedFieldDef>{{results, json_utils::TypedArrayDef{QJsonValue::String}, true, false}}, true,
         false},
        {"vendor_detail", QJsonValue::Object, false, false},
    };
}

ai_model_info api_proxy::model_record(QString const& model_id) const
{
    // An unknown id yields a default record: empty name, type image, all limits 0.
    return models.value(model_id);
}

QMap<QString, ai_model_info> api_proxy::get_available_models(std::optional<ai_model_type> type) const
{
    if (!type)
        return models;
    QMap<QString, ai_model_info> out;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (it->type == *type)
            out.insert(it.key(), it.value());
    return out;
}

QSize api_proxy::constrain_to_edge_length(QSize size, int max_edge)
{
    // The leading :: picks the free function; the bare name would find this member again and
    // recurse without end.
    return ::tl::api_proxy::constrain_to_edge_length(size, max_edge);
}

aspect_ratio api_proxy::find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, QSize size)
{
    // The sides are passed unreduced, so 1920x1080 goes in as the ratio 1920:1080.
    return ::tl::api_proxy::find_closest_aspect_ratio(ratios, aspect_ratio(size.width(), size.height()));
}

aspect_ratio api_proxy::find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, aspect_ratio ratio)
{
    return ::tl::api_proxy::find_closest_aspect_ratio(ratios, ratio);
}

} // namespace tl::api_proxy
