#pragma once

#include "ai_model_info.h"
#include "base_service.h"
#include "handle.h"

#include <QMap>
#include <QPointer>

#include <optional>

namespace tl::api_proxy {

// The generation client: the model catalogue, image and text requests.
class api_proxy : public base_service
{
    Q_OBJECT
public:
    explicit api_proxy(QObject* parent = nullptr);
    ~api_proxy() override;

    void request_info_updates() override;
    QMap<QString, QString> request_extra_headers() const override;

    QMap<QString, ai_model_info> get_available_models(std::optional<ai_model_type> type = std::nullopt) const;

    static QSize constrain_to_edge_length(QSize size, int max_edge);
    static aspect_ratio find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, QSize size);
    static aspect_ratio find_closest_aspect_ratio(QVector<aspect_ratio> const& ratios, aspect_ratio ratio);

public slots:
    void refresh_model_info();
    QPointer<tl::api_proxy::handle> send_prompt(QString model_id, QString prompt);
    void handle_send_prompt_response(tl::api_proxy::handle* handle, tl::network_request::Reply* reply,
                                     QNetworkReply* raw);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void start_send_prompt(handle* h, QString const& model_id, QString const& prompt);
    // Copy of the model's record; the value-initialised record when it is unknown.
    ai_model_info model_record(QString const& model_id) const;

    int model_timer_id = -1;
    QMap<QString, ai_model_info> models;
};

} // namespace tl::api_proxy
