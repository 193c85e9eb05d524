#include "tl/core/thread_pool.h"

#include "wait_until.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace thread_pool_test {

// The system call a thread of this process is blocked in, as the kernel
// reports it: the call's number, then its arguments.
QStringList blocked_in(long tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).simplified().split(QLatin1Char(' '));
}

// Runs one task on each of count workers at once and gives their thread ids.
std::set<long> worker_ids(tl::thread_pool<void>& pool, int count)
{
    std::mutex m;
    std::condition_variable all_in;
    std::set<long> ids;
    std::vector<std::future<void>> done;
    for (int i = 0; i < count; ++i) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        pool.enqueue([&, count, finished](tl::thread&) {
            std::unique_lock<std::mutex> lock(m);
            ids.insert(long(syscall(SYS_gettid)));
            all_in.notify_all();
            // Held until every worker has one: no worker takes two.
            all_in.wait(lock, [&] { return int(ids.size()) == count; });
            finished->set_value();
        });
    }
    for (auto& f : done)
        f.wait();
    return ids;
}

} // namespace thread_pool_test

TEST(ThreadPool, idle_workers_wait_without_a_time_out_and_still_take_work_and_stop)
{
    using namespace thread_pool_test;
    constexpr int workers = 3;
    auto pool = std::make_unique<tl::thread_pool<void>>(workers);
    std::set<long> const ids = worker_ids(*pool, workers);
    ASSERT_EQ(int(ids.size()), workers);

    // Each idle worker sleeps in a futex wait with no time-out (its fourth
    // argument), not in one that wakes it every second.
    for (long tid : ids) {
        EXPECT_EVENTUALLY(blocked_in(tid).value(0) == QLatin1String("202"), 10000) << tid;
        QStringList const call = blocked_in(tid);
        EXPECT_EQ(call.value(4), QLatin1String("0x0")) << tid << ": " << call.join(' ').toStdString();
    }

    // Work queued to sleeping workers runs.
    std::atomic<int> ran{0};
    std::promise<void> all_ran;
    for (int i = 0; i < 10; ++i)
        pool->enqueue([&](tl::thread&) {
            if (++ran == 10)
                all_ran.set_value();
        });
    ASSERT_EQ(all_ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    // Stopping joins sleeping workers at once: their threads are gone.
    for (long tid : ids)
        EXPECT_EVENTUALLY(blocked_in(tid).value(0) == QLatin1String("202"), 10000) << tid;
    pool.reset();
    for (long tid : ids)
        EXPECT_FALSE(QDir(QStringLiteral("/proc/self/task/%1").arg(tid)).exists()) << tid;
}
