#include "tl/files/background_picture_reader.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace background_picture_reader_test {

QImage picture(int width)
{
    QImage image(width, 1, QImage::Format_ARGB32);
    image.fill(Qt::green);
    return image;
}

// A decode that waits for its gate: it runs until the test lets it finish.
struct gated
{
    QSemaphore started, gate;
    std::atomic<int> finished{0};
    std::function<QImage()> decode(int width)
    {
        return [this, width] {
            started.release();
            gate.acquire();
            ++finished;
            return picture(width);
        };
    }
};

// The decode runs on another thread, after the request has returned; its
// picture arrives on the reader's thread with the request's id.
TEST(BackgroundPictureReader, DecodesAwayFromTheCallerAndDeliversWithTheId)
{
    tl::background_picture_reader reader;
    QSignalSpy read(&reader, &tl::background_picture_reader::read);
    gated g;
    const quint64 first = reader.read_async(g.decode(3));
    std::atomic<QThread*> decoder{nullptr};
    const quint64 second = reader.read_async([&decoder] {
        decoder = QThread::currentThread();
        return picture(5);
    });
    EXPECT_NE(first, second);
    EXPECT_TRUE(reader.busy());
    ASSERT_TRUE(g.started.tryAcquire(1, 5000)) << "the first decode runs while the caller goes on";
    EXPECT_EQ(read.count(), 0);
    g.gate.release();
    while (read.count() < 2)
        ASSERT_TRUE(read.wait(5000));
    EXPECT_NE(decoder.load(), QThread::currentThread());
    EXPECT_FALSE(reader.busy());
    QMap<quint64, int> widths;
    for (const QList<QVariant>& r : read)
        widths.insert(r.at(0).value<quint64>(), r.at(1).value<QImage>().width());
    EXPECT_EQ(widths, (QMap<quint64, int>{{first, 3}, {second, 5}}));
}

// After cancel, neither the decodes under way nor the queued ones deliver,
// and a queued one does not run; a destroyed reader first waits for the
// decode under way.
TEST(BackgroundPictureReader, CancelAndDestructionDropWhatIsPending)
{
    auto reader = std::make_unique<tl::background_picture_reader>();
    QSignalSpy read(reader.get(), &tl::background_picture_reader::read);
    // Both workers busy, a third decode queued behind them.
    gated g;
    reader->read_async(g.decode(1));
    reader->read_async(g.decode(2));
    ASSERT_TRUE(g.started.tryAcquire(2, 5000));
    std::atomic<bool> queued_ran{false};
    reader->read_async([&queued_ran] {
        queued_ran = true;
        return picture(3);
    });
    reader->cancel();
    EXPECT_FALSE(reader->busy());
    g.gate.release(2);
    const quint64 later = reader->read_async([] { return picture(4); });
    ASSERT_TRUE(read.wait(5000));
    ASSERT_EQ(read.count(), 1);
    EXPECT_EQ(read.at(0).at(0).value<quint64>(), later);
    EXPECT_EQ(read.at(0).at(1).value<QImage>().width(), 4);
    EXPECT_FALSE(queued_ran);

    reader->read_async(g.decode(5));
    ASSERT_TRUE(g.started.tryAcquire(1, 5000));
    std::atomic<bool> deleting{false};
    std::thread releaser([&] {
        while (!deleting)
            std::this_thread::yield();
        g.gate.release();
    });
    deleting = true;
    reader.reset();
    EXPECT_EQ(g.finished, 3) << "the destructor returned before the decode under way ended";
    releaser.join();
}

} // namespace background_picture_reader_test
