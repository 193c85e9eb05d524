/*
 * Implements what the proxy services share: settings and credentials, building requests, judging
 * replies and settling handles. A request carries the stored credentials in its JSON body and
 * becomes a child of the service; its reply is then checked for transport, schema and service
 * errors in that order. A failure is marked on the handle, a success goes back to the caller for
 * extraction, and finish_reply frees the reply and decides the handle's fate. Requests and handles
 * are children of the service, which is how the shutdown code finds them.
 */
#include "base_service.h"

#include "tl/app/languages.h"
#include "tl/net/network_request.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTranslator>

namespace tl::api_proxy {

// Shared by all services in the process, so the translator is set up by the first one constructed.
bool base_service::translator_installed = false;

QLoggingCategory const& thirdparty_log()
{
    static QLoggingCategory const category("corvane");
    return category;
}

QLoggingCategory const& ai_api_common_log()
{
    static QLoggingCategory const category("corvane.common");
    return category;
}

// The service becomes the parent, so abort_pending_requests can find the handle and an undeleted
// handle dies with the service.
base_handle::base_handle(base_service* service)
    : QObject(service)
{
}

void base_handle::mark_error(ApiError code, QString const& text)
{
    qCWarning(ai_api_common_log, "Setting handle %p to error state, code=%d, text=\"%s\".", static_cast<void*>(this),
              int(code), text.toUtf8().constData());
    // The failure is stored before emit_finished, so whatever that call runs can already read it.
    ok = false;
    error = code;
    error_text = text;
    emit_finished();
}

base_service::base_service(QObject* parent)
    : QObject(parent)
{
    token_timer = new QTimer(this);
    network_manager = new QNetworkAccessManager(this);
    if (!translator_installed) {
        // Set before loading, so a failed load is not tried again by later services.
        translator_installed = true;
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral(":/translations/corvane_%1").arg(tl::get_language_suffix(QString::fromLatin1(tl::language_setting_key)))))
            QCoreApplication::installTranslator(translator);
    }
    // Single shot: after each timeout the timer has to be started again. 600000 ms is ten minutes.
    token_timer->setSingleShot(true);
    token_timer->setInterval(600000);
    connect(token_timer, &QTimer::timeout, this, &base_service::refresh_token_info);
}

// Virtual calls made from here reach the base_service versions, since the derived part is already
// destroyed.
base_service::~base_service()
{
    abort_pending_requests();
}

// Replies are deleted directly, as deleteLater would need the event loop to run again. Finished,
// cancelled and unobserved handles get no error here; they stay children of the service.
void base_service::abort_pending_requests()
{
    // Requests first, so no reply step runs for a handle settled here.
    for (network_request::Reply* reply : findChildren<network_request::Reply*>(QString(), Qt::FindDirectChildrenOnly))
        delete reply;
    for (base_handle* h : findChildren<base_handle*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!h->is_finished && !h->is_cancelled && h->has_receiver())
            h->mark_error(ApiError::network_error,
                          get_api_error_description(ApiError::network_error, QString(), true));
    }
    token_request_pending = false;
}

// Registered under the full names used in the signal declarations, which queued connections need
// to copy the arguments.
void base_service::register_metatypes()
{
    qRegisterMetaType<usage_price>("tl::api_proxy::usage_price");
    qRegisterMetaType<token_info>("tl::api_proxy::token_info");
    qRegisterMetaType<full_token_info>("tl::api_proxy::full_token_info");
}

// Once it has succeeded, further calls return true and ignore their argument. An empty root
// returns false, and init may then be called again.
bool base_service::init(QString const& service_root)
{
    if (is_initialised)
        return true;
    // Runs while is_initialised is still false, so setting the first root does not request
    // information updates.
    set_service_url(service_root);
    is_initialised = !service_root.isEmpty();
    return is_initialised;
}

void base_service::set_service_url(QString const& service_root)
{
    bool const same = service_url == service_root;
    service_url = service_root;
    if (!service_url.endsWith('/'))
        service_url += '/';
    if (is_initialised && !same)
        request_info_updates();
}

void base_service::set_auth(QString const& token, QString const& account_identifier)
{
    bool const same = auth_token == token && account_id == account_identifier;
    auth_token = token;
    account_id = account_identifier;
    // The credentials are already stored at this point, so requests made later carry them; just
    // the refresh is skipped.
    if (!is_initialised) {
        qCWarning(ai_api_common_log, "set_auth called without calling init first.");
        return;
    }
    if (same)
        return;
    // With either part empty there is no account to ask about, so both infos are marked invalid
    // and announced at once.
    if (!token.isEmpty() && !account_identifier.isEmpty()) {
        request_info_updates();
    } else {
        full_info.valid = false;
        basic_info.valid = false;
        emit_token_info();
    }
}

QMap<QString, QString> base_service::request_extra_headers() const
{
    return {};
}

void base_service::request_info_updates()
{
    // Deferred to the event loop, so the caller finishes its own changes first; the call is
    // dropped if the service is deleted before then.
    QTimer::singleShot(0, this, &base_service::refresh_token_info);
}

