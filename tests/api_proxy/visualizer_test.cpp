/*
 * Runs the prompt visualizer client against a fake server and checks both ends: what the client
 * sends and what its handles report. A test fills the fake with data or queued replies, calls
 * ready(), starts an operation and waits for the finished signal of the handle it got. Results are
 * read from the handle, while requests are read from the fake and from the URLs recorded by the
 * fixture. Token refreshes may run in between, so several checks look for a particular request and
 * not for a fixed sequence.
 */
#include "fake_ai_proxy.h"
#include "image_helpers.h"
#include "prompt_visualizer_service.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tl::api_proxy::ApiError;
using tl::api_proxy::prompt_visualizer_handle;
using tl::api_proxy::prompt_visualizer_service;
namespace thumbnail = tl::api_proxy::prompt_visualizer;

namespace visualizer_test {
using namespace vireo_test;

// The fake is declared before the service, so the service is destroyed first, while the server it
// talks to still exists.
class Visualizer : public ::testing::Test
{
protected:
    Visualizer()
    {
        tl::api_proxy::base_service::register_metatypes();
        // Takes the URL from the client's own reply object, before the server has parsed it. Both
        // network managers are hooked up because requests are divided between them, and this
        // happens before init so that no finished request is missed.
        auto const record = [this](QNetworkReply* r) { urls.append(r->url().toString()); };
        QObject::connect(service.service_network_manager(), &QNetworkAccessManager::finished, record);
        QObject::connect(service.thumbnail_manager(), &QNetworkAccessManager::finished, record);
    }

    // Does not wait for the first token information, so that request can still be running when a
    // test starts its own.
    void ready()
    {
        ASSERT_TRUE(service.init(proxy.root() + "/vis"));
        service.set_auth("token-1", "account-1");
    }

    // The spy is attached after the operation was started. This works because the signal comes
    // from the event loop, so the call has to follow before the loop runs again; a signal emitted
    // earlier would be missed and the wait would time out.
    static bool wait(prompt_visualizer_handle* h)
    {
        QSignalSpy spy(h, &prompt_visualizer_handle::finished);
        return spy.wait(10000);
    }

