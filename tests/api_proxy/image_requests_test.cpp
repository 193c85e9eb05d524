/*
 * Drives image generation and editing against a fake proxy and checks both ends: the JSON body the
 * proxy received and the handle the caller gets back. A typical test calls ready(), sets the
 * pictures or queues the reply the proxy will give, sends a request and waits for the handle to
 * finish before reading its result. Requests start later from the event loop, so a handle deleted
 * early sends nothing, and a refusal arrives through the handle as well. QPointer is used for
 * handles because it turns null once the object is deleted.
 */
#include "image_helpers.h"
#include "proxy_fixture.h"

#include <QJsonArray>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>

using tl::api_proxy::ApiError;
using tl::api_proxy::handle;

namespace image_requests_test {
using namespace vireo_test;

char const* const flux_kontext = "8cee25fd3b05fd2e84fdeda1cee27f208393ec4d"; // no references beside a base image
char const* const flux_pro_1k = "8cecb081e47ca7b3d12a714bce5a3e0ebf1b71a4";  // at most 1000000 pixels

class ImageRequests : public ProxyTest
{
protected:
    // Sums the requests for the three image models used here. Its value matters just as a
    // difference between two calls, before and after the requests under test.
    int proxy_requests() const { return proxy.count("/proxy/" + QString(image_model_id)) + proxy.count(flux_kontext)
                                         + proxy.count(flux_pro_1k); }

