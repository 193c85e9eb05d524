/*
 * Exercises the runner that cuts a rectangle into bands of rows or columns and runs them on a
 * shared pool, and the thread class with its callbacks. Most tests collect what each band received
 * under a lock, then sort it, since bands finish in no fixed order. The pool and the
 * custom_core_count setting are global: the pool's size carries over from test to test, while the
 * setting is put in place by a scope guard. Timeouts turn a run that would hang into a failure.
 */
#include "tl/core/exception.h"
#include "tl/core/global_storage.h"
#include "tl/core/threaded_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace tl {
// A minimal container for exercising the image forms of the runner.
struct fake_store
{
};
// The specialisations for fake_store must stand before their first use in the tests below. Pixels
// are one byte each, stored row after row without padding, so pixel (x, y) is at y * w + x.
template <>
class image_unified<fake_store>
{
public:
    int width() const { return w; }
    int height() const { return h; }
    int w = 0, h = 0;
    std::vector<unsigned char> bytes;
};
template <>
class unified_pixel_iterator<fake_store>
{
public:
    // Keeping the start of the buffer beside the current position lets a test turn an iterator
    // back into a plain index with element - origin.
    unsigned char* element;
    unsigned char* origin;
    int width;
};
// A row equal to the height is a valid argument and gives the end position: row 10 of an image 5
// wide points at index 50, one past the last byte.
unified_pixel_iterator<fake_store> pixel_range_iterator(image_unified<fake_store>& image, int row)
{
    return {image.bytes.data() + row * image.w, image.bytes.data(), image.w};
}
unsigned int pixel_range_offset(image_unified<fake_store> const& image, int row) { return unsigned(row * image.w); }
} // namespace tl