    fake_ai_proxy proxy;
    prompt_visualizer_service service;
    QStringList urls; // as the client built them
};

// Without a server address the operations return a null handle instead of one that reports an
// error, so callers have to check for null. Both forms of get_similarity are covered, text id and
// image.
TEST_F(Visualizer, BeforeInitEveryOperationGivesNothing)
{
    EXPECT_TRUE(service.get_categories().isNull());
    EXPECT_TRUE(service.get_similarity(QString(), 0.5f, 0.1f).isNull());
    EXPECT_TRUE(service.get_similarity(solid(8, 8, 0, 0, 0), 0.5f, 0.1f).isNull());
    EXPECT_TRUE(service.get_thumbnail("a", thumbnail::small).isNull());
    EXPECT_TRUE(service.get_full_size("a").isNull());
    EXPECT_TRUE(service.get_prompt("a").isNull());
    EXPECT_EQ(proxy.http.request_count(), 0);
}

TEST_F(Visualizer, UrlsAndResults)
{
    ready();
    QString const root = proxy.root() + "/vis";
    // The groups are flattened into one list. An item without an id is kept with an empty one, as
    // for "Odd", and an entry that has a name but no item list, "lonely", adds nothing.
    proxy.vis_categories = QJsonArray{
        QJsonArray{"group", QJsonArray{QJsonObject{{"name", "Portraits"}, {"id", "c1"}}, QJsonObject{{"name", "Odd"}}}},
        QJsonArray{"lonely"},
    };
    proxy.vis_ids = QStringList{"e1", "e2"};
    QByteArray const thumb = file_bytes(red_over_blue(20, 10), "PNG");
    proxy.vis_thumbnails.insert("e1", thumb);
    proxy.vis_full_images.insert("e1", "full bytes");
    proxy.vis_prompts.insert("e1", "a red roof");

    QPointer<prompt_visualizer_handle> categories = service.get_categories();
    ASSERT_TRUE(wait(categories));
    ASSERT_TRUE(categories->categories.has_value());
    QList<QPair<QString, QString>> const expected{{"Portraits", "c1"}, {"Odd", ""}};
    EXPECT_EQ(*categories->categories, expected);
    // A categories reply brings no token usage, unlike the full-size reply further down.
    EXPECT_FALSE(categories->reply_token_info.valid);

    QPointer<prompt_visualizer_handle> similar = service.get_similarity(QString(), 0.18f, 0.5f);
    ASSERT_TRUE(wait(similar));
    EXPECT_EQ(similar->ids, (QStringList{"e1", "e2"}));
    QJsonObject const sent = proxy.bodies("/visualizer/id").last();
    EXPECT_EQ(sent.value("id").toString(), "");
    // The value starts as a float, so it is compared with the widened float; 0.18 written as a
    // double is a slightly different number. 0.5 is exact in both types.
    EXPECT_EQ(sent.value("alpha").toDouble(), double(0.18f));
    EXPECT_EQ(sent.value("randomness").toDouble(), 0.5);

    QPointer<prompt_visualizer_handle> by_image = service.get_similarity(solid(32, 32, 0, 0, 255), 1.0f, 0.0f);
    ASSERT_TRUE(wait(by_image));
    EXPECT_TRUE(by_image->ids.has_value());
    // The picture travels as base64 inside the JSON body; once decoded it must begin with the JPEG
    // start marker.
    EXPECT_TRUE(QByteArray::fromBase64(proxy.bodies("/visualizer/image").last().value("image_b64").toString().toLatin1())
                    .startsWith("\xFF\xD8"));

    QPointer<prompt_visualizer_handle> small = service.get_thumbnail("e1", thumbnail::small);
    ASSERT_TRUE(wait(small));
    ASSERT_TRUE(small->image_data.has_value());
    EXPECT_EQ(small->image_data->width(), 20);
    // Index 2 is the red channel.
    EXPECT_GT(pixel_at(*small->image_data, 2, 1)[2], 200); // red on top
    // Thumbnails are fetched by a plain GET, without a body and without the account's credentials.
    auto const& thumb_request = proxy.http.requests().last();
    EXPECT_EQ(thumb_request.method, "GET");
    EXPECT_TRUE(thumb_request.body.isEmpty());
    EXPECT_FALSE(thumb_request.has_header("Authorization"));

    // Created only now, so it counts just the token updates that arrive from the full-size request
    // onwards.
    QSignalSpy tokens(&service, &tl::api_proxy::base_service::token_info_updated);
    QPointer<prompt_visualizer_handle> full = service.get_full_size("e1");
    ASSERT_TRUE(wait(full));
    EXPECT_EQ(full->raw_data, QByteArray("full bytes"));
    EXPECT_TRUE(full->reply_token_info.valid);
    EXPECT_GE(tokens.count(), 1);

    QPointer<prompt_visualizer_handle> prompt = service.get_prompt("e1");
    ASSERT_TRUE(wait(prompt));
    EXPECT_EQ(prompt->prompt, QString("a red roof"));

    QPointer<prompt_visualizer_handle> large = service.get_thumbnail("e1", thumbnail::large);
    ASSERT_TRUE(wait(large));
    // Nothing was stored for "e2", so this request fails, but its URL is still recorded and
    // completes the three sizes: 135 for small, 270 for medium and 540 for large.
    QPointer<prompt_visualizer_handle> medium = service.get_thumbnail("e2", thumbnail::medium);
    ASSERT_TRUE(wait(medium));
    EXPECT_EQ(medium->error, ApiError::network_error); // the fake has no such thumbnail

    // Only presence is checked, not order, because the token request can fall anywhere between the
    // others.
    for (QString const& url : {root + "/categories", root + "/visualizer/id", root + "/visualizer/image",
                               root + "/e1/thumb/135", root + "/e1/full", root + "/e1/prompt", root + "/e1/thumb/540",
                               root + "/e2/thumb/270", root + "/token-info"})
        EXPECT_TRUE(urls.contains(url)) << url.toStdString() << "\n in " << urls.join("\n").toStdString();
}

TEST_F(Visualizer, FailuresAndResends)
{
    ready();
    proxy.vis_ids = QStringList{"e1"};
    struct row { char const* name; fake_http_response response; int code; };
    // A single element that is not a string fails the whole reply, although "a" alone would be
    // usable.
    QByteArray const bad_ids = R"({"ok":true,"ids":["a",3]})";
    // The image is there, but token_limit is the only token field, and the reply is expected to be
    // rejected as a whole.
    QByteArray const no_tokens = R"({"ok":true,"image_b64":"AAAA","token_limit":3})";
    row const rows[] = {
        {"ids not strings", fake_http_response::json(bad_ids), -99},
        {"service error", fake_http_response::json(R"({"ok":false,"message_id":703})"), 703},
    };
    // A code sent by the service, here 703, is passed on unchanged as the handle's error, while a
    // malformed reply gets the client's own negative code.
    for (row const& r : rows) {
        proxy.push_response("/visualizer/id", r.response);
        QPointer<prompt_visualizer_handle> h = service.get_similarity("x", 0.5f, 0.5f);
        ASSERT_TRUE(wait(h)) << r.name;
        EXPECT_EQ(int(h->error), r.code) << r.name;
    }
    proxy.push_response("/full", fake_http_response::json(no_tokens));
    QPointer<prompt_visualizer_handle> full = service.get_full_size("e1");
    ASSERT_TRUE(wait(full));
    EXPECT_EQ(full->error, ApiError::schema_error);

    // Unlike 703 above, code 700 makes the client send the request again. The fake has one such
    // error queued, so the second attempt gets its normal answer and the caller sees a single,
    // successful finish.
    proxy.push_service_error("/visualizer/id", 700, "busy", 300);
    // The rows above used the same path, so only the difference counts: one refused attempt plus
    // one resend makes two.
    int const before = proxy.count("/visualizer/id");
    QPointer<prompt_visualizer_handle> again = service.get_similarity("x", 0.5f, 0.5f);
    ASSERT_TRUE(wait(again));
    EXPECT_TRUE(again->ok);
    EXPECT_EQ(proxy.count("/visualizer/id"), before + 2);
}

TEST_F(Visualizer, CancelledOrUnheardHandlesAreDeletedAndNeverEmit)
{
    ready();
    int const before = proxy.count("/categories");
    QPointer<prompt_visualizer_handle> cancelled = service.get_categories();
    QSignalSpy never(cancelled.data(), &prompt_visualizer_handle::finished);
    // Cancelled before the event loop has run, so the request is still unsent and the fake's count
    // must not change.
    cancelled->cancel();
    // The handle is not deleted inside cancel(), which is why a spy can still be attached to it
    // here.
    QSignalSpy gone(cancelled.data(), &QObject::destroyed);
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_EQ(never.count(), 0);
    EXPECT_EQ(proxy.count("/categories"), before); // nothing sent

    // Nobody listens to finished on this handle, yet it must be deleted all the same; callers may
    // drop a handle without leaking it.
    QPointer<prompt_visualizer_handle> unheard = service.get_categories();
    QSignalSpy unheard_gone(unheard.data(), &QObject::destroyed);
    ASSERT_TRUE(unheard_gone.wait(5000));
}

// A finished handle, with its decoded picture, goes once its receivers have
// read it, whether the request was answered or refused before it was sent.
TEST_F(Visualizer, FinishedHandlesAreFreedOnceHandedOn)
{
    ready();
    proxy.vis_thumbnails.insert("e1", file_bytes(red_over_blue(20, 10), "PNG"));
    // Three ways to end: a decoded picture, a refusal before sending because ".." is not accepted
    // as an id, and a JSON answer.
    QPointer<prompt_visualizer_handle> const handles[] = {service.get_thumbnail("e1", thumbnail::small),
                                                           service.get_prompt(".."), service.get_categories()};
    int read = 0;
    for (QPointer<prompt_visualizer_handle> const& h : handles) {
        ASSERT_FALSE(h.isNull());
        QObject::connect(h.data(), &prompt_visualizer_handle::finished, &service,
                         [&read](prompt_visualizer_handle* done) {
                             // Reads the result inside the signal, while the handle is certain to
                             // exist. A handle adds one if it carries a picture, a failure or
                             // categories, so a total of 3 means that the results were still in
                             // place on delivery.
                             read += done->image_data.has_value() || !done->ok || done->categories.has_value() ? 1 : 0;
                         });
    }
    for (QPointer<prompt_visualizer_handle> const& h : handles)
        ASSERT_EVENTUALLY(h.isNull(), 5000);
    EXPECT_EQ(read, 3);
    // Checks the service's object tree as well, in case a handle other than the three was left
    // behind.
    EXPECT_TRUE(service.findChildren<prompt_visualizer_handle*>().isEmpty());
}

TEST_F(Visualizer, IdsTravelAsOneEncodedPathSegment)
{
    ready();
    QString const root_host = QUrl(proxy.root()).host();
    // Token refreshes may come in between: the last request of the operation.
    auto last_path = [this](QString const& ending) {
        // Searches from the newest request backwards. If nothing matches, the result is an empty
        // string, which fails the check on the number of path parts below.
        QList<fake_http_request> const& all = proxy.http.requests();
        for (int i = all.size() - 1; i >= 0; --i)
            if (QString::fromUtf8(all[i].path).endsWith(ending))
                return QString::fromUtf8(all[i].path);
        return QString();
    };
    // These ids contain characters that mean something in a URL: separators, query and fragment
    // marks, a host prefix, a percent sign. "..." is an ordinary name, unlike "." and "..". The
    // data is stored under the raw id, so an operation succeeds only if the id reaches the fake
    // unchanged.
    for (QString const id : {"../x?y#z", "...", "a/b", "//evil.example/x", "@evil.example", "100% ok"}) {
        proxy.vis_thumbnails.insert(id, file_bytes(red_over_blue(20, 10), "PNG"));
        proxy.vis_full_images.insert(id, "full bytes");
        proxy.vis_prompts.insert(id, "prompt of " + id);

        QPointer<prompt_visualizer_handle> small = service.get_thumbnail(id, thumbnail::small);
        ASSERT_TRUE(wait(small)) << id.toStdString();
        EXPECT_TRUE(small->image_data.has_value()) << id.toStdString();
        QString const thumb_path = last_path("/thumb/135");
        QPointer<prompt_visualizer_handle> full = service.get_full_size(id);
        ASSERT_TRUE(wait(full)) << id.toStdString();
        EXPECT_EQ(full->raw_data, QByteArray("full bytes")) << id.toStdString();
        QString const full_path = last_path("/full");
        QPointer<prompt_visualizer_handle> prompt = service.get_prompt(id);
        ASSERT_TRUE(wait(prompt)) << id.toStdString();
        EXPECT_EQ(prompt->prompt, "prompt of " + id);
        QString const prompt_path = last_path("/prompt");

        // The id is exactly one segment between the root and the operation.
        for (auto const& [path, tail] : {std::pair{thumb_path, QStringList{"thumb", "135"}},
                                         {full_path, QStringList{"full"}},
                                         {prompt_path, QStringList{"prompt"}}}) {
            // For "a/b" the path /vis/a%2Fb/thumb/135 splits into "", "vis", "a%2Fb", "thumb" and
            // "135". That is 3 + 2 parts, and index 5 - 2 - 1 = 2 decodes to "a/b". With a bare
            // slash there would be six parts and the tested one would be just "b".
            QStringList parts = path.split('/');
            ASSERT_GE(parts.size(), 3 + tail.size()) << path.toStdString();
            EXPECT_EQ(parts.mid(parts.size() - tail.size()), tail) << path.toStdString();
            EXPECT_EQ(QUrl::fromPercentEncoding(parts.at(parts.size() - tail.size() - 1).toUtf8()), id)
                << path.toStdString();
            EXPECT_TRUE(path.startsWith("/vis/")) << path.toStdString();
            // A bare question mark or hash would end the path early and turn the rest of the id
            // into a query or fragment.
            EXPECT_FALSE(path.contains('?') || path.contains('#')) << path.toStdString();
        }
    }
    // Ids such as "//evil.example/x" or "@evil.example" could replace the host if they were joined
    // to the root unescaped.
    for (QString const& url : urls)
        EXPECT_EQ(QUrl(url).host(), root_host) << url.toStdString();
}

// Percent-encoding does not help with "." and "..", since dots are unreserved characters and URL
// handling may resolve such segments as steps in the path. They are therefore refused before a
// request is made.
TEST_F(Visualizer, IdsThatArePathStepsAreRefused)
{
    ready();
    int const before = proxy.http.request_count();
    for (QString const id : {".", ".."}) {
        // With a thumbnail stored under this id, a failure cannot be put down to missing data.
        proxy.vis_thumbnails.insert(id, file_bytes(red_over_blue(20, 10), "PNG"));
        QPointer<prompt_visualizer_handle> const requests[] = {service.get_thumbnail(id, thumbnail::large),
                                                               service.get_full_size(id), service.get_prompt(id)};
        // The three handles may finish during the same turn of the event loop, so their spies are
        // all attached before the first wait. QSignalSpy cannot be copied, hence the pointers.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPointer<prompt_visualizer_handle> const& h : requests)
            spies.push_back(std::make_unique<QSignalSpy>(h.data(), &prompt_visualizer_handle::finished));
        // A handle may have finished while an earlier one was being waited for; its count is then
        // already 1 and a further wait would only time out.
        for (auto const& spy : spies)
            ASSERT_TRUE(spy->count() == 1 || spy->wait(5000)) << id.toStdString();
        for (QPointer<prompt_visualizer_handle> const& h : requests) {
            ASSERT_TRUE(h);
            EXPECT_FALSE(h->ok);
            // The refusal is still reported through the finished signal, with an error code and no
            // result, so callers handle it like other failures.
            EXPECT_EQ(h->error, ApiError::encoding_failed);
            EXPECT_FALSE(h->image_data || h->raw_data || h->prompt);
        }
    }
    EXPECT_EQ(proxy.http.request_count(), before) << "nothing is sent";
}

} // namespace visualizer_test
