#pragma once

#include "ai_model_info.h"
#include "base_service.h"
#include "handle.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QSize>

#include <optional>
#include <variant>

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

    using image = image_unified<image_freeimage>;
    // A picture encoded before the call, away from the GUI thread: its JPEG
    // bytes and its size.
    struct encoded_picture
    {
        QByteArray jpeg;
        QSize size;
    };
    // A picture of a request: encoded when the request starts, or already encoded.
    using picture = std::variant<image, encoded_picture>;
    using base_image = std::variant<image const, QString const, encoded_picture const>; // or a file path

    // Whether the image meets the model's size limits; marks the handle when not.
    bool check_image_constraints(handle* h, image const& img, ai_model_info const& record, QString const& label) const;

    // The reply members of an image or text request; results is "images" or "texts".
    static QList<json_utils::ExpectedFieldDef> proxy_reply_fields(QString const& results);
    // Takes a checked image reply into the handle: its picture, or an error.
    void take_image_reply(handle* h, QJsonObject const& object);

public slots:
    void refresh_model_info();
    QPointer<tl::api_proxy::handle> generate_image(QString model_id, QString prompt, tl::api_proxy::aspect_ratio ratio,
                                                   QList<tl::image_unified<tl::image_freeimage>> reference_images);
    QPointer<tl::api_proxy::handle> edit_image(QString model_id, QString prompt,
                                               tl::image_unified<tl::image_freeimage> input_image,
                                               QList<tl::image_unified<tl::image_freeimage>> reference_images);
    QPointer<tl::api_proxy::handle> edit_image(QString model_id, QString prompt, QString input_image_path,
                                               QList<tl::image_unified<tl::image_freeimage>> reference_images);
    // The same requests with pictures that may have been encoded beforehand.
    QPointer<tl::api_proxy::handle> generate_image_prepared(QString model_id, QString prompt,
                                                            tl::api_proxy::aspect_ratio ratio,
                                                            QList<picture> reference_images);
    QPointer<tl::api_proxy::handle> edit_image_prepared(QString model_id, QString prompt, encoded_picture input_image,
                                                        QList<picture> reference_images);
    QPointer<tl::api_proxy::handle> edit_image_prepared(QString model_id, QString prompt, QString input_image_path,
                                                        QList<picture> reference_images);
    void handle_gen_or_edit_response(tl::api_proxy::handle* handle, tl::network_request::Reply* reply,
                                     QNetworkReply* raw);
    QPointer<tl::api_proxy::handle> send_prompt(QString model_id, QString prompt);
    void handle_send_prompt_response(tl::api_proxy::handle* handle, tl::network_request::Reply* reply,
                                     QNetworkReply* raw);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<handle> request_image_gen_or_edit(QString const& model_id, QString const& prompt,
                                               std::optional<aspect_ratio> ratio, std::optional<base_image> base,
                                               QList<picture> const& references);
    void start_image_gen_or_edit(handle* h, QString const& model_id, QString const& prompt,
                                 std::optional<aspect_ratio> ratio, std::optional<base_image> const& base,
                                 QList<picture> const& references);
    // The Base64 text of a picture after its size check; the failure is marked on the handle.
    std::optional<QString> picture_text(handle* h, picture const& pic, ai_model_info const& record,
                                        QString const& label, bool main_image) const;
    std::optional<QString> picture_text(handle* h, image const& img, ai_model_info const& record,
                                        QString const& label, bool main_image) const;
    std::optional<QString> picture_text(handle* h, encoded_picture const& encoded, ai_model_info const& record,
                                        QString const& label) const;
    bool check_size_constraints(handle* h, QSize size, ai_model_info const& record, QString const& label) const;
    using reply_step = void (api_proxy::*)(handle*, network_request::Reply*, QNetworkReply*);
    // Sends body to "/proxy/<id>" and hands the reply to step while the handle lives.
    void send_proxy_request(handle* h, QString const& model_id, QMap<QString, QVariant> const& body, reply_step step);
    void start_send_prompt(handle* h, QString const& model_id, QString const& prompt);
    // Copy of the model's record; the value-initialised record when it is unknown.
    ai_model_info model_record(QString const& model_id) const;

    int model_timer_id = -1;
    QMap<QString, ai_model_info> models;
};

} // namespace tl::api_proxy
