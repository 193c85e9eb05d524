#include "tl/files/background_image_loader.h"
#include "tl/files/exiftool.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>

namespace background_image_loader_test {

using freeimage_loader = tl::background_image_loader_freeimage;

class BackgroundLoader : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString png(const QString& name, int w, int h, QRgb colour = qRgb(200, 100, 50))
    {
        const QString path = dir.filePath(name);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    // Waits (with a time-out) until the spy holds n signals.
    static bool wait_for(QSignalSpy& spy, int n)
    {
        while (spy.count() < n)
            if (!spy.wait(30000))
                return false;
        return true;
    }

    static QStringList paths(const QSignalSpy& spy)
    {
        QStringList list;
        for (const auto& args : spy)
            list << args.at(1).toString();
        return list;
    }
};

// Reaches the front-end's loader, to observe it on its own thread.
struct probed_loader : freeimage_loader
{
    using freeimage_loader::freeimage_loader;
    tl::background_image_loader& inner() { return *loader; }
};

TEST_F(BackgroundLoader, DecodesInRequestOrder)
{
    freeimage_loader loader(0);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    QSignalSpy plain(&loader, &freeimage_loader::signal_image_loaded);
    const QString a = png("a.png", 8, 4), b = png("b.png", 6, 6), c = png("c.png", 4, 8);
    loader.queue_images_load({a, b}, 0, 0);
    loader.queue_image_load(c, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 3));
    EXPECT_EQ(paths(loaded), (QStringList{a, b, c}));
    EXPECT_EQ(plain.count(), 3);
    const auto img = loaded.at(0).at(0).value<tl::image_unified<tl::image_freeimage>>();
    EXPECT_EQ(img.width(), 8);
    EXPECT_EQ(img.height(), 4);
    EXPECT_EQ(loaded.at(0).at(2).toSize(), QSize(8, 4));
}

TEST_F(BackgroundLoader, CancelDropsQueuedAndRunningRequests)
{
    freeimage_loader loader(0);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    const QString a = png("a.png", 4, 4), b = png("b.png", 5, 5), c = png("c.png", 6, 6), d = png("d.png", 3, 3);
    loader.queue_image_load(a, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 1));

    // Hold ExifTool on a command that reads a named pipe: b's decode waits for
    // its metadata until the pipe is written, and c waits behind it.
    const QString fifo = dir.filePath("hold");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::unique_ptr<tl::exif_response> hold(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n"));
    loader.queue_images_load({b, c}, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return tl::exiftool::pending_commands() == 2; }, 30000)); // b is decoding
    loader.cancel_pending();
    loader.queue_image_load(d, 0, 0);
    QFile pipe(fifo);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.close();
    ASSERT_TRUE(hold->await(tl::exiftool::timeout_ms));

    ASSERT_TRUE(wait_for(loaded, 2));
    EXPECT_EQ(paths(loaded), (QStringList{a, d}));
}

TEST_F(BackgroundLoader, FitsIntoTheBoxKeepingTheAspectRatio)
{
    struct Case
    {
        int w, h, box_w, box_h;
        QSize fitted;
    };
    const Case cases[] = {
        {4000, 3000, 150, 100, {133, 100}},
        {3000, 1000, 150, 100, {150, 50}},
        {100, 50, 150, 100, {150, 75}},
        {100, 50, 0, 100, {100, 50}},
        {3000, 10, 150, 100, {150, 1}},
    };
    freeimage_loader loader(0);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    int i = 0;
    for (const Case& c : cases)
        loader.queue_image_load(png(QString("f%1.png").arg(i++), c.w, c.h), c.box_w, c.box_h);
    ASSERT_TRUE(wait_for(loaded, int(std::size(cases))));
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const auto img = loaded.at(k).at(0).value<tl::image_unified<tl::image_freeimage>>();
        EXPECT_EQ(QSize(img.width(), img.height()), cases[k].fitted) << k;
        EXPECT_EQ(loaded.at(k).at(2).toSize(), QSize(cases[k].w, cases[k].h)) << k;
    }
    EXPECT_EQ(loaded.at(0).at(0).value<tl::image_unified<tl::image_freeimage>>().bytes_per_pixel(), 4);
}