    // Needs at least one request already received for the model, since last() is not valid on an
    // empty list; the tests therefore wait for the handle first.
    QJsonObject last_body(QString const& model) const { return proxy.bodies("/proxy/" + model).last(); }
};

TEST_F(ImageRequests, GenerationCarriesARatioAndEditsABaseImage)
{
    ready();
    proxy.images = QStringList{QString::fromLatin1(file_bytes(red_over_blue(16, 16), "PNG").toBase64())};

    QPointer<handle> g = service.generate_image(image_model_id, "a cat", {16, 9}, {});
    ASSERT_TRUE(wait_finished(g));
    EXPECT_TRUE(g->ok) << g->error_text.toStdString();
    QJsonObject body = last_body(image_model_id);
    EXPECT_EQ(body.value("prompt").toString(), "a cat");
    EXPECT_EQ(body.value("aspect_ratio").toObject(), (QJsonObject{{"w", 16}, {"h", 9}}));
    // Generation without references sends a ratio and no pictures; the edit below leaves the ratio
    // out and sends base_image instead.
    EXPECT_FALSE(body.contains("base_image"));
    EXPECT_FALSE(body.contains("reference_images"));

    QPointer<handle> e = service.edit_image(image_model_id, "make it blue", solid(64, 64, 0, 0, 255),
                                            {solid(32, 32, 0, 255, 0)});
    ASSERT_TRUE(wait_finished(e));
    EXPECT_TRUE(e->ok);
    body = last_body(image_model_id);
    EXPECT_FALSE(body.contains("aspect_ratio"));
    // FF D8 opens a JPEG file: an image passed in memory is encoded as JPEG for sending, unlike a
    // file path, whose bytes go out unchanged.
    EXPECT_TRUE(QByteArray::fromBase64(body.value("base_image").toString().toLatin1()).startsWith("\xFF\xD8"));
    ASSERT_EQ(body.value("reference_images").toArray().size(), 1);
    EXPECT_EQ(body.value("license_id").toString(), "account-1");
}

TEST_F(ImageRequests, RefusalsReachTheHandleWithoutAnyRequest)
{
    ready();
    QTemporaryDir dir;
    // request is a function so that a call is made only when the loop reaches it, one at a time
    // and after the count is taken. A null text means that only the code is checked.
    struct row { char const* name; std::function<QPointer<handle>()> request; int code; QString text; };
    // The first row has an empty prompt as well, so its -91 shows that the model type is checked
    // before the prompt. In the pixel row 1001 * 1000 = 1001000 exceeds 1000000, though both round
    // to 1.00 in the text. A missing file and an empty image count as too small, giving -96.
    std::vector<row> const rows{
        {"text model", [&] { return service.generate_image(text_model_id, "", {1, 1}, {}); }, -91,
         "An internal error happened: Model has wrong type for requested operation"},
        {"empty prompt", [&] { return service.generate_image(image_model_id, "", {1, 1}, {}); }, -92,
         "An internal error happened: You must enter a prompt"},
        {"ratio", [&] { return service.generate_image(image_model_id, "p", {2, 4}, {}); }, -97,
         "An internal error happened: An aspect ratio of 2:4 is not supported by the select model."},
        {"too small", [&] { return service.edit_image(image_model_id, "p", solid(13, 20, 0, 0, 0), {}); }, -96,
         "Main Image: An internal error happened: Image is too small, size is 13x20 but must be at least 14x14."},
        {"too big", [&] { return service.edit_image(image_model_id, "p", solid(6001, 14, 0, 0, 0), {}); }, -95,
         "Main Image: An internal error happened: Image is too big, size is 6001x14 but must be at most 6000x6000."},
        {"too many pixels",
         [&] { return service.generate_image(flux_pro_1k, "p", {1, 1}, {solid(1001, 1000, 0, 0, 0)}); }, -94,
         "Reference Image 1: An internal error happened: Image is too big, it has 1.00 megapixels but must have at most 1.00."},
        {"references beside a base",
         [&] { return service.edit_image(flux_kontext, "p", solid(64, 64, 0, 0, 0), {solid(64, 64, 0, 0, 0)}); }, -93,
         "An internal error happened: The selected model supports at most 0 reference images, you supplied 1."},
        {"references without a base",
         [&] { return service.generate_image(flux_kontext, "p", {1, 1}, {solid(64, 64, 0, 0, 0), solid(64, 64, 0, 0, 0)}); },
         -93, "An internal error happened: The selected model supports at most 0 reference images, you supplied 2."},
        {"missing file", [&] { return service.edit_image(image_model_id, "p", dir.filePath("nothing.png"), {}); }, -96,
         QString()},
        {"empty reference", [&] { return service.generate_image(image_model_id, "p", {1, 1}, {fi_image()}); }, -96,
         QString()},
    };
    int const before = proxy_requests();
    for (row const& r : rows) {
        QPointer<handle> h = r.request();
        // A refused call still returns a handle that finishes with an error, in contrast to the
        // unknown model at the end, which gives a null pointer.
        ASSERT_TRUE(h) << r.name;
        ASSERT_TRUE(wait_finished(h)) << r.name;
        EXPECT_FALSE(h->ok) << r.name;
        EXPECT_EQ(int(h->error), r.code) << r.name;
        if (!r.text.isNull()) {
            EXPECT_EQ(h->error_text.toStdString(), r.text.toStdString()) << r.name;
        }
    }
    EXPECT_EQ(proxy_requests(), before);
    EXPECT_TRUE(service.generate_image("0123", "p", {1, 1}, {}).isNull()); // unknown model: no handle at all
}

TEST_F(ImageRequests, HandlesDeletedBeforeTheirStartSendNothing)
{
    ready();
    proxy.images = QStringList{QString::fromLatin1(file_bytes(red_over_blue(16, 16), "PNG").toBase64())};
    QTemporaryDir dir;
    QString const path = dir.filePath("input.png");
    ASSERT_TRUE(red_over_blue(32, 32).save(path));
    struct row { char const* name; std::function<QPointer<handle>(QString const&)> request; };
    std::vector<row> const rows{
        {"generate", [&](QString const& p) { return service.generate_image(image_model_id, p, {1, 1}, {}); }},
        {"edit image", [&](QString const& p) { return service.edit_image(image_model_id, p, solid(32, 32, 0, 0, 0), {}); }},
        {"edit file", [&](QString const& p) { return service.edit_image(image_model_id, p, path, {}); }},
    };
    for (row const& r : rows) {
        int const before = proxy.count("/proxy/" + QString(image_model_id));
        // Deletes the handle right after the call, before the event loop has run and so before the
        // request could start.
        delete r.request("deleted").data();
        ASSERT_TRUE(run_pending_timers()) << r.name; // the start has had its turn
        // A second request proves that the service still works. One more request in total,
        // carrying the prompt "later", shows that the deleted one was not sent.
        QPointer<handle> later = r.request("later");
        ASSERT_TRUE(wait_finished(later)) << r.name;
        EXPECT_TRUE(later->ok) << r.name;
        ASSERT_EQ(proxy.count("/proxy/" + QString(image_model_id)), before + 1) << r.name;
        EXPECT_EQ(last_body(image_model_id).value("prompt").toString(), "later") << r.name;
    }
}

TEST_F(ImageRequests, AHandleDeletedInFlightAbortsItsRequest)
{
    ready();
    vireo_test::fake_http_response late = vireo_test::fake_http_response::json("{}");
    // The answer is held back for 3000 ms while the last check waits 1000 ms at most, so the reply
    // object cannot vanish there through normal completion.
    late.delay_ms = 3000;
    proxy.push_response("/proxy/" + QString(image_model_id), late);
    int const before = proxy.http.request_count();
    QPointer<handle> h = service.generate_image(image_model_id, "slow", {1, 1}, {});
    // Waits until the proxy has the request; deleting earlier would test the unsent case again.
    ASSERT_TRUE(proxy.http.wait_for_requests(before + 1, 5000));
    QPointer<QNetworkReply> in_flight;
    // QNetworkAccessManager is the parent of its replies, so they can be found as children. Path
    // and isRunning() pick out the one for this request.
    for (QNetworkReply* raw : service.service_network_manager()->findChildren<QNetworkReply*>())
        if (raw->url().path().endsWith(image_model_id) && raw->isRunning())
            in_flight = raw;
    ASSERT_TRUE(in_flight);
    delete h.data();
    // The network reply goes, long before the answer would come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return in_flight.isNull(); }, 1000));
}

TEST_F(ImageRequests, LimitsAreInclusiveAndOneMoreReferenceWithoutABase)
{
    ready();
    proxy.images = QStringList{QString::fromLatin1(file_bytes(red_over_blue(16, 16), "PNG").toBase64())};
    // Each request sits on a limit: one reference for a model that allows 0 beside a base, 1000 *
    // 1000 = 1000000 pixels, and 14x14 as the smallest size. All three are under way at once.
    std::vector<QPointer<handle>> const sent{
        service.generate_image(flux_kontext, "p", {1, 1}, {solid(64, 64, 0, 0, 0)}),
        service.edit_image(flux_pro_1k, "p", solid(1000, 1000, 0, 0, 0), {}),
        service.edit_image(image_model_id, "p", solid(14, 14, 0, 0, 0), {}),
    };
    // Receivers first: a handle nobody listens to is deleted when its reply comes.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto const& h : sent)
        spies.push_back(std::make_unique<QSignalSpy>(h.data(), &handle::finished));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A later handle may finish while an earlier one is awaited. wait() sees only new signals,
        // so the recorded count is checked first.
        ASSERT_TRUE(spies[i]->count() > 0 || spies[i]->wait(10000)) << i;
        EXPECT_TRUE(sent[i]->ok) << sent[i]->error_text.toStdString();
    }
}