network_request::Reply* base_service::make_service_request(QString const& path, QMap<QString, QVariant> const& fields)
{
    QJsonObject body = QJsonObject::fromVariantMap(fields);
    // Inserted after the caller's fields, so the stored credentials replace any field of the same
    // name.
    body.insert("license_id", account_id);
    body.insert("loomhub_token", auth_token);
    network_request::Reply* reply = network_request::make_request(
        network_manager, QNetworkAccessManager::PostOperation, network_request::join_url(service_url, path), body, -1, 5,
        request_extra_headers());
    // Owned by the service, so a request still under way when it goes is freed.
    reply->context->setParent(this);
    // It must be a direct child, because abort_pending_requests does not search deeper.
    reply->setParent(this);
    return reply;
}

void base_service::save_debug_data(base_handle* handle, QByteArray const& data, QString const& name,
                                   QString const& extension) const
{
    if (debug_data_folder.isEmpty())
        return;
    // The handle's address in hex starts the name, which keeps files of handles alive at the same
    // time apart. Saving the same name and extension again for a handle overwrites the earlier
    // file.
    QString const file_name = QDir(debug_data_folder)
                                  .filePath(QString::number(quintptr(handle), 16) + "_" + name + "." + extension);
    QFile file(file_name);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qCDebug(ai_api_common_log, "Failed to open debug file %s for read/write operation: %s (%d).",
                qUtf8Printable(file_name), qUtf8Printable(file.errorString()), int(file.error()));
        return;
    }
    qint64 const written = file.write(data);
    if (written != data.size())
        qCDebug(ai_api_common_log, "Failed to write all data to debug file %s. Wrote %d/%d bytes: %s (%d).",
                qUtf8Printable(file_name), int(written), int(data.size()), qUtf8Printable(file.errorString()),
                int(file.error()));
}

void base_service::emit_token_info()
{
    emit token_info_updated(basic_info);
    emit full_token_info_updated(full_info);
}

void base_service::take_reply_tokens(base_handle* handle, QJsonObject const& object)
{
    handle->reply_token_info.valid = true;
    // A missing or non-numeric value counts as 0. The numbers go to the handle and to both infos
    // of the service before the signals are sent.
    int const used = object.value("token_used").toInt(0);
    int const limit = object.value("token_limit").toInt(0);
    handle->reply_token_info.used = used;
    handle->reply_token_info.limit = limit;
    basic_info.used = full_info.used = used;
    basic_info.limit = full_info.limit = limit;
    emit_token_info();
}

// Does not delete the reply in any case, so that remains with the caller. An empty result with
// resent false means the handle already carries its error.
std::optional<json_utils::BaseReplyCheckResult>
base_service::check_reply(base_handle* handle, network_request::Reply* reply, QNetworkReply* raw,
                          QList<json_utils::ExpectedFieldDef> const& fields, QLoggingCategory const& log, bool& resent)
{
    resent = false;
    QByteArray const url = raw->request().url().toString().toUtf8();
    if (raw->error() != QNetworkReply::NoError) {
        qCWarning(log, "Request to %s failed: %s (%d).", url.constData(), qUtf8Printable(raw->errorString()),
                  int(raw->error()));
        qCWarning(log, "%s", raw->readAll().constData());
        mark_error_with_default_description(handle, ApiError::network_error);
        return std::nullopt;
    }
    json_utils::BaseReplyCheckResult result = json_utils::check_base_derived_object_reply(raw->readAll(), fields);
    if (!result.valid) {
        qCWarning(log, "Request to %s failed with schema error: %s (%s).", url.constData(),
                  qUtf8Printable(result.error), qUtf8Printable(result.detail));
        mark_error_with_default_description(handle, ApiError::schema_error);
        return std::nullopt;
    }
    // The envelope is copied before ok is tested, because the branches below read message_id and
    // message_text from the reply.
    json_utils::copy_envelope(result, *reply);
    if (result.ok)
        return result;
    qCWarning(log, "Request to %s failed with service error: %s (%d).", url.constData(),
              qUtf8Printable(reply->message_text), reply->message_id);
    // Code 700 asks for the request to be sent again. The handle stays unsettled and the reply
    // object is still in use, so the caller must not finish either.
    if (reply->message_id == int(ApiError::service_retry)) {
        network_request::start_request_from_reply_context(reply);
        resent = true;
        return std::nullopt;
    }
    ApiError const code = ApiError(reply->message_id);
    handle->mark_error(code, get_api_error_description(code, reply->message_text, true));
    return std::nullopt;
}

// A cancelled handle is deleted silently when delete_cancelled is set; otherwise it is treated
// like the rest. A handle with a receiver is announced, and one without is deleted, as nobody is
// listening who could do it.
void base_service::finish_reply(base_handle* handle, network_request::Reply* reply, bool delete_cancelled)
{
    // Deferred deletion, because this can run inside a signal emitted by the reply itself.
    reply->deleteLater();
    if (delete_cancelled && handle->is_cancelled)
        handle->deleteLater();
    else if (handle->has_receiver())
        handle->emit_finished();
    else
        handle->deleteLater();
}

} // namespace tl::api_proxy
