// The pictures of a request made ready off the GUI thread: scaled to the
// size the model takes, encoded as the bytes the request uploads, and handed
// back on the preparer's thread.
#include "request_preparer.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include "wait_until.h"

#include <iterator>
#include <memory>

namespace request_preparer_test {

QImage solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

TEST(RequestPictures, each_picture_goes_at_its_size_as_a_jpeg_of_its_pixels)
{
    struct Case
    {
        char const* name;
        QImage source;
        QSize size;
        bool main;
    };
    Case const cases[] = {
        {"upscaled main", solid(300, 200, qRgb(200, 40, 40)), QSize(1536, 1024), true},
        {"scaled down reference", solid(1200, 900, qRgb(40, 200, 40)), QSize(400, 300), false},
        {"as rendered", solid(64, 48, qRgb(40, 40, 200)), QSize(64, 48), true},
        // Transparent pixels go white, as every upload.
        {"transparent", solid(32, 32, qRgba(0, 0, 0, 0)), QSize(32, 32), false},
    };
    QList<vireo::request_picture> pictures;
    for (Case const& c : cases)
        pictures.append({c.source, c.size, c.main});
    vireo::prepared_pictures const ready = vireo::prepare_request_pictures(pictures);
    ASSERT_TRUE(ready.ok);
    ASSERT_EQ(ready.pictures.size(), int(std::size(cases)));
    for (int i = 0; i < ready.pictures.size(); ++i) {
        Case const& c = cases[i];
        EXPECT_EQ(ready.pictures[i].size, c.size) << c.name;
        QImage const sent = QImage::fromData(ready.pictures[i].jpeg, "JPEG");
        ASSERT_FALSE(sent.isNull()) << c.name;
        EXPECT_EQ(sent.size(), c.size) << c.name;
        QRgb const want = qAlpha(c.source.pixel(0, 0)) == 0 ? qRgb(255, 255, 255) : c.source.pixel(0, 0);
        QRgb const got = sent.pixel(sent.width() / 2, sent.height() / 2);
        EXPECT_NEAR(qRed(got), qRed(want), 6) << c.name;
        EXPECT_NEAR(qGreen(got), qGreen(want), 6) << c.name;
        EXPECT_NEAR(qBlue(got), qBlue(want), 6) << c.name;
    }
}

TEST(RequestPictures, a_picture_that_cannot_be_made_fails_the_request)
{
    vireo::prepared_pictures const ready =
        vireo::prepare_request_pictures({{solid(16, 16, qRgb(1, 2, 3)), QSize(16, 16), true}, {QImage(), QSize(8, 8), false}});
    EXPECT_FALSE(ready.ok);
    EXPECT_TRUE(ready.pictures.isEmpty());
}

// Results come back on the preparer's thread, each once and in order; held
// preparations start only when released.
TEST(RequestPreparer, results_come_back_in_order_on_its_own_thread)
{
    vireo::request_preparer preparer;
    QList<quint64> delivered;
    bool on_own_thread = true;
    auto deliver = [&](quint64 id, vireo::prepared_pictures const& ready) {
        on_own_thread = on_own_thread && QThread::currentThread() == preparer.thread();
        EXPECT_TRUE(ready.ok);
        delivered << id;
    };
    preparer.set_held(true);
    quint64 const first = preparer.prepare({{solid(400, 300, qRgb(9, 9, 9)), QSize(800, 600), true}}, deliver);
    quint64 const second = preparer.prepare({{solid(40, 30, qRgb(9, 9, 9)), QSize(40, 30), false}}, deliver);
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(preparer.busy());
    EXPECT_EQ(preparer.held_count(), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
    preparer.set_held(false);
    preparer.release_held();
    ASSERT_EVENTUALLY(!preparer.busy(), 20000);
    EXPECT_EQ(delivered, (QList<quint64>{first, second}));
    EXPECT_TRUE(on_own_thread);
}

// Teardown: held preparations never run, the one under way is waited for,
// and nothing is delivered after the preparer has gone.
TEST(RequestPreparer, nothing_is_delivered_after_it_has_gone)
{
    int delivered = 0;
    auto preparer = std::make_unique<vireo::request_preparer>();
    auto count = [&](quint64, vireo::prepared_pictures const&) { ++delivered; };
    preparer->prepare({{solid(2000, 1500, qRgb(9, 9, 9)), QSize(4000, 3000), true}}, count);
    preparer->set_held(true);
    preparer->prepare({{solid(40, 30, qRgb(9, 9, 9)), QSize(40, 30), false}}, count);
    preparer.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 0);
}

} // namespace request_preparer_test
