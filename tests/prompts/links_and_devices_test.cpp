// Links, FIFOs and devices where the user's prompt files are: they are
// refused at once and the rest of the folder is listed.
#include "prompt_test_util.h"
#include "prompt_zip.h"
#include "regular_file.h"
#include "snippet_collection.h"
#include "snippet_index.h"
#include "snippet_multi_collection.h"
#include "snippets_utils.h"
#include "system_prompt_file_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace links_devices_test {

// A FIFO with a watchdog: a reader that still waits in open(2) for a writer
// when the watch times out is let go, and noted. A non-blocking open that
// returns at once is no such reader.
class WatchedFifo
{
public:
    // The thread is started last, once the path and the FIFO are in place. It also starts when
    // mkfifo fails, so callers check made() before they rely on the FIFO.
    explicit WatchedFifo(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With a predicate, wait_for returns its final value: true once stopped, false after
            // 60 seconds without a stop. A stop that comes before the wait begins is seen too, and
            // a spurious wakeup ends nothing.
            if (m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_stopped; }))
                return;
            // Timed out: something is stuck; keep letting readers go until stopped.
            while (!m_stopped) {
                // The mutex is free during the open and the yield so that stop() can set the flag.
                // It is taken again before the loop condition reads the flag.
                lock.unlock();
                // Opening a FIFO for writing without blocking fails while nobody has it open for
                // reading. Success therefore means that a reader is there, and the open itself
                // releases one stuck in its own open. The close that follows gives that reader an
                // end of file.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_released = true;
                    ::close(fd);
                }
                std::this_thread::yield();
                lock.lock();
            }
        });
    }
    // Destroying a thread that is still joinable ends the process, so the join must also happen
    // when a failed ASSERT leaves the test early.
    ~WatchedFifo() { stop(); }

    bool made() const { return m_made; }
    // Whether a reader had to be let go.
    bool stop()
    {
        {
            // The flag is set under the mutex so that the watchdog cannot test it, miss the change
            // and then sleep through the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_done.notify_all();
        // A second call finds nothing to join and returns the same answer, so a test may call
        // stop() itself before the destructor does.
        if (m_watchdog.joinable())
            m_watchdog.join();
        return m_released;
    }

private:
    // Kept as a member in the file system's encoding, because the watchdog uses the pointer to its
    // data after the constructor has returned.
    QByteArray m_path;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    // Atomic because the watchdog sets it while it does not hold the mutex.
    std::atomic<bool> m_released{false};
    std::thread m_watchdog;
};

// The target is not checked, so a link to a file that does not exist can be made as well. The
// result is false when the name is already taken.
bool makeLink(const QString& target, const QString& at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// On Linux ru_maxrss is in kilobytes and is the highest value so far, so it never falls. The
// difference of two readings shows how far the peak rose in between, even if the memory was freed
// again.
long peakResidentKb()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sorted, so that comparisons do not depend on the order in which folders and files were loaded.
QStringList names(const QList<tl::Snippet>& prompts)
{
    QStringList out;
    for (const tl::Snippet& s : prompts)
        out << s.name;
    out.sort();
    return out;
}

} // namespace links_devices_test

