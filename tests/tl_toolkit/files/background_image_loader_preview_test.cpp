#include "tl/files/background_image_loader.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace background_image_loader_preview_test {

using freeimage_loader = tl::background_image_loader_freeimage;

const QString previews = QStringLiteral(VIREO_TEST_DIR "/data/pictures/preview/");

bool wait_for(QSignalSpy& spy, int n)
{
    while (spy.count() < n)
        if (!spy.wait(30000))
            return false;
    return true;
}

QStringList paths(const QSignalSpy& spy, int at = 1)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(at).toString();
    return list;
}

QString png(QTemporaryDir const& dir, QString const& name, QSize size = QSize(60, 36))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(30, 160, 90));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

// Previews of TIFF, WebP and PNG files queued behind each other are decoded
// side by side: one held back does not hold up the next. They are reported
// in the order asked, each fitted with its file's full size.
TEST(BackgroundLoaderPreviews, previews_of_every_format_decode_side_by_side_in_request_order)
{
    QTemporaryDir dir;
    const QStringList files{previews + "rgb8-60x36.tif", previews + "rgb8-60x36.webp", png(dir, "a.png"),
        previews + "rgb16-60x36.tif"};
    freeimage_loader loader(0);
    QMutex mutex;
    std::set<QThread*> threads;
    QSemaphore entered, go;
    loader.set_preview_picture([&](QImage const& preview) {
        {
            QMutexLocker lock(&mutex);
            threads.insert(QThread::currentThread());
        }
        entered.release();
        go.tryAcquire(1, 20000);
        return preview;
    });
    QSignalSpy loaded(&loader, &freeimage_loader::signal_preview_loaded);
    QSignalSpy failed(&loader, &freeimage_loader::signal_image_load_failed);
    for (const QString& file : files)
        loader.queue_image_load(file, 150, 100);

    const bool side_by_side = entered.tryAcquire(2, 20000);
    go.release(int(files.size()));
    EXPECT_TRUE(side_by_side);
    ASSERT_TRUE(wait_for(loaded, int(files.size()))) << failed.count();
    EXPECT_EQ(paths(loaded), files);
    EXPECT_GE(threads.size(), 2u);
    EXPECT_EQ(threads.count(QThread::currentThread()), 0u);
    for (const auto& args : loaded) {
        SCOPED_TRACE(args.at(1).toString().toStdString());
        const auto img = args.at(0).value<tl::image_unified<tl::image_freeimage>>();
        EXPECT_EQ(QSize(img.width(), img.height()), QSize(150, 90));
        EXPECT_EQ(args.at(2).toSize(), QSize(60, 36));
        EXPECT_EQ(args.at(3).value<QImage>().size(), QSize(150, 90));
    }
}

// A picture whose header declares more than a preview may decode keeps the
// receiver's icon: a failure, reported in its turn, without a decode (the
// picture made from a decoded preview is never asked for it).
TEST(BackgroundLoaderPreviews, a_picture_past_the_preview_budget_keeps_its_icon_without_a_decode)
{
    const qint64 small = 60 * 36;
    const struct
    {
        const char* file;
        qint64 budget; // 0: the default
        bool decoded;
    } cases[] = {
        {"plain-rgb-8192-square.webp", 0, false},
        {"rgb8-60x36.webp", 0, true},
        {"rgb8-60x36.tif", small * 4 - 1, false},
        {"rgb8-60x36.tif", small * 4, true},
        // 16-bit samples stay 16-bit: twice the bytes.
        {"rgb16-60x36.tif", small * 4, false},
        {"rgb16-60x36.tif", small * 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " within " + std::to_string(c.budget));
        freeimage_loader loader(0);
        if (c.budget)
            loader.set_preview_decode_bytes(c.budget);
        QAtomicInt pictures_made = 0;
        loader.set_preview_picture([&](QImage const& preview) {
            pictures_made.ref();
            return preview;
        });
        QSignalSpy loaded(&loader, &freeimage_loader::signal_preview_loaded);
        QSignalSpy failed(&loader, &freeimage_loader::signal_image_load_failed);
        QTemporaryDir dir;
        // Within every budget here.
        const QString after = png(dir, "after.png", QSize(20, 12));
        loader.queue_image_load(previews + c.file, 150, 100);
        loader.queue_image_load(after, 150, 100);
        ASSERT_TRUE(wait_for(loaded, c.decoded ? 2 : 1));
        EXPECT_EQ(paths(failed, 0), c.decoded ? QStringList() : QStringList{previews + c.file});
        EXPECT_EQ(paths(loaded).last(), after);
        EXPECT_EQ(int(pictures_made), c.decoded ? 2 : 1);
    }
}

} // namespace background_image_loader_preview_test
