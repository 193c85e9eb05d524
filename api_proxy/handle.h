#pragma once

#include "base_service.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tl::api_proxy {

// The handle of one image or text request of the generation client.
class handle : public base_handle
{
    Q_OBJECT
public:
    using base_handle::base_handle;

    void emit_finished() override;
    bool has_receiver() const override;

    std::optional<QByteArray> result_bytes; // the returned image's file bytes
    std::optional<image_unified<image_freeimage>> result_image;
    std::optional<QString> result_text;

signals:
    void finished(tl::api_proxy::handle* handle);
};

} // namespace tl::api_proxy