TEST_F(ImageRequests, ReturnedImagesDecodeUprightWithTheirBytes)
{
    ready();
    for (char const* format : {"PNG", "JPEG"}) {
        QByteArray const bytes = file_bytes(red_over_blue(30, 20), format);
        QByteArray const other = file_bytes(red_over_blue(4, 4), format);
        proxy.images = QStringList{QString::fromLatin1(bytes.toBase64()), QString::fromLatin1(other.toBase64())};
        QSignalSpy tokens(&service, &tl::api_proxy::base_service::token_info_updated);
        QPointer<handle> h = service.generate_image(image_model_id, "p", {1, 1}, {});
        ASSERT_TRUE(wait_finished(h)) << format;
        ASSERT_TRUE(h->ok) << format;
        ASSERT_TRUE(h->result_image.has_value());
        EXPECT_EQ(h->result_image->width(), 30); // the second image is ignored
        // Pixels are stored as B, G, R, A, so index 2 is red and index 0 blue. Of 20 rows the
        // upper 10 are red, which puts row 2 in red and row 17 in blue. The threshold of 200
        // leaves room for JPEG loss.
        EXPECT_GT(pixel_at(*h->result_image, 3, 2)[2], 200) << format;  // red at the top
        EXPECT_GT(pixel_at(*h->result_image, 3, 17)[0], 200) << format; // blue at the bottom
        EXPECT_EQ(h->result_bytes, bytes);
        EXPECT_EQ(tokens.count(), 1);
        EXPECT_EQ(h->reply_token_info.used, 12);
    }
}

// Every reply ends in a picture or a marked error, never a success without one.
TEST_F(ImageRequests, PaletteImageDecodesUndecodableFailsEmptyListIs704)
{
    ready();
    QByteArray const palette = file_bytes(red_over_blue(8, 8).convertToFormat(QImage::Format_Indexed8), "PNG");
    proxy.images = QStringList{QString::fromLatin1(palette.toBase64())};
    QPointer<handle> h = service.generate_image(image_model_id, "p", {1, 1}, {});
    ASSERT_TRUE(wait_finished(h));
    EXPECT_TRUE(h->ok) << h->error_text.toStdString();
    ASSERT_TRUE(h->result_image.has_value());
    EXPECT_EQ(h->result_image->width(), 8);
    EXPECT_EQ(h->result_bytes, palette);

    // Valid base64 around bytes that are no picture, so the failure comes from image decoding and
    // not from the base64 step.
    proxy.images = QStringList{QString::fromLatin1(QByteArray("not a picture").toBase64())};
    QPointer<handle> broken = service.generate_image(image_model_id, "p", {1, 1}, {});
    ASSERT_TRUE(wait_finished(broken));
    EXPECT_EQ(broken->error, ApiError::decoding_failed);
    EXPECT_FALSE(broken->result_image.has_value());

    // A reply with an empty list has nothing to decode and gets its own error, with no bytes
    // stored.
    proxy.images = QStringList{};
    QPointer<handle> none = service.generate_image(image_model_id, "p", {1, 1}, {});
    ASSERT_TRUE(wait_finished(none));
    EXPECT_EQ(none->error, ApiError::no_image_returned);
    EXPECT_FALSE(none->result_bytes.has_value());
}