TEST_F(BackgroundLoader, FileThatCannotBeDecodedSignalsFailure)
{
    freeimage_loader loader(10);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    QSignalSpy failed(&loader, &freeimage_loader::signal_image_load_failed);
    const QString bad = dir.filePath("bad.png");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
    f.close();
    const QString good = png("good.png", 5, 5);
    loader.queue_images_load({bad, dir.filePath("missing.png"), good}, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 1));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), bad);
    EXPECT_EQ(paths(loaded), QStringList{good});
    tl::file_state when;
    EXPECT_FALSE(bool(loader.load_buffered_image(bad, when)));
}

TEST_F(BackgroundLoader, CrossbreedModeReportsNullImageForBadFile)
{
    tl::background_image_loader_crossbreed loader(0);
    QSignalSpy loaded(&loader, &tl::background_image_loader_crossbreed::signal_image_loaded_with_size);
    const QString good = png("g.png", 40, 10);
    loader.queue_images_load({dir.filePath("missing.png"), good}, 20, 20);
    ASSERT_TRUE(wait_for(loaded, 2));
    EXPECT_TRUE(loaded.at(0).at(0).value<tl::image_unified<tl::image_crossbreed>>().isNull());
    EXPECT_EQ(loaded.at(0).at(2).toSize(), QSize(0, 0));
    const auto img = loaded.at(1).at(0).value<tl::image_unified<tl::image_crossbreed>>();
    EXPECT_EQ(img.size(), QSize(20, 5));
}

TEST_F(BackgroundLoader, CacheKeepsRecentFilesByPathAndModificationTime)
{
    freeimage_loader loader(10);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    std::vector<QString> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(png(QString("c%1.png").arg(i), 3 + i, 3));
    loader.queue_images_load(files, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 12));

    tl::file_state when;
    EXPECT_FALSE(bool(loader.load_buffered_image(files[0], when))); // 11 kept, the first is gone
    EXPECT_FALSE(when.exists);
    for (int i = 1; i < 12; ++i) {
        tl::file_state t;
        const auto img = loader.load_buffered_image(files[i], t);
        ASSERT_TRUE(bool(img)) << i;
        EXPECT_EQ(img.width(), 3 + i);
        EXPECT_EQ(t, tl::file_state::of(files[i]));
    }
    // Another spelling of the same file is another key.
    const QString other = dir.path() + "/../" + QDir(dir.path()).dirName() + "/c5.png";
    EXPECT_FALSE(bool(loader.load_buffered_image(other, when)));
    EXPECT_FALSE(bool(loader.load_buffered_image(QString(), when)));

    // A file changed on disk is not served, and the state handed in stays as it was.
    QFile f(files[5]);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QFileInfo(files[5]).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    tl::file_state marker;
    marker.size = 42;
    when = marker;
    EXPECT_FALSE(bool(loader.load_buffered_image(files[5], when)));
    EXPECT_EQ(when, marker);

    // Re-requesting a cached file moves it to the end rather than adding a
    // second entry: c1 makes room, and c3 leaves its place, so c2 (now the
    // oldest) survives the next insertion, which a second c3 would have
    // pushed it out with; the insertion after that takes c2, not c3.
    loader.queue_image_load(files[3], 0, 0);
    ASSERT_TRUE(wait_for(loaded, 13));
    const auto store = [&](const QString& name) {
        const QString path = png(name, 4, 4);
        loader.store_buffered_image(tl::image_unified<tl::image_freeimage>(4, 4, true), path,
            tl::file_state::of(path));
    };
    store("x.png");
    EXPECT_FALSE(bool(loader.load_buffered_image(files[1], when)));
    EXPECT_TRUE(bool(loader.load_buffered_image(files[2], when)));
    EXPECT_TRUE(bool(loader.load_buffered_image(files[3], when)));
    store("y.png");
    EXPECT_FALSE(bool(loader.load_buffered_image(files[2], when)));
    EXPECT_TRUE(bool(loader.load_buffered_image(files[3], when)));
    EXPECT_TRUE(bool(loader.load_buffered_image(files[4], when)));
}

