#include "account_environment.h"
#include "image_bytes.h"
#include "wait_until.h"
#include "account_settings.h"
#include "api_proxy.h"
#include "fake_ai_proxy.h"
#include "fake_pictures.h"
#include "login_page.h"
#include "prompt_visualizer_service.h"
#include "loomhub_api.h"
#include "sign_in_dialog.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/text_fields.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace stand_in_services_test {

// The tests expect 1365 x 768 and 1024 x 1024 pictures from this model, so it has to be one the
// proxy draws at about 1024 x 1024 pixels; a larger class would break those numbers.
constexpr char image_model_id[] = "795b657a5c5dc749d7e387dd54401467f5d325cd";

// Sizes keep the pixel count and follow the ratio: for 16:9 at 1048576 pixels the width is 1024 *
// 4/3 = 1365.3, cut to 1365, and the height 1024 * 3/4 = 768. A ratio of 0:0 stands for a request
// without one and gives a square.
TEST(StandInPictures, generated_at_the_ratio_and_edits_tinted)
{
    struct
    {
        int w, h;
        QSize size;
    } const ratios[] = {{16, 9, {1365, 768}}, {9, 16, {768, 1365}}, {1, 1, {1024, 1024}}, {0, 0, {1024, 1024}}};
    for (auto const& r : ratios) {
        QImage const picture = QImage::fromData(vireo_test::draw_generated_picture("a red fox", r.w, r.h));
        EXPECT_EQ(picture.size(), r.size) << r.w << ":" << r.h;
    }
    // Other resolution classes: 2K, 4K, 2.8K.
    struct
    {
        int w, h;
        double pixels;
        QSize size;
    } const classes[] = {{1, 1, 4194304, {2048, 2048}}, {1, 1, 16777216, {4096, 4096}}, {16, 9, 8294400, {3840, 2160}}};
    // The third number is the pixel count to reach: 8294400 at 16:9 gives exactly 3840 x 2160.
    for (auto const& c : classes)
        EXPECT_EQ(vireo_test::generated_picture_size(c.w, c.h, c.pixels), c.size) << c.pixels;
    // The prompt has to change the picture, or a test could not tell the answers to two prompts
    // apart.
    EXPECT_NE(vireo_test::draw_generated_picture("a red fox", 1, 1), vireo_test::draw_generated_picture("a blue owl", 1, 1));

    QImage white(40, 30, QImage::Format_RGB32);
    // A QImage made from a size alone holds uninitialised pixels, so it is filled before it serves
    // as the reference.
    white.fill(Qt::white);
    QByteArray const png = vireo_test::image_bytes(white);
    QImage const tinted = QImage::fromData(vireo_test::tint_picture(png, "make it warm"));
    // Stops here on a wrong size, because pixel(5, 5) below needs a picture that decoded.
    ASSERT_EQ(tinted.size(), white.size());
    EXPECT_NE(tinted.pixel(5, 5), white.pixel(5, 5));
    // Bytes that do not decode give an empty array, which the fake proxy turns into a service
    // error.
    EXPECT_TRUE(vireo_test::tint_picture("not a picture", "x").isEmpty());
}

