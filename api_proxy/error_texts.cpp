// The texts of the service's and the client's error codes.
#include "base_service.h"

namespace tl::api_proxy {

// Codes with a case of their own ignore server_text; it counts only for codes the switch does not
// know. Some texts come back with open placeholders, which the caller has to fill with arg(), so a
// caller must know how many values its code takes.
QString base_service::get_api_error_description(ApiError code, QString const& server_text, bool wrap_internal) const
{
    QString const support = QString::fromLatin1(support_address);
    QString text;
    switch (int(code)) {
    case 0: text = tr("No error"); break;
    case 101:
    case 102:
    case 104: text = tr("You are not authorized to use this service. Please contact %1.").arg(support); break;
    case 200:
        text = tr("Some data is missing to process the request. Please contact %1 if you cannot resolve the issue yourself.")
                   .arg(support);
        break;
    case 201: text = tr("The application sent invalid data."); break;
    case 500:
    case 501: text = tr("Your tokens are empty. Please purchase a new package or wait until your subscription renews."); break;
    case 700:
    case 702:
        text = tr("Service unavailable. Please try again later. If the problem persists, please contact %1.").arg(support);
        break;
    case 703: text = tr("Service not available. Please contact %1.").arg(support); break;
    case 704:
        text = tr("The AI model did not return an image. This could be due to a content filter used by the service "
                  "provider, which may have filtered the prompt or the resulting image. Unfortunately, Tessaloom has "
                  "no control over this. We therefore recommend that you try a different prompt or a different AI "
                  "provider.");
        break;
    case 705: text = tr("The AI model does not understand the prompt. Please try a different prompt."); break;
    case 706: text = tr("Service detected sensitive content. Unfortunately, Tessaloom has no control over this."); break;
    case 707:
        text = tr("The AI model is currently unavailable due to high demand. Unfortunately, Tessaloom has no control "
                  "over this, please try again later.");
        break;
    case 708:
        text = tr("The AI model failed to generate an image for an unknown reason. Unfortunately, Tessaloom has no "
                  "control over this.");
        break;
    case -100: text = tr("api_proxy not inizialized"); break;
    case -99: text = tr("Failed to Validate JSON schema. See application log for details."); break;
    case -98: text = tr("Type not implemented."); break;
    // This text and the next four keep their placeholders open, since only the check that failed
    // knows the values. For -96 the caller passes width, height, minimum width and minimum height
    // in that order, so a translation may move the placeholders but must not renumber them.
    case -97: text = tr("An aspect ratio of %1 is not supported by the select model."); break;
    case -96: text = tr("Image is too small, size is %1x%2 but must be at least %3x%4."); break;
    case -95: text = tr("Image is too big, size is %1x%2 but must be at most %3x%4."); break;
    case -94: text = tr("Image is too big, it has %1 megapixels but must have at most %2."); break;
    case -93: text = tr("The selected model supports at most %1 reference images, you supplied %2."); break;
    case -92: text = tr("You must enter a prompt"); break;
    case -91: text = tr("Model has wrong type for requested operation"); break;
    case -90: text = tr("Image couldn't be encoded"); break;
    case -89: text = tr("Image couldn't be decoded"); break;
    case -88: text = tr("Error reading/writing image file"); break;
    case -87: text = tr("Request timeout"); break;
    case -86: text = tr("Network error"); break;
    default:
        text = !server_text.isEmpty() ? server_text
                                      : QStringLiteral("<TODO: Undescribed error code %1>").arg(int(code));
    }
    // Only codes from -89 downwards get the prefix: -90 does, while -88, -87, -86 and the positive
    // codes keep their bare text.
    if (wrap_internal && code <= -89) {
        // Plain replacement keeps the inner text's own placeholders for the caller.
        QString wrapped = tr("An internal error happened: %1");
        return wrapped.replace(QLatin1String("%1"), text);
    }
    return text;
}

// Nothing fills placeholders on this path. A code whose text has open ones, such as -97, needs its
// caller to complete the text and call mark_error itself, as start_image_gen_or_edit does for the
// aspect ratio.
void base_service::mark_error_with_default_description(base_handle* handle, ApiError code) const
{
    handle->mark_error(code, get_api_error_description(code, QString(), true));
}

} // namespace tl::api_proxy
