#pragma once

#include "api_error.h"
#include "token_info.h"

#include <QLoggingCategory>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "tl/image/image_unified.h"
#include "tl/net/json_utils.h"

#include <optional>

class QNetworkReply;

namespace tl::network_request {
class Reply;
}

namespace tl::api_proxy {

QLoggingCategory const& thirdparty_log();     // "corvane"
QLoggingCategory const& ai_api_common_log();  // "corvane.common"

class base_service;

// The handle of one request. Its concrete kinds declare their own `finished`.
class base_handle : public QObject
{
    Q_OBJECT
public:
    explicit base_handle(base_service* service);

    virtual void mark_error(ApiError code, QString const& text);
    virtual void emit_finished() = 0;
    void cancel() { is_cancelled = true; }

    // Whether `finished` of this handle has a receiver.
    virtual bool has_receiver() const = 0;

    bool is_finished = false;
    bool is_cancelled = false;
    bool ok = true;
    ApiError error = ApiError::no_error;
    QString error_text;
    token_info reply_token_info;
};

// What every service of the AI proxy shares: root, credentials, the JSON
// request, the reply envelope, error texts and the token information.
class base_service : public QObject
{
    Q_OBJECT
public:
    explicit base_service(QObject* parent = nullptr);
    ~base_service() override;

    virtual void save_debug_data(base_handle* handle, QByteArray const& data, QString const& name,
                                 QString const& extension) const;
    virtual void mark_error_with_default_description(base_handle* handle, ApiError code) const;
    virtual QString get_api_error_description(ApiError code, QString const& server_text, bool wrap_internal) const;
    virtual void request_info_updates();
    virtual QMap<QString, QString> request_extra_headers() const;
    // Image transport: uploads flattened onto white as JPEG, downloads decoded
    // into 32-bit images. Failures are marked on the handle with the label.
    virtual std::optional<QString> encode_image_base64(base_handle* handle, image_unified<image_freeimage> const& image,
                                                       QString const& label, bool main_image) const;
    virtual std::optional<QByteArray> encode_image_binary(base_handle* handle, image_unified<image_freeimage> const& image,
                                                          QString const& label, bool main_image) const;
    // The JPEG bytes of an upload, empty on failure; safe on any thread.
    static QByteArray encode_jpeg(image_unified<image_freeimage> const& image, bool main_image);
    virtual std::optional<image_unified<image_freeimage>> decode_image_base64(base_handle* handle, QByteArray const& data,
                                                                              QString const& label) const;
    virtual std::optional<image_unified<image_freeimage>> decode_image_binary(base_handle* handle, QByteArray const& data,
                                                                              QString const& label) const;
    virtual bool init(QString const& service_root);
    virtual void set_service_url(QString const& service_root);
    virtual void set_auth(QString const& token, QString const& account_identifier);

    QString get_service_url() const { return service_url; }
    bool initialised() const { return is_initialised; }
    token_info const& current_token_info() const { return basic_info; }
    full_token_info const& current_full_token_info() const { return full_info; }
    network_request::Reply* make_service_request(QString const& path, QMap<QString, QVariant> const& fields);

    static void register_metatypes();

    // The wait before the next token-information refresh; 600000 ms unless
    // changed (tests shorten it).
    void set_token_refresh_interval(int ms) { token_timer->setInterval(ms); }
    int token_refresh_interval() const { return token_timer->interval(); }
    bool token_refresh_pending() const { return token_timer->isActive(); }

    QNetworkAccessManager* service_network_manager() const { return network_manager; }

    // Folder for copies of what is sent and received; empty (the default) writes nothing.
    void set_debug_data_folder(QString const& folder) { debug_data_folder = folder; }

signals:
    void token_info_updated(tl::api_proxy::token_info info);
    void full_token_info_updated(tl::api_proxy::full_token_info info);
    void available_models_changed();

public slots:
    void refresh_token_info();

protected:
    // The reply step shared by the JSON request kinds: returns the checked
    // reply when it is a success to extract from; nothing when the handle
    // is already settled (error marked) or a resend is under way (then
    // `resent` is set and the caller returns at once).
    std::optional<json_utils::BaseReplyCheckResult> check_reply(base_handle* handle, network_request::Reply* reply,
                                                                QNetworkReply* raw, QList<json_utils::ExpectedFieldDef> const& fields,
                                                                QLoggingCategory const& log, bool& resent);
    // Step 6 of the reply step; delete_cancelled for the text and visualizer kinds.
    void finish_reply(base_handle* handle, network_request::Reply* reply, bool delete_cancelled);
    // Copies "token_used" and "token_limit" of a reply and announces them.
    void take_reply_tokens(base_handle* handle, QJsonObject const& object);
    void emit_token_info();
    // Ends what is still under way, for the destructor of every service kind
    // (while its own members still exist): each waiting handle with a
    // receiver gets its one outcome, a network error, and every request is
    // freed with its attempts.
    void abort_pending_requests();

    bool is_initialised = false;
    QString service_url;
    QString auth_token;
    QString account_id;
    bool token_request_pending = false;
    full_token_info full_info;
    token_info basic_info;
    QTimer* token_timer = nullptr;
    QNetworkAccessManager* network_manager = nullptr;
    QString debug_data_folder;
    static bool translator_installed;

private:
    void handle_token_reply(network_request::Reply* reply, QNetworkReply* raw);
};

} // namespace tl::api_proxy