TEST(LinksAndDevices, FoldersHoldingLinksToAFifoAndADeviceLoadAtOnceAndListTheRest)
{
    namespace t = links_devices_test;
    // Declared before the FIFO and so destroyed after it: the watchdog has ended before the folder
    // is removed.
    QTemporaryDir dir;
    const QString library = dir.filePath("library");
    const QString systemPrompts = dir.filePath("systemprompts");
    t::WatchedFifo fifo(dir.filePath("outside/pipe"));
    ASSERT_TRUE(fifo.made());
    const QString pipe = dir.filePath("outside/pipe");
    // Reading this device never reaches an end of file, so a reader that trusts the end to come
    // would take memory without limit.
    const QString zero = QStringLiteral("/dev/zero");
    ASSERT_TRUE(prompt_test::writeBytes(library + "/Cats/cat.json",
                                        R"({"name":"Cat","text":"a cat","category":"Cats","uuid":"u1"})"));
    ASSERT_TRUE(prompt_test::writeBytes(library + "/Dogs/dog.json",
                                        R"({"name":"Dog","text":"a dog","category":"Dogs","uuid":"u2"})"));
    // Prompt files, zips, the folder's index and a file in the root to organise.
    for (const QString& folder : {library + "/Cats", library, library + "/Dogs"}) {
        for (const QString& target : {pipe, zero}) {
            const QString stem = target == pipe ? "pipe" : "zero";
            ASSERT_TRUE(t::makeLink(target, folder + "/" + stem + ".json"));
            ASSERT_TRUE(t::makeLink(target, folder + "/" + stem + ".zip"));
        }
    }
    // Here the index itself is a link to the FIFO. The dog prompt in the same folder must still be
    // listed, so an index that is refused may not cost the folder its prompts.
    ASSERT_TRUE(t::makeLink(pipe, library + "/Dogs/" + tl::kSnippetIndexFileName));
    ASSERT_TRUE(t::makeLink(zero, library + "/Cats/prompts.json"));
    ASSERT_TRUE(prompt_test::writeBytes(systemPrompts + "/style.json",
                                        R"({"type":"systemprompt","id":"s1","name":"Style","text":"be brief"})"));
    ASSERT_TRUE(t::makeLink(pipe, systemPrompts + "/pipe.json"));
    ASSERT_TRUE(t::makeLink(zero, systemPrompts + "/zero.json"));
    // Read after the setup and before the first load, so that only growth during the loads and
    // reads counts.
    const long peakBefore = t::peakResidentKb();

    // Each depth gets a new collection, so the second load cannot rest on entries left in memory
    // by the first.
    for (tl::SnippetLoadDepth depth : {tl::SnippetLoadDepth::IndexMetadata, tl::SnippetLoadDepth::Full}) {
        tl::SnippetMultiCollection prompts;
        prompts.loadFromDirectoryLayout(library, tl::SnippetCollectionOptionListZip, depth);
        EXPECT_EQ(t::names(prompts.asSnippetList()), (QStringList{"Cat", "Dog"}));
    }
    tl::SystemPromptFileStore store;
    ASSERT_TRUE(store.setStoragePath(systemPrompts));
    ASSERT_TRUE(store.load());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().first().name, "Style");

    // Every reader of a single prompt file refuses them as well.
    for (const QString& target : {pipe, zero}) {
        // The last part of each target, "pipe" or "zero", is also the stem of the links made
        // above, so these paths name the links inside the library.
        for (const QString& path : {library + "/Cats/" + QFileInfo(target).fileName() + ".json",
                                    library + "/Cats/" + QFileInfo(target).fileName() + ".zip"}) {
            SCOPED_TRACE(path.toStdString());
            tl::SnippetCollection reader;
            tl::Snippet s;
            QString version;
            EXPECT_FALSE(reader.loadSnippetFromFile(path, s, version));
            tl::SnippetPictures pictures;
            EXPECT_FALSE(tl::SnippetCollection::readPicturesOfPromptFile(path, &pictures));
            EXPECT_FALSE(tl::SnippetCollection::updateCardTextFields(path, "x", "y"));
            quint32 crc = 0;
            EXPECT_FALSE(tl::computeFileCrc32(path, &crc));
            EXPECT_FALSE(tl::SnippetsUtils::isLegacyPromptList(path));
            QByteArray bytes;
            QString reason;
            // The reason shows that the kind of file led to the refusal, and not the bound of 1024
            // bytes.
            EXPECT_FALSE(tl::readRegularFile(path, 1024, &bytes, &reason));
            EXPECT_EQ(reason, "not a regular file");
        }
    }
    // Stopped before the other checks so that the answer is final. A blocking reader is let go
    // after 60 seconds, which turns a hang into a failed expectation.
    EXPECT_FALSE(fifo.stop()) << "a reader waited in open() for a writer of the FIFO";
    // Nothing read the endless device (it once read 2 GB before giving up).
    EXPECT_LT(t::peakResidentKb() - peakBefore, 256L * 1024);
    // The links stay as they were.
    EXPECT_TRUE(QFileInfo(library + "/Cats/pipe.json").isSymLink());
    EXPECT_TRUE(QFileInfo(library + "/zero.json").isSymLink());
}

// The bound is inclusive: a file of 100 bytes is read with a bound of 100 and refused with 99. A
// missing file and a folder are refused as well.
TEST(LinksAndDevices, ReadsStopAtTheBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    ASSERT_TRUE(prompt_test::writeBytes(path, QByteArray(100, 'x')));
    ASSERT_TRUE(links_devices_test::makeLink(path, dir.filePath("link.json")));
    QByteArray bytes;
    QString reason;
    EXPECT_TRUE(tl::readRegularFile(path, 100, &bytes, &reason));
    EXPECT_EQ(bytes, QByteArray(100, 'x'));
    // A link to a regular file reads as the file.
    EXPECT_TRUE(tl::readRegularFile(dir.filePath("link.json"), 100, &bytes, &reason));
    EXPECT_EQ(bytes.size(), 100);
    EXPECT_FALSE(tl::readRegularFile(path, 99, &bytes, &reason));
    EXPECT_EQ(reason, "file larger than 99 bytes");
    EXPECT_FALSE(tl::readRegularFile(dir.filePath("missing.json"), 100, &bytes, &reason));
    EXPECT_FALSE(tl::readRegularFile(dir.path(), 100, &bytes, &reason));
}

