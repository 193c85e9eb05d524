/*
 * Compares the text for each listed API error code with a table and looks up two strings in the
 * German translation. The first test passes each row's code and server message to
 * get_api_error_description() and checks the exact sentence. The second asks a QTranslator
 * directly and does not install it, so the first test sees English whichever runs first.
 */
#include "api_proxy.h"

#include <QTranslator>

#include <gtest/gtest.h>

using tl::api_proxy::ApiError;

TEST(ErrorTexts, TableUnknownCodesAndWrapping)
{
    tl::api_proxy::api_proxy service;
    QString const support = QString::fromLatin1(tl::api_proxy::support_address);
    // server is the message sent along with a code. The rows show when it counts: 103 has no text
    // of its own and returns it, 500 has one and ignores "server words", and 103 with an empty
    // message gives the marked fallback text.
    struct row { int code; QString server; QString expected; };
    // Wraps negative codes, though -86, -87 and -88 are expected without it. arg() fills only the
    // outer %1, so a %1 inside the inserted text, as for -97, remains.
    QString const internal = "An internal error happened: %1";
    row const rows[] = {
        {0, "", "No error"},
        {101, "x", "You are not authorized to use this service. Please contact " + support + "."},
        {104, "", "You are not authorized to use this service. Please contact " + support + "."},
        {201, "", "The application sent invalid data."},
        {500, "server words", "Your tokens are empty. Please purchase a new package or wait until your subscription renews."},
        {703, "", "Service not available. Please contact " + support + "."},
        {705, "", "The AI model does not understand the prompt. Please try a different prompt."},
        {103, "Told by the server", "Told by the server"},
        {103, "", "<TODO: Undescribed error code 103>"},
        {701, "", "<TODO: Undescribed error code 701>"},
        {-120, "", internal.arg("<TODO: Undescribed error code -120>")},
        {-100, "", internal.arg("api_proxy not inizialized")},
        {-89, "", internal.arg("Image couldn't be decoded")},
        {-88, "", "Error reading/writing image file"},
        {-86, "", "Network error"},
        {-92, "", internal.arg("You must enter a prompt")},
        {102, "", "You are not authorized to use this service. Please contact " + support + "."},
        {200, "", "Some data is missing to process the request. Please contact " + support
                      + " if you cannot resolve the issue yourself."},
        {501, "", "Your tokens are empty. Please purchase a new package or wait until your subscription renews."},
        {700, "", "Service unavailable. Please try again later. If the problem persists, please contact " + support + "."},
        {702, "", "Service unavailable. Please try again later. If the problem persists, please contact " + support + "."},
        {704, "", "The AI model did not return an image. This could be due to a content filter used by the service "
                  "provider, which may have filtered the prompt or the resulting image. Unfortunately, Tessaloom has no "
                  "control over this. We therefore recommend that you try a different prompt or a different AI provider."},
        {706, "", "Service detected sensitive content. Unfortunately, Tessaloom has no control over this."},
        {707, "", "The AI model is currently unavailable due to high demand. Unfortunately, Tessaloom has no control over "
                  "this, please try again later."},
        {708, "", "The AI model failed to generate an image for an unknown reason. Unfortunately, Tessaloom has no "
                  "control over this."},
        {-99, "", internal.arg("Failed to Validate JSON schema. See application log for details.")},
        {-98, "", internal.arg("Type not implemented.")},
        {-97, "", internal.arg("An aspect ratio of %1 is not supported by the select model.")},
        {-96, "", internal.arg("Image is too small, size is %1x%2 but must be at least %3x%4.")},
        {-95, "", internal.arg("Image is too big, size is %1x%2 but must be at most %3x%4.")},
        {-94, "", internal.arg("Image is too big, it has %1 megapixels but must have at most %2.")},
        {-93, "", internal.arg("The selected model supports at most %1 reference images, you supplied %2.")},
        {-91, "", internal.arg("Model has wrong type for requested operation")},
        {-90, "", internal.arg("Image couldn't be encoded")},
        {-87, "", "Request timeout"},
    };
    // Converted to std::string so that a mismatch prints as readable text, with the code beside
    // it.
    for (row const& r : rows)
        EXPECT_EQ(service.get_api_error_description(ApiError(r.code), r.server, true).toStdString(), r.expected.toStdString())
            << r.code;
    // With false as the last argument the same text comes back without the wrapping.
    EXPECT_EQ(service.get_api_error_description(ApiError(-100), "", false), "api_proxy not inizialized");
    // The wrapping keeps the inner placeholders for the caller.
    QString const ratio = service.get_api_error_description(ApiError::aspect_ratio_not_supported, "", true).arg("7:3");
    EXPECT_EQ(ratio, "An internal error happened: An aspect ratio of 7:3 is not supported by the select model.");
    // An ApiError compares with a plain int by its code, on either side of the operator; the
    // second check also fixes service_retry at 700.
    EXPECT_TRUE(ApiError(-93) < -89);
    EXPECT_TRUE(700 == ApiError::service_retry);
}

TEST(ErrorTexts, GermanCatalogueTranslatesTheTable)
{
    QTranslator translator;
    // The path starts with :/, so the translation has to be compiled in as a Qt resource. Without
    // it the lookups below would find nothing, so the test stops.
    ASSERT_TRUE(translator.load(":/translations/corvane_de"));
    // A lookup needs both the class name as context and the exact English source text; moving a
    // string to another class or rewording it loses the German version.
    EXPECT_EQ(translator.translate("tl::api_proxy::base_service", "Network error"), "Netzwerkfehler");
    EXPECT_EQ(translator.translate("tl::api_proxy::api_proxy", "Main Image"), "Hauptbild");
}