namespace threaded_process_test {

// Sets the configured band count for one scope. The destructor removes the entry and does not
// bring back an earlier value, so guards must not be nested, and code after the scope sees no
// configured count.
struct ScopedCoreCount
{
    explicit ScopedCoreCount(int n)
    {
        tl::global_ints::erase("custom_core_count");
        tl::global_ints::insert("custom_core_count", n);
    }
    ~ScopedCoreCount() { tl::global_ints::erase("custom_core_count"); }
};

struct Band
{
    int a, b; // first and last row (or column), inclusive
    int lo, hi; // the other axis, inclusive
    bool operator==(Band const& o) const { return a == o.a && b == o.b && lo == o.lo && hi == o.hi; }
};

// Runs the rectangle through the runner and returns the bands ordered by their first row or
// column. The callback is called from several threads at once, hence the lock around the push; the
// sort makes the result comparable with a fixed list.
std::vector<Band> bands_of(QRect rect, bool columns, int n)
{
    std::mutex m;
    std::vector<Band> out;
    tl::threaded_process(
        rect,
        [&](QRect r) {
            std::lock_guard<std::mutex> g(m);
            out.push_back(columns ? Band{r.left(), r.right(), r.top(), r.bottom()}
                                  : Band{r.top(), r.bottom(), r.left(), r.right()});
        },
        columns, n);
    std::sort(out.begin(), out.end(), [](Band const& x, Band const& y) { return x.a < y.a; });
    return out;
}

TEST(ThreadedProcess, BandSplits)
{
    struct Case
    {
        QRect rect;
        bool columns;
        int n;
        std::vector<Band> bands;
    };
    // Each band gets the whole quotient and the last one also the remainder: 10 rows in 4 bands
    // give 10 / 4 = 2 rows each, and the last takes rows 6 to 9. With more bands than rows or
    // columns, as 16 for 10 or 8 for 3, the area stays in one piece. An empty rectangle gives no
    // call at all, even for a single band.
    Case const cases[] = {
        {QRect(QPoint(0, 0), QPoint(99, 9)), false, 4, {{0, 1, 0, 99}, {2, 3, 0, 99}, {4, 5, 0, 99}, {6, 9, 0, 99}}},
        {QRect(QPoint(0, 0), QPoint(99, 9)), false, 16, {{0, 9, 0, 99}}},
        {QRect(QPoint(0, 0), QPoint(99, 9)), false, 3, {{0, 2, 0, 99}, {3, 5, 0, 99}, {6, 9, 0, 99}}},
        {QRect(QPoint(0, 0), QPoint(99, 9)), false, 1, {{0, 9, 0, 99}}},
        {QRect(QPoint(5, 2), QPoint(14, 3)), true, 3, {{5, 7, 2, 3}, {8, 10, 2, 3}, {11, 14, 2, 3}}},
        {QRect(QPoint(5, 2), QPoint(7, 3)), true, 8, {{5, 7, 2, 3}}},
        {QRect(QPoint(3, 3), QPoint(2, 9)), true, 4, {}},
        {QRect(QPoint(3, 3), QPoint(2, 9)), false, 1, {}},
        {QRect(QPoint(0, 4), QPoint(9, 3)), false, 2, {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(bands_of(c.rect, c.columns, c.n), c.bands)
            << c.rect.left() << "," << c.rect.top() << " " << c.rect.right() << "," << c.rect.bottom() << " n=" << c.n;
}

TEST(ThreadedProcess, ConfiguredCountAndSingleBandForm)
{
    {
        ScopedCoreCount count(3);
        EXPECT_EQ(tl::threaded_process_band_count(), 3);
        // A count of 0 asks for the configured number of bands, here 3.
        EXPECT_EQ(bands_of(QRect(0, 0, 7, 10), false, 0).size(), 3u);
        std::atomic<int> calls{0};
        tl::image_threaded_process<0>(QRect(0, 0, 1, 30), [&](QRect) { ++calls; }, false);
        EXPECT_EQ(calls, 3);
    }
    {
        ScopedCoreCount count(0);
        // A configured 0 still has to give one band, or nothing would run.
        EXPECT_EQ(tl::threaded_process_band_count(), 1);
    }
    // Both guards are gone, so the count falls back to the hardware. The max covers
    // hardware_concurrency returning 0, which it may do when the number is unknown.
    EXPECT_EQ(tl::threaded_process_band_count(), std::max(1, int(std::thread::hardware_concurrency())));

    // No lock is needed for these two, because the single band runs on the calling thread, as the
    // last check confirms.
    std::vector<QRect> seen;
    std::thread::id worker;
    tl::image_threaded_process<1>(QRect(2, 3, 40, 50), [&](QRect r) { seen.push_back(r); worker = std::this_thread::get_id(); }, false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QRect(2, 3, 40, 50));
    EXPECT_EQ(worker, std::this_thread::get_id()) << "a single band is run by the caller, without a hand-over";
}

TEST(ThreadedProcess, PoolGrowsAndNeverShrinks)
{
    // Earlier tests in the same process may have enlarged the pool, so the wanted size is taken
    // relative to the present one.
    int const before = tl::image_threaded_process_threads.size();
    EXPECT_GE(before, 4);
    int const want = before + 3;
    std::mutex m;
    std::vector<std::thread::id> ids;
    // The rectangle has exactly one row for each wanted band; with fewer rows the runner would
    // fall back to a single band and the pool would not have to grow.
    tl::threaded_process(QRect(0, 0, 1, want), [&](QRect) { std::lock_guard<std::mutex> g(m); ids.push_back(std::this_thread::get_id()); }, false, want);
    EXPECT_EQ(ids.size(), size_t(want));
    EXPECT_EQ(tl::image_threaded_process_threads.size(), want);
    bands_of(QRect(0, 0, 1, 4), false, 2);
    EXPECT_EQ(tl::image_threaded_process_threads.size(), want);
}

TEST(ThreadedProcess, ConcurrentRunsDoNotOverlap)
{
    // Counts the bands now running for each of the two callers. A band that sees the other
    // caller's count above zero proves that two runs were active together.
    std::atomic<int> active[2] = {{0}, {0}};
    std::atomic<int> overlaps{0};
    auto runner = [&](int self) {
        for (int i = 0; i < 200; ++i)
            tl::threaded_process(
                QRect(0, 0, 1, 8),
                [&, self](QRect) {
                    ++active[self];
                    if (active[1 - self] != 0)
                        ++overlaps;
                    // Gives the other caller's bands a chance to start in the middle of this one,
                    // so that the second look can catch an overlap the first could not.
                    std::this_thread::yield();
                    if (active[1 - self] != 0)
                        ++overlaps;
                    --active[self];
                },
                false, 8);
    };
    std::thread a(runner, 0), b(runner, 1);
    a.join();
    b.join();
    EXPECT_EQ(overlaps, 0);
}

TEST(ThreadedProcess, BandsRunSideBySide)
{
    // Each band waits for the other: the run only ends in time when a worker
    // takes the second band while the caller is busy with the first.
    for (int round = 0; round < 50; ++round) {
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
        std::atomic<int> met{0};
        tl::threaded_process(
            QRect(0, 0, 1, 2),
            [&](QRect) {
                std::unique_lock<std::mutex> lock(m);
                ++arrived;
                cv.notify_all();
                // Waiting releases the mutex, which lets the other band enter and raise arrived to
                // 2. If it never comes, the wait ends after 5 seconds without counting, and met
                // stays below 2.
                if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == 2; }))
                    ++met;
            },
            false, 2);
        ASSERT_EQ(met, 2) << "round " << round;
    }
}

TEST(ThreadedProcess, FailingBandFailsTheCallersRun)
{
    std::atomic<int> finished{0};
    try {
        tl::threaded_process(
            QRect(0, 0, 1, 8),
            [&](QRect r) {
                // With 8 rows in 8 bands exactly one band starts at row 3, so one fails and seven
                // must finish.
                if (r.top() == 3)
                    TL_ASSERT(r.top() != 3);
                ++finished;
            },
            false, 8);
        FAIL() << "the run did not fail";
    } catch (std::string const& text) {
        // The assertion throws a std::string, and only its start is compared because the rest
        // depends on the place of the failure.
        EXPECT_EQ(text.rfind("assert \"r.top() != 3\" failed at ", 0), 0u) << text;
    }
    EXPECT_EQ(finished, 7) << "the other bands still ran to the end";

    // An exception of another type must reach the caller with its type kept.
    EXPECT_THROW(tl::threaded_process_rows(4, [](int, int) { throw std::runtime_error("x"); }, 2), std::runtime_error);

    // The pool is intact afterwards.
    EXPECT_EQ(bands_of(QRect(0, 0, 5, 5), false, 2).size(), 2u);
}

// A run started inside a band (one band or many, on the caller or a worker)
// runs on that band's thread and ends; it used to wait for the run mutex its
// own run held. A failure inside it still reaches the caller.
TEST(ThreadedProcess, RunInsideABandRunsOnItsThread)
{
    std::promise<std::vector<int>> done;
    std::future<std::vector<int>> result = done.get_future();
    // Runs on a detached thread so that a deadlock cannot block the test itself: the future is
    // waited on with a limit, and joining a stuck thread would hang.
    std::thread([&done] {
        std::vector<int> rows(2 * 8 * 10, 0);
        for (int outer : {1, 8})
            tl::threaded_process_rows(
                8,
                [&](int first, int end) {
                    for (int band = first; band < end; ++band) {
                        std::thread::id const mine = std::this_thread::get_id();
                        tl::threaded_process_rows(
                            10,
                            [&](int from, int to) {
                                EXPECT_EQ(std::this_thread::get_id(), mine);
                                // Each outer count, band and row has its own counter, so the bands
                                // can write without a lock. Outer count 8, band 2, row 5 lands at
                                // 80 + 20 + 5 = 105. In the end all 160 counters must be 1, which
                                // shows that no row was skipped or done twice.
                                for (int r = from; r < to; ++r)
                                    ++rows[std::size_t((outer == 8) * 80 + band * 10 + r)];
                            },
                            4);
                    }
                },
                outer);
        done.set_value(rows);
    }).detach();
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "a run inside a band did not end";
        std::_Exit(1); // its threads wait for each other for ever
    }
    std::vector<int> const rows = result.get();
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](int n) { return n == 1; }));

    EXPECT_THROW(tl::threaded_process_rows(
                     4, [](int, int) { tl::threaded_process_rows(2, [](int, int) { throw std::runtime_error("x"); }, 2); },
                     4),
                 std::runtime_error);
}