// A link in the library is an entry like any file: new prompts never take
// its name, and a write replaces the link, never what it points to.
TEST(LinksAndDevices, PromptWritesNeverFollowLinksOutOfTheLibrary)
{
    namespace t = links_devices_test;
    QTemporaryDir dir;
    const QString folder = dir.filePath("library/Cats");
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    const QByteArray target = R"({"name":"Linked","text":"outside text","category":"Cats","uuid":"u1"})";
    const QByteArray index = R"({"formatVersion":"1.1","entries":[]})";
    ASSERT_TRUE(prompt_test::writeBytes(outside + "/linked.json", target));
    ASSERT_TRUE(prompt_test::writeBytes(outside + "/patched.json", target));
    ASSERT_TRUE(prompt_test::writeBytes(outside + "/index.json", index));
    // The target of this link does not exist. QFileInfo::exists follows links and reports such a
    // name as absent, so a check that relied on it alone would take the name as free and write
    // through the link to the outside.
    ASSERT_TRUE(t::makeLink(outside + "/created.json", folder + "/newprompt.json"));
    ASSERT_TRUE(t::makeLink(outside + "/linked.json", folder + "/linked.json"));
    ASSERT_TRUE(t::makeLink(outside + "/patched.json", folder + "/patched.json"));
    ASSERT_TRUE(t::makeLink(outside + "/index.json", folder + "/" + tl::kSnippetIndexFileName));

    tl::SnippetCollection c;
    c.setStoragePath(folder);
    ASSERT_TRUE(c.loadSnippets(tl::SnippetLoadDepth::Full)); // writes the index
    // The two links with a readable target are listed as prompts, and the dangling one gives no
    // entry.
    ASSERT_EQ(c.size(), 2);
    const tl::Snippet added = c.addSnippet("new text", "newprompt", "Cats", QDateTime(), tl::Snippet::UUID_NONE);
    EXPECT_EQ(QFileInfo(added.filePath).fileName(), "newprompt_2.json");
    const QString linked = tl::SnippetCollection::seedFromFilePath(folder + "/linked.json");
    // Picks the entry by its file name, as the order of the items is not assumed.
    tl::Snippet replacement = c.items().at(0).filePath.endsWith("linked.json") ? c.items().at(0) : c.items().at(1);
    replacement.text = "library text";
    // The text is held both in the prompt and in its first variant, so both are changed to keep
    // them in agreement.
    replacement.variants.first().text = "library text";
    EXPECT_FALSE(c.replaceSnippet(linked, replacement, {}).seed.isEmpty());
    // Only the category recorded in the file is expected to change: further down, patched.json is
    // read from the same folder and holds "Dogs".
    EXPECT_TRUE(c.updateSnippetCategory(tl::SnippetCollection::seedFromFilePath(folder + "/patched.json"), "Dogs"));

    // Outside, nothing was created or changed.
    EXPECT_FALSE(QFileInfo::exists(outside + "/created.json"));
    EXPECT_EQ(prompt_test::readBytes(outside + "/linked.json"), target);
    EXPECT_EQ(prompt_test::readBytes(outside + "/patched.json"), target);
    EXPECT_EQ(prompt_test::readBytes(outside + "/index.json"), index);
    // The full listing also catches a stray file under a name that the checks above do not ask
    // for.
    EXPECT_EQ(prompt_test::listAll(outside), (QStringList{"index.json", "linked.json", "patched.json"}));
    // In the library, the written names are files of their own.
    EXPECT_TRUE(QFileInfo(folder + "/newprompt.json").isSymLink());
    // isFile follows links and would be true for a link to a file, so it proves a file of its own
    // only together with isSymLink being false.
    for (const QString& name : {QStringLiteral("linked.json"), QStringLiteral("patched.json"), tl::kSnippetIndexFileName}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(QFileInfo(folder + "/" + name).isSymLink());
        EXPECT_TRUE(QFileInfo(folder + "/" + name).isFile());
    }
    EXPECT_EQ(prompt_test::readObject(folder + "/linked.json").value("text").toString(), "library text");
    EXPECT_EQ(prompt_test::readObject(folder + "/patched.json").value("category").toString(), "Dogs");

    // The system-prompt store takes the same care with a new record's name.
    const QString systemPrompts = dir.filePath("systemprompts");
    // Again a dangling link holds the wanted name, so the new record must move on to the next
    // number.
    ASSERT_TRUE(t::makeLink(outside + "/style.json", systemPrompts + "/Style.json"));
    tl::SystemPromptFileStore store;
    ASSERT_TRUE(store.setStoragePath(systemPrompts));
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.upsert({"s1", "Style", "be brief"}));
    EXPECT_FALSE(QFileInfo::exists(outside + "/style.json"));
    EXPECT_EQ(QFileInfo(store.filePathForId("s1")).fileName(), "Style_2.json");
}