// Sets the modification time of path to the second and nanoseconds given.
void set_modified(const QString& path, qint64 seconds, long nanoseconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A rewrite within the same millisecond (which is all QFileInfo tells) is
// still a change: by the size, by the nanoseconds, or by a new inode when
// another file of the same size and time was renamed over it.
TEST_F(BackgroundLoader, CacheTellsARewriteWithinTheSameMillisecond)
{
    const qint64 second = 1700000000;
    const long first_ns = 123000100; // 123 ms and 100 ns
    struct rewrite
    {
        const char* name;
        QByteArray bytes; // the file after the rewrite
        long nanoseconds;
        bool renamed_over;
        bool served;
    };
    const QByteArray before(64, 'a');
    const rewrite cases[] = {
        {"untouched", before, first_ns, false, true},
        {"other size", QByteArray(65, 'a'), first_ns + 100, false, false},
        {"same size, other nanoseconds", QByteArray(64, 'b'), first_ns + 100, false, false},
        {"renamed over, same size and time", QByteArray(64, 'b'), first_ns, true, false},
    };
    for (const rewrite& c : cases) {
        SCOPED_TRACE(c.name);
        freeimage_loader loader(10);
        const QString path = dir.filePath(QStringLiteral("same_ms.png"));
        write_bytes(path, before);
        set_modified(path, second, first_ns);
        loader.store_buffered_image(tl::image_unified<tl::image_freeimage>(4, 4, true), path, tl::file_state::of(path));

        const QString target = c.renamed_over ? dir.filePath(QStringLiteral("replacement.png")) : path;
        if (c.bytes != before || c.renamed_over)
            write_bytes(target, c.bytes);
        set_modified(target, second, c.nanoseconds);
        if (c.renamed_over) {
            ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        }
        ASSERT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), second * 1000 + first_ns / 1000000);

        tl::file_state when;
        EXPECT_EQ(bool(loader.load_buffered_image(path, when)), c.served);
        EXPECT_EQ(when.exists, c.served);
    }
}

// A picture decoded elsewhere for a file serves that file's next load once,
// taken out rather than copied; a changed file or a new decode replaces it.
TEST_F(BackgroundLoader, PictureKeptForTheNextLoadIsTakenOnce)
{
    freeimage_loader loader(10);
    const QString a = png("a.png", 4, 4);
    const QString b = png("b.png", 5, 5);
    loader.store_for_next_load(tl::image_unified<tl::image_freeimage>(7, 3, true), a, tl::file_state::of(a));
    tl::file_state older = tl::file_state::of(b);
    older.modified_ns -= qint64(60) * 1000000000;
    loader.store_for_next_load(tl::image_unified<tl::image_freeimage>(7, 3, true), b, older);
    tl::file_state when;
    const auto taken = loader.load_buffered_image(a, when);
    ASSERT_TRUE(bool(taken));
    EXPECT_EQ(taken.width(), 7);
    EXPECT_EQ(when, tl::file_state::of(a));
    EXPECT_FALSE(bool(loader.load_buffered_image(a, when)));
    EXPECT_FALSE(bool(loader.load_buffered_image(b, when)));

    // A decode of the file itself replaces it and stays for later loads.
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    loader.store_for_next_load(tl::image_unified<tl::image_freeimage>(7, 3, true), a, tl::file_state::of(a));
    loader.queue_image_load(a, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 1));
    for (int i = 0; i < 2; ++i) {
        const auto cached = loader.load_buffered_image(a, when);
        ASSERT_TRUE(bool(cached)) << i;
        EXPECT_EQ(cached.width(), 4);
    }
}