TEST(ThreadedProcess, ImageForms)
{
    ScopedCoreCount count(4);
    tl::image_unified<tl::fake_store> image;
    image.w = 5;
    image.h = 10;
    image.bytes.assign(50, 0);

    std::atomic<int> same{0};
    tl::image_threaded_process<tl::fake_store, 0>(
        image, QRect(0, 0, 5, 10),
        [&](tl::image_unified<tl::fake_store>& img, QRect r) {
            if (&img == &image)
                ++same;
            // Each pixel is stamped with the first row of its band. The 10 rows split at 0, 2, 4
            // and 6, so the last pixel, in row 9, holds 6.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    img.bytes[size_t(y * img.w + x)] = static_cast<unsigned char>(r.top());
        },
        false);
    EXPECT_EQ(same, 4);
    std::atomic<int> single{0};
    tl::image_threaded_process<tl::fake_store, 1>(QRect(0, 0, 5, 10), [&](QRect r) { single += r.height(); }, false);
    EXPECT_EQ(single, 10);
    EXPECT_EQ(image.bytes[0], 0);
    EXPECT_EQ(image.bytes[49], 6);

    struct Range
    {
        long begin, end;
        unsigned offset;
        bool operator<(Range const& o) const { return begin < o.begin || (begin == o.begin && end < o.end); }
        bool operator==(Range const& o) const { return begin == o.begin && end == o.end && offset == o.offset; }
    };
    // Runs the iterator form over the whole image and gives each band as start index, end index
    // and offset, with the end exclusive.
    auto ranges = [&] {
        std::mutex m;
        std::vector<Range> out;
        tl::image_threaded_process<tl::fake_store, 0>(
            image, [&](tl::image_unified<tl::fake_store>&, tl::unified_pixel_iterator<tl::fake_store> b,
                       tl::unified_pixel_iterator<tl::fake_store> e, unsigned off) {
                std::lock_guard<std::mutex> g(m);
                out.push_back({b.element - b.origin, e.element - e.origin, off});
            });
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ranges(), (std::vector<Range>{{0, 10, 0}, {10, 20, 10}, {20, 30, 20}, {30, 50, 30}}));

    image.h = 2;
    // Unlike the rectangle form, this one keeps all four bands when there are fewer rows than
    // bands: 2 / 4 = 0 rows for the first three, which get empty ranges, and both rows for the
    // last. A callback must therefore cope with begin equal to end.
    EXPECT_EQ(ranges(), (std::vector<Range>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 10, 0}}));
}

