#pragma once

#include "base_service.h"

#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace tl::api_proxy {

QLoggingCategory const& prompt_vis_log(); // "prompt_vis"

namespace prompt_visualizer {
enum thumbnail_size { large = 0, medium = 1, small = 2 };
}

// The handle of one visualizer request; only the member of its kind is filled.
// It is deleted (deferred) once finished has been emitted: receivers read it
// in their slot.
class prompt_visualizer_handle : public base_handle
{
    Q_OBJECT
public:
    using base_handle::base_handle;

    void emit_finished() override;
    bool has_receiver() const override;

    std::optional<QStringList> ids;
    std::optional<image_unified<image_freeimage>> image_data;
    std::optional<QByteArray> raw_data;
    std::optional<QString> prompt;
    std::optional<QList<QPair<QString, QString>>> categories; // (name, id)

signals:
    void finished(tl::api_proxy::prompt_visualizer_handle* handle);
};

// The client of the prompt visualizer endpoints under the service root + "/vis".
class prompt_visualizer_service : public base_service
{
    Q_OBJECT
public:
    enum request_type { categories = 0, similarity = 1, full_size = 2, prompt = 3 };

    explicit prompt_visualizer_service(QObject* parent = nullptr);
    ~prompt_visualizer_service() override;

    QNetworkAccessManager* thumbnail_manager() const { return thumbnail_network_manager; }

public slots:
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_categories();
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_similarity(QString for_id, float subject_weight,
                                                                      float randomness);
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_similarity(tl::image_unified<tl::image_freeimage> for_image,
                                                                      float subject_weight, float randomness);
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_thumbnail(QString id,
                                                                     tl::api_proxy::prompt_visualizer::thumbnail_size size);
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_full_size(QString id);
    QPointer<tl::api_proxy::prompt_visualizer_handle> get_prompt(QString id);
    void handle_service_response(tl::api_proxy::prompt_visualizer_service::request_type type, QString id,
                                 tl::api_proxy::prompt_visualizer_handle* h, tl::network_request::Reply* api_reply,
                                 QNetworkReply* network_reply);

private:
    // Creates the handle and runs start on the next event-loop turn unless
    // the handle is gone or cancelled by then.
    template<typename Start>
    QPointer<prompt_visualizer_handle> issue(char const* not_initialised_message, Start start);
    void send_json(prompt_visualizer_handle* h, request_type type, QString const& id, QString const& path,
                   QMap<QString, QVariant> const& fields);
    // Ends h with an error when id would be a path step ("." or ".."), which
    // no encoding keeps in place; true when it did.
    bool refuse_path_step_id(prompt_visualizer_handle* h, QString const& id) const;

    QNetworkAccessManager* thumbnail_network_manager = nullptr;
};

} // namespace tl::api_proxy