// Replies that once finished as successes without a picture, and optional
// members sent as null.
TEST_F(ImageRequests, HostileAndNullMemberRepliesEndInOneClearOutcome)
{
    ready();
    struct row { char const* file; bool pictured; };
    row const rows[] = {{"proxy-reply-grey-png.json", true}, {"proxy-reply-bad-base64.json", false}};
    for (row const& r : rows) {
        SCOPED_TRACE(r.file);
        QFile file(QStringLiteral(VIREO_TEST_DIR "/data/hostile/") + r.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        proxy.push_response("/proxy/" + QString(image_model_id), fake_http_response::json(file.readAll()));
        QPointer<handle> h = service.generate_image(image_model_id, "p", {1, 1}, {});
        ASSERT_TRUE(wait_finished(h));
        EXPECT_EQ(h->ok, r.pictured) << h->error_text.toStdString();
        EXPECT_EQ(h->result_image.has_value(), r.pictured);
        if (r.pictured) {
            EXPECT_EQ(h->result_image->width(), 2);
            // Four bytes per pixel are required whatever form the picture was stored in, as
            // pixel_at() relies on that step.
            EXPECT_EQ(h->result_image->bytes_per_pixel(), 4);
        } else {
            EXPECT_EQ(h->error, ApiError::decoding_failed);
            EXPECT_TRUE(h->error_text.startsWith("Output Image: ")) << h->error_text.toStdString();
        }
    }

    QByteArray const png = file_bytes(red_over_blue(8, 8), "PNG");
    // vendor_detail is sent as null and must not spoil an otherwise good reply. The raw string
    // literal is split so that the base64 picture fits in between.
    proxy.push_response("/proxy/" + QString(image_model_id), fake_http_response::json(R"({"ok": true, "token_limit": 5, "token_used": 1, "vendor_detail": null, "data": {"images": [")"
                 + png.toBase64() + R"("]}})"));
    QPointer<handle> h = service.generate_image(image_model_id, "p", {1, 1}, {});
    ASSERT_TRUE(wait_finished(h));
    EXPECT_TRUE(h->ok) << h->error_text.toStdString();
    EXPECT_TRUE(h->result_image.has_value());
}

TEST_F(ImageRequests, EditFromAFileSendsTheFileBytesUnchanged)
{
    ready();
    proxy.images = QStringList{QString::fromLatin1(file_bytes(red_over_blue(16, 16), "PNG").toBase64())};
    QTemporaryDir dir;
    QString const path = dir.filePath("input.png");
    QByteArray const bytes = file_bytes(red_over_blue(64, 32), "PNG");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QPointer<handle> h = service.edit_image(image_model_id, "p", path, {});
    ASSERT_TRUE(wait_finished(h));
    EXPECT_TRUE(h->ok) << h->error_text.toStdString();
    // Decoded again, the body must match the file byte for byte, which rules out encoding the
    // picture anew on the way.
    EXPECT_EQ(QByteArray::fromBase64(last_body(image_model_id).value("base_image").toString().toLatin1()), bytes);

    QString const tiny = dir.filePath("tiny.png");
    red_over_blue(8, 8).save(tiny);
    QPointer<handle> small = service.edit_image(image_model_id, "p", tiny, {});
    ASSERT_TRUE(wait_finished(small));
    EXPECT_EQ(small->error, ApiError::image_too_small);

    // A file that cannot be decoded has the size 0 x 0 in the text.
    QString const broken = dir.filePath("broken.png");
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    QPointer<handle> undecodable = service.edit_image(image_model_id, "p", broken, {});
    ASSERT_TRUE(wait_finished(undecodable));
    // Treated as 0x0, the file falls below the 14x14 minimum, so it is reported as too small and
    // not as a decoding failure.
    EXPECT_EQ(undecodable->error, ApiError::image_too_small);
    EXPECT_TRUE(undecodable->error_text.contains("size is 0x0 but")) << undecodable->error_text.toStdString();
}

} // namespace image_requests_test
