#include "api_proxy.h"
#include "fake_ai_proxy.h"
#include "fake_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr char image_model_id[] = "795b657a5c5dc749d7e387dd54401467f5d325cd";

TEST(StandInPictures, generated_at_the_ratio_and_edits_tinted)
{
    struct
    {
        int w, h;
        QSize size;
    } const ratios[] = {{16, 9, {1024, 576}}, {9, 16, {576, 1024}}, {1, 1, {1024, 1024}}, {0, 0, {1024, 1024}}};
    for (auto const& r : ratios) {
        QImage const picture = QImage::fromData(vireo_test::draw_generated_picture("a red fox", r.w, r.h));
        EXPECT_EQ(picture.size(), r.size) << r.w << ":" << r.h;
    }
    EXPECT_NE(vireo_test::draw_generated_picture("a red fox", 1, 1), vireo_test::draw_generated_picture("a blue owl", 1, 1));

    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        white.save(&buffer, "PNG");
    }
    QImage const tinted = QImage::fromData(vireo_test::tint_picture(png, "make it warm"));
    ASSERT_EQ(tinted.size(), white.size());
    EXPECT_NE(tinted.pixel(5, 5), white.pixel(5, 5));
    EXPECT_TRUE(vireo_test::tint_picture("not a picture", "x").isEmpty());
}

TEST(StandInPictures, the_proxy_client_receives_drawn_pictures)
{
    tl::api_proxy::base_service::register_metatypes();
    vireo_test::fake_ai_proxy proxy;
    proxy.draw_pictures = true;
    tl::api_proxy::api_proxy service;
    QSignalSpy models(&service, &tl::api_proxy::base_service::available_models_changed);
    ASSERT_TRUE(service.init(proxy.root()));
    service.set_auth("token", "1001");
    ASSERT_TRUE(models.count() > 0 || models.wait(5000));

    QPointer<tl::api_proxy::handle> created = service.generate_image(image_model_id, "a lighthouse", {16, 9}, {});
    ASSERT_TRUE(QSignalSpy(created.data(), &tl::api_proxy::handle::finished).wait(10000));
    ASSERT_TRUE(created->ok) << created->error_text.toStdString();
    ASSERT_TRUE(created->result_image.has_value());
    EXPECT_EQ(created->result_image->width(), 1024);
    EXPECT_EQ(created->result_image->height(), 576);

    QPointer<tl::api_proxy::handle> edited =
        service.edit_image(image_model_id, "make it warm", *created->result_image, {});
    ASSERT_TRUE(QSignalSpy(edited.data(), &tl::api_proxy::handle::finished).wait(10000));
    ASSERT_TRUE(edited->ok) << edited->error_text.toStdString();
    EXPECT_EQ(edited->result_image->width(), 1024);
}

TEST(StandInServices, the_program_prints_its_roots_and_the_demo_sign_in)
{
    QProcess program;
    program.start(QStringLiteral(VIREO_BINARY_DIR "/stand_in/vireo-stand-in-services"), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    while (out.count('\n') < 3 && program.waitForReadyRead(10000))
        out += program.readAllStandardOutput();
    program.terminate();
    program.waitForFinished(10000);
    QList<QByteArray> const lines = out.split('\n');
    ASSERT_GE(lines.size(), 3) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("VIREO_ACCOUNT_ROOT=http://127.0.0.1:")) << out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("VIREO_PROXY_ROOT=http://127.0.0.1:")) << out.toStdString();
    EXPECT_EQ(lines[2], "Demo sign-in: e-mail demo@vireo.example, password vireo-demo");
}

} // namespace