// The cache is bounded by the bytes of its pictures, not only by their
// count: large pictures push older ones out, and one larger than the whole
// bound is not kept beside the copy its owner holds.
TEST_F(BackgroundLoader, CacheIsBoundedByPixelBytes)
{
    using crossbreed_loader = tl::background_image_loader_crossbreed;
    crossbreed_loader loader(10);
    constexpr qint64 mib = qint64(1) << 20;
    loader.set_buffer_bytes(40 * mib);
    // Four bytes a pixel, left uncleared.
    auto large = [](int side) { return tl::image_unified<tl::image_crossbreed>(side, side, false); };
    std::vector<QString> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(png(QString("big%1.png").arg(i), 2, 2));
        loader.store_buffered_image(large(2048), files.back(), tl::file_state::of(files.back())); // 16 MiB
    }
    tl::file_state when;
    EXPECT_TRUE(loader.load_buffered_image(files[0], when).isNull()); // pushed out by the third
    EXPECT_FALSE(loader.load_buffered_image(files[1], when).isNull());
    EXPECT_FALSE(loader.load_buffered_image(files[2], when).isNull());
    EXPECT_EQ(loader.buffered_bytes(), 32 * mib);

    // Larger than the bound: not kept, and the pictures already there stay.
    const QString huge = png("huge.png", 2, 2);
    loader.store_buffered_image(large(4096), huge, tl::file_state::of(huge)); // 64 MiB
    EXPECT_TRUE(loader.load_buffered_image(huge, when).isNull());
    EXPECT_EQ(loader.buffered_bytes(), 32 * mib);

    // Small pictures are still kept by the count alone.
    for (int i = 0; i < 12; ++i) {
        const QString path = png(QString("small%1.png").arg(i), 2, 2);
        loader.store_buffered_image(large(16), path, tl::file_state::of(path));
    }
    EXPECT_EQ(loader.buffered_bytes(), 11 * 16 * 16 * 4); // ten kept before each one added
}

TEST_F(BackgroundLoader, WithoutBufferCountNothingIsCached)
{
    freeimage_loader loader(0);
    QSignalSpy loaded(&loader, &freeimage_loader::signal_image_loaded_with_size);
    const QString a = png("a.png", 4, 4);
    loader.queue_image_load(a, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 1));
    tl::file_state when;
    EXPECT_FALSE(bool(loader.load_buffered_image(a, when)));
    EXPECT_EQ(int(loader.buffer_count), 0);
}

TEST_F(BackgroundLoader, ShutdownStopsTheThreadAndIgnoresLaterRequests)
{
    tl::background_image_loader loader(tl::background_image_loader::freeimage, 0);
    QObject receiver;
    int loaded = 0;
    QObject::connect(&loader, &tl::background_image_loader::signal_image_loaded_freeimage, &receiver,
        [&] { ++loaded; });
    const QString a = png("a.png", 4, 4);
    loader.queue_image_load(a, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded == 1; }, 30000));
    EXPECT_TRUE(loader.shutdown(-1));
    EXPECT_TRUE(loader.shutdown(0));
    loader.queue_image_load(a, 0, 0);
    loader.slot_load_image(a, 0, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded, 1);
}