TEST(StandInPictures, the_proxy_client_receives_drawn_pictures)
{
    tl::api_proxy::base_service::register_metatypes();
    vireo_test::fake_ai_proxy proxy;
    proxy.draw_pictures = true;
    tl::api_proxy::api_proxy service;
    // Made before init so that a model list announced early is counted as well.
    QSignalSpy models(&service, &tl::api_proxy::base_service::available_models_changed);
    ASSERT_TRUE(service.init(proxy.root()));
    service.set_auth("token", "1001");
    // wait() reports only emissions that come after it starts, hence the look at the count first.
    ASSERT_TRUE(models.count() > 0 || models.wait(5000));

    QPointer<tl::api_proxy::handle> created = service.generate_image(image_model_id, "a lighthouse", {16, 9}, {});
    // The spy is connected only after the request was made, so this relies on finished being
    // emitted from the event loop and not inside generate_image.
    ASSERT_TRUE(QSignalSpy(created.data(), &tl::api_proxy::handle::finished).wait(10000));
    ASSERT_TRUE(created->ok) << created->error_text.toStdString();
    ASSERT_TRUE(created->result_image.has_value());
    EXPECT_EQ(created->result_image->width(), 1365);
    EXPECT_EQ(created->result_image->height(), 768);

    QPointer<tl::api_proxy::handle> edited =
        service.edit_image(image_model_id, "make it warm", *created->result_image, {});
    ASSERT_TRUE(QSignalSpy(edited.data(), &tl::api_proxy::handle::finished).wait(10000));
    ASSERT_TRUE(edited->ok) << edited->error_text.toStdString();
    // The proxy tints the picture it is sent without resizing it, so the width also shows at what
    // size the client sent it.
    EXPECT_EQ(edited->result_image->width(), 1365);

    // A model of a larger class creates at its size, as the client sizes an
    // edit's picture to it: a 1024 x 1024 edit for it comes back 2048 x 2048.
    char const* const pro_2k = "f376c16d48e98325e71a140801a747609614ca35"; // Nano Banana Pro 2K
    QPointer<tl::api_proxy::handle> large = service.generate_image(pro_2k, "a lighthouse", {1, 1}, {});
    ASSERT_TRUE(QSignalSpy(large.data(), &tl::api_proxy::handle::finished).wait(10000));
    ASSERT_TRUE(large->ok && large->result_image) << large->error_text.toStdString();
    EXPECT_EQ(large->result_image->width(), 2048);
    EXPECT_EQ(large->result_image->height(), 2048);
    tl::api_proxy::ai_model_info const model = service.get_available_models(tl::api_proxy::ai_model_type::image).value(pro_2k);
    // Read from the inside out: limit the edge length, limit the pixel count, then scale up to the
    // model's class. Both limits leave 1024 x 1024 small enough that the last step still has to
    // reach 2048 x 2048.
    EXPECT_EQ(model.upscale_to_model(model.constrain_to_pixel_count(model.constrain_to_edge_length(QSize(1024, 1024)))),
              QSize(2048, 2048));
}

// The stand-in program, started as the run command starts it.
class StandInServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // VIREO_BINARY_DIR has to be a string literal, as it is joined to the path at compile
        // time.
        program.start(QStringLiteral(VIREO_BINARY_DIR "/stand_in/vireo-stand-in-services"), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        // Output can arrive in pieces, so reading goes on until three line ends are in. It gives
        // up when nothing new comes for ten seconds or the program ends.
        while (out.count('\n') < 3 && program.waitForReadyRead(10000))
            out += program.readAllStandardOutput();
        lines = out.split('\n');
        // Three ended lines split into four pieces, the last one empty, so the size is not
        // compared for equality. The tests index lines[0] to lines[2] and depend on this.
        ASSERT_GE(lines.size(), 3) << out.toStdString();
    }
    // Runs even when SetUp failed, so a program that started but printed too little is ended too.
    void TearDown() override
    {
        program.terminate();
        program.waitForFinished(10000);
    }

    // Returns what follows "variable=" on the first line that starts with it, or an empty string
    // when there is none. The "=" is part of the match, so a longer name with the same beginning
    // does not fit.
    QString root(QByteArray const& variable) const
    {
        for (QByteArray const& line : lines)
            if (line.startsWith(variable + "="))
                return QString::fromUtf8(line.mid(variable.size() + 1));
        return {};
    }

    QProcess program;
    QByteArray out;
    QList<QByteArray> lines;
};

TEST_F(StandInServices, the_program_prints_its_roots_and_the_demo_sign_in)
{
    // The order of the lines is checked here only; root() finds its line by name.
    EXPECT_TRUE(lines[0].startsWith("VIREO_ACCOUNT_ROOT=http://127.0.0.1:")) << out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("VIREO_PROXY_ROOT=http://127.0.0.1:")) << out.toStdString();
    EXPECT_EQ(lines[2], "Demo sign-in: e-mail demo@vireo.example, password vireo-demo");
}