TEST(Thread, LifecycleAndCallbacks)
{
    tl::thread idle;
    EXPECT_TRUE(idle.finished());
    EXPECT_FALSE(idle.stop_requested());

    std::vector<int> order;
    std::mutex m;
    std::atomic<bool> release{false};
    {
        // release stays false in this block, so the loop can only end through a stop request.
        // Leaving the scope has to make that request and run both callbacks in the order they were
        // added.
        tl::thread t([&](tl::thread& self) {
            while (!release && !self.stop_requested())
                std::this_thread::yield();
        });
        EXPECT_GT(t.id(), idle.id());
        t.add_stop_callback([&] { std::lock_guard<std::mutex> g(m); order.push_back(1); });
        t.add_stop_callback([&](tl::thread&) { std::lock_guard<std::mutex> g(m); order.push_back(2); });
        EXPECT_FALSE(t.finished());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    std::atomic<int> finish_calls{0};
    {
        tl::thread_wait t([&](tl::thread& self) {
            self.add_finish_callback([&] { ++finish_calls; });
            while (!release)
                std::this_thread::yield();
        });
        // This body ignores stop requests, so it must be released before the scope ends, or the
        // destructor would wait for it without end.
        release = true;
    }
    EXPECT_EQ(finish_calls, 1);
}

} // namespace threaded_process_test
