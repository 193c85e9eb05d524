// Text prompts to the text models of the catalogue.
#include "api_proxy.h"

#include "tl/net/network_request.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QTimer>

namespace tl::api_proxy {

QPointer<handle> api_proxy::send_prompt(QString model_id, QString prompt)
{
    // An unknown model is the one case that returns null; the later checks report through the
    // handle.
    if (!models.contains(model_id)) {
        qCCritical(thirdparty_log, "request_send_prompt called with unknown model_id='%s'.", qUtf8Printable(model_id));
        return nullptr;
    }
    auto* h = new handle(this);
    // Saved before the start, so the prompt is on record even if a check then rejects it.
    save_debug_data(h, prompt.toUtf8(), "prompt", "txt");
    // The caller may delete the handle before the start runs.
    QPointer<handle> guarded(h);
    // Deferred so that the caller holds the handle, and can connect to it, before an error or a
    // result arrives.
    QTimer::singleShot(0, this, [this, guarded, model_id, prompt] {
        if (guarded)
            start_send_prompt(guarded, model_id, prompt);
    });
    return h;
}

// Runs the checks that need an existing handle: initialisation first, then the model type, then
// the prompt. Nothing is sent unless they pass.
void api_proxy::start_send_prompt(handle* h, QString const& model_id, QString const& prompt)
{
    if (!is_initialised)
        return mark_error_with_default_description(h, ApiError::not_initialised);
    ai_model_info const record = model_record(model_id);
    if (record.type != ai_model_type::text)
        return mark_error_with_default_description(h, ApiError::wrong_model_type);
    if (prompt.isEmpty())
        return mark_error_with_default_description(h, ApiError::empty_prompt);
    send_proxy_request(h, model_id, {{"prompt", prompt}}, &api_proxy::handle_send_prompt_response);
}

void api_proxy::handle_send_prompt_response(handle* h, network_request::Reply* reply, QNetworkReply* raw)
{
    bool resent = false;
    auto const result = check_reply(h, reply, raw, proxy_reply_fields("texts"), thirdparty_log(), resent);
    // The request is running again with the same reply; finishing here would end the handle too
    // early.
    if (resent)
        return;
    if (result) {
        take_reply_tokens(h, result->object);
        // A missing level reads as an empty object or array, so it ends in the isEmpty() branch.
        // Of ["a", "b"] only "a" is kept.
        QJsonArray const texts = result->object.value("data").toObject().value("texts").toArray();
        if (texts.isEmpty())
            mark_error_with_default_description(h, ApiError::no_image_returned);
        else
            h->result_text = texts.first().toString();
    }
    finish_reply(h, reply, true);
}

} // namespace tl::api_proxy