// Follows one sign-in through both services: the dialog obtains a token from the account service,
// the token check yields the user id, and the two together are the credentials for the proxy.
TEST_F(StandInServices, the_demo_sign_in_works_and_the_proxy_draws_for_it)
{
    // Done at both ends of the test, so that it neither starts from an earlier sign-in nor leaves
    // its own behind.
    loomhub::account_settings().remove_sign_in();
    loomhub::set_up_account_layer({root("VIREO_ACCOUNT_ROOT"), 5000, QString()}, QString());
    QPointer<loomhub_api> client = loomhub_api::instance();
    {
        loomhub::sign_in_dialog dialog(nullptr);
        dialog.login();
        auto* page = qobject_cast<loomhub::login_page*>(dialog.current_page());
        ASSERT_NE(page, nullptr);
        page->email_field()->setText("demo@vireo.example");
        page->password_field()->setText("vireo-demo");
        // The click only starts the login; the dialog is accepted once the answer has come, so the
        // result is polled.
        page->login_button()->click();
        EXPECT_EVENTUALLY((dialog.result()) == (int(QDialog::Accepted)), 10000);
    }
    QSignalSpy valid(client.data(), &loomhub_api::auth_token_valid);
    client->check_auth_token(client->auth_token());
    ASSERT_TRUE(valid.wait(10000));
    // Has to hold before set_auth below, which dereferences the id.
    ASSERT_TRUE(client->get_uid().has_value());

    tl::api_proxy::base_service::register_metatypes();
    tl::api_proxy::api_proxy service;
    QSignalSpy models(&service, &tl::api_proxy::base_service::available_models_changed);
    ASSERT_TRUE(service.init(root("VIREO_PROXY_ROOT")));
    service.set_auth(client->auth_token(), *client->get_uid());
    ASSERT_TRUE(models.count() > 0 || models.wait(5000));
    QPointer<tl::api_proxy::handle> created = service.generate_image(image_model_id, "a lighthouse", {1, 1}, {});
    ASSERT_TRUE(QSignalSpy(created.data(), &tl::api_proxy::handle::finished).wait(10000));
    EXPECT_TRUE(created->ok) << created->error_text.toStdString();
    EXPECT_EQ(created->result_image->width(), 1024);

    // Deleted here so that the client does not outlive the program it talks to, which TearDown
    // ends.
    delete client.data();
    loomhub::account_settings().remove_sign_in();
}

// "Visual Inspiration" has a catalogue to show under the stand-ins: categories,
// entries, and for an entry its thumbnail, larger picture and prompt.
TEST_F(StandInServices, the_visualizer_serves_a_catalogue)
{
    tl::api_proxy::base_service::register_metatypes();
    tl::api_proxy::prompt_visualizer_service service;
    // The visualizer has its own root below the proxy's; fake_ai_proxy answers catalogue requests
    // only on paths that begin with "/vis/".
    ASSERT_TRUE(service.init(root("VIREO_PROXY_ROOT") + "/vis"));
    service.set_auth("token", "1001");
    // What a handle held when it finished; the service frees it afterwards.
    struct outcome
    {
        // Kept apart from ok, so that a wait ends on a failed request too and the test can print
        // its error.
        bool finished = false;
        bool ok = false;
        QString error;
        std::optional<QList<QPair<QString, QString>>> categories;
        std::optional<QStringList> ids;
        std::optional<QByteArray> raw_data;
        std::optional<QString> prompt;
    };
    // Copies a handle's results into o when it finishes. The slot holds o by reference, so o has
    // to live until then. The handle is also the connection's context, so nothing is called once
    // it is gone.
    auto keep = [](QPointer<tl::api_proxy::prompt_visualizer_handle> const& h, outcome& o) {
        ASSERT_FALSE(h.isNull());
        QObject::connect(h.data(), &tl::api_proxy::prompt_visualizer_handle::finished, h.data(),
                         [&o](tl::api_proxy::prompt_visualizer_handle* done) {
                             // The values are assigned by position and have to follow the order of
                             // outcome's members.
                             o = {true, done->ok, done->error_text, done->categories, done->ids, done->raw_data,
                                  done->prompt};
                         });
    };

    outcome categories, entries, full, prompt;
    keep(service.get_categories(), categories);
    ASSERT_EVENTUALLY(categories.finished, 10000);
    ASSERT_TRUE(categories.ok) << categories.error.toStdString();
    ASSERT_TRUE(categories.categories.has_value());
    EXPECT_GE(categories.categories->size(), 6);

    keep(service.get_similarity("cat-landscapes", 0.5f, 0.5f), entries);
    ASSERT_EVENTUALLY(entries.finished, 10000);
    ASSERT_TRUE(entries.ok && entries.ids.has_value() && !entries.ids->isEmpty());
    QString const first = entries.ids->first();

    // Both requests are under way at once, each with its own outcome, and the wait below needs
    // both to finish.
    keep(service.get_full_size(first), full);
    keep(service.get_prompt(first), prompt);
    ASSERT_EVENTUALLY(full.finished && prompt.finished, 10000);
    ASSERT_TRUE(full.ok && full.raw_data.has_value()) << full.error.toStdString();
    // A picture that does not decode has width 0, so this checks the format as well as the size.
    EXPECT_GT(QImage::fromData(*full.raw_data).width(), 1000);
    ASSERT_TRUE(prompt.ok && prompt.prompt.has_value());
    EXPECT_FALSE(prompt.prompt->isEmpty());
}

} // namespace stand_in_services_test