TEST_F(BackgroundLoader, FrontEndDestroyedWhileBusyReturnsPromptly)
{
    bool loader_destroyed = false;
    auto loader = std::make_unique<probed_loader>(10);
    QObject::connect(&loader->inner(), &QObject::destroyed, [&] { loader_destroyed = true; });
    std::vector<QString> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(png(QString("s%1.png").arg(i), 300, 300));

    // Hold ExifTool on a named pipe so that the first decode waits for its metadata.
    const QString fifo = dir.filePath("hold");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::unique_ptr<tl::exif_response> hold(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n"));
    loader->queue_images_load(files, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return tl::exiftool::pending_commands() == 2; }, 30000)); // s0 is decoding
    QFile pipe(fifo);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.close();

    // The destructor waits for the decode under way instead of leaving the
    // thread running with its loader; the requests behind it are dropped.
    loader.reset();
    EXPECT_TRUE(loader_destroyed);
    ASSERT_TRUE(hold->await(tl::exiftool::timeout_ms));
}

TEST_F(BackgroundLoader, ResultEmittedJustBeforeCancelIsNotDelivered)
{
    // Released on the loader thread right after the front-end's queued delivery was posted.
    QSemaphore emitted;
    probed_loader loader(0);
    QSignalSpy loaded(&loader, &probed_loader::signal_image_loaded_with_size);
    QSignalSpy plain(&loader, &probed_loader::signal_image_loaded);
    QObject::connect(&loader.inner(), &tl::background_image_loader::signal_image_loaded_freeimage, &loader.inner(),
        [&] { emitted.release(); }, Qt::DirectConnection);
    const QString a = png("a.png", 4, 4), d = png("d.png", 3, 3);
    loader.queue_image_load(a, 0, 0);
    ASSERT_TRUE(emitted.tryAcquire(1, 30000)); // no events pumped: a's result is still queued
    loader.cancel_pending();
    loader.queue_image_load(d, 0, 0);
    // d's result is queued behind a's, so once it arrives a's has been handled.
    ASSERT_TRUE(wait_for(loaded, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(paths(loaded), QStringList{d});
    EXPECT_EQ(plain.count(), 1);
}

TEST_F(BackgroundLoader, FailureReportedJustBeforeCancelIsNotDelivered)
{
    QSemaphore emitted;
    probed_loader loader(0);
    QSignalSpy loaded(&loader, &probed_loader::signal_image_loaded_with_size);
    QSignalSpy failed(&loader, &probed_loader::signal_image_load_failed);
    QObject::connect(&loader.inner(), &tl::background_image_loader::signal_image_load_failed, &loader.inner(),
        [&] { emitted.release(); }, Qt::DirectConnection);
    const QString d = png("d.png", 3, 3);
    loader.queue_image_load(dir.filePath("missing.png"), 0, 0);
    ASSERT_TRUE(emitted.tryAcquire(1, 30000));
    loader.cancel_pending();
    loader.queue_image_load(d, 0, 0);
    ASSERT_TRUE(wait_for(loaded, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(paths(loaded), QStringList{d});
}

// Previews of JPEGs come from a scaled decode: same box, the file's full size
// and tags, turned by the EXIF orientation; results keep the queue order.
TEST_F(BackgroundLoader, jpeg_previews_keep_full_size_tags_orientation_and_order)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(qRgb(30, 160, 90));
    QStringList queued;
    for (int i = 0; i < 7; ++i) {
        QString const path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(picture.save(path, "JPEG"));
        queued << path;
    }
    ASSERT_TRUE(tl::exiftool::write_tags(queued[2], {{"Orientation#", "6"}, {"XMP-dc:Description", "tagged"}}));
    queued.insert(3, png("plain.png", 300, 100));

    freeimage_loader loader(0);
    QSignalSpy spy(&loader, &freeimage_loader::signal_image_loaded_with_size);
    std::vector<QString> const requests(queued.begin(), queued.end());
    loader.queue_images_load(requests, 150, 100);
    ASSERT_TRUE(wait_for(spy, queued.size()));
    EXPECT_EQ(paths(spy), queued);
    for (auto const& args : spy) {
        auto const img = args.at(0).value<tl::image_unified<tl::image_freeimage>>();
        QString const path = args.at(1).toString();
        QSize const size = args.at(2).toSize();
        // Shown as they are: no profile, so no transforms travel along.
        EXPECT_EQ(img.icc_profile, nullptr);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
        EXPECT_EQ(img.get_icc_profile_transform_reverse(), nullptr);
        if (path == queued[3]) {
            EXPECT_EQ(size, QSize(300, 100));
            EXPECT_EQ(QSize(img.width(), img.height()), QSize(150, 50));
        } else if (path == queued[2]) {
            EXPECT_EQ(size, QSize(1200, 1600));
            EXPECT_EQ(QSize(img.width(), img.height()), QSize(75, 100));
            EXPECT_EQ(tl::exif_tag_value(img.tags, "Description"), "tagged");
            EXPECT_TRUE(img.is_jpeg);
        } else {
            EXPECT_EQ(size, QSize(1600, 1200)) << path.toStdString();
            EXPECT_EQ(QSize(img.width(), img.height()), QSize(133, 100));
            // The colour survives the scaled decode.
            EXPECT_NEAR(qGreen(img.to_crossbreed().pixel(60, 50)), 160, 4);
        }
    }
}

// A preview stands as Qt's reader turns the same JPEG by its EXIF
// orientation, for each of the eight, and tells the size as shown. A PNG
// with the same tag, decoded whole and reduced, stands the same.
TEST_F(BackgroundLoader, previews_stand_as_the_exif_orientation_says)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 800, 600, Qt::red);
        p.fillRect(800, 0, 800, 600, Qt::green);
        p.fillRect(0, 600, 800, 600, Qt::blue);
        p.fillRect(800, 600, 800, 600, Qt::yellow);
    }
    std::vector<QString> requests;
    for (int code = 1; code <= 8; ++code) {
        QString const path = dir.filePath(QStringLiteral("o%1.jpg").arg(code));
        ASSERT_TRUE(picture.save(path, "JPEG", 95));
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"Orientation#", QString::number(code)}}));
        requests.push_back(path);
        QString const png = dir.filePath(QStringLiteral("o%1.png").arg(code));
        ASSERT_TRUE(picture.save(png, "PNG"));
        ASSERT_TRUE(tl::exiftool::write_tags(png, {{"Orientation#", QString::number(code)}}));
        requests.push_back(png);
    }
    freeimage_loader loader(0);
    QSignalSpy spy(&loader, &freeimage_loader::signal_image_loaded_with_size);
    loader.queue_images_load(requests, 150, 100);
    ASSERT_TRUE(wait_for(spy, int(requests.size())));
    for (auto const& args : spy) {
        QString const path = args.at(1).toString();
        QImage const shown = args.at(0).value<tl::image_unified<tl::image_freeimage>>().to_crossbreed();
        QImageReader reader(QString(path).replace(QLatin1String(".png"), QLatin1String(".jpg")));
        reader.setAutoTransform(true);
        QImage const reference = reader.read();
        ASSERT_FALSE(reference.isNull()) << path.toStdString();
        EXPECT_EQ(args.at(2).toSize(), reference.size()) << path.toStdString();
        QSize const fitted = reference.size().scaled(150, 100, Qt::KeepAspectRatio);
        ASSERT_EQ(shown.size(), fitted) << path.toStdString();
        // The middle of each quadrant as shown.
        for (double fx : {0.25, 0.75})
            for (double fy : {0.25, 0.75}) {
                QRgb const ours = shown.pixel(int(fx * shown.width()), int(fy * shown.height()));
                QRgb const qt = reference.pixel(int(fx * reference.width()), int(fy * reference.height()));
                EXPECT_LT(std::abs(qRed(ours) - qRed(qt)) + std::abs(qGreen(ours) - qGreen(qt)) +
                              std::abs(qBlue(ours) - qBlue(qt)),
                          60)
                    << path.toStdString() << " at " << fx << ',' << fy;
            }
    }
}

} // namespace background_image_loader_test
