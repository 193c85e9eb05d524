// The prompt writers killed at random moments: a child process renames and
// moves a prompt and a system prompt over and over, the test kills it with
// SIGKILL, then loads as the next start does. Every time: the prompt is
// listed once, whole, and holds one of the versions the child wrote.
#include "prompt_library.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"
#include "system_prompt_file_store.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace prompt_writer_kill_test {

// Runs work(report) in a child process, where report(n) tells the test that
// version n is saved; kills the child after a random number of reports and
// returns the last version reported, or -1 when the child failed.
int run_and_kill(std::function<bool(std::function<void(int)> const&)> const& work)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return -1;
    pid_t const child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(pipe_ends[0]);
        bool const ok = work([&](int n) {
            if (::write(pipe_ends[1], &n, sizeof n) != sizeof n)
                ::_exit(3);
        });
        ::_exit(ok ? 0 : 2);
    }
    ::close(pipe_ends[1]);
    // A few versions in, at whatever moment of its work the child is then.
    int const reports = 1 + int(QRandomGenerator::global()->bounded(4));
    int last = -1;
    for (int i = 0; i < reports; ++i) {
        int n = 0;
        if (::read(pipe_ends[0], &n, sizeof n) != sizeof n)
            break;
        last = n;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_ends[0]);
    // Killed by the test, not ended by a failed save.
    return WIFSIGNALED(status) ? last : -1;
}

constexpr int kKills = 30;

// N of a text "version N" as the writers below write it; -1 for any other text.
int version_in(QString const& text)
{
    bool number = false;
    int const version = text.mid(QString("version ").size()).toInt(&number);
    return number && text == QString("version %1").arg(version) ? version : -1;
}

TEST(PromptWriterKill, a_library_prompt_moved_and_renamed_is_listed_once_and_whole_after_any_kill)
{
    QTemporaryDir dir;
    QString const root = dir.filePath("library");
    QString uuid;
    {
        tl::SnippetMultiCollection library;
        library.loadFromDirectoryLayout(root, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
        auto* birds = new tl::SnippetCollection(&library);
        birds->setStoragePath(root + "/Birds");
        library.insert("Birds", birds);
        tl::PromptSaveRequest request;
        request.category = "Birds";
        request.name = "Name 0";
        request.fallbackText = "version 0";
        tl::PromptSaveResult const saved = tl::savePromptRequest(birds, std::move(request));
        ASSERT_TRUE(saved.success);
        uuid = saved.snippet.uuid;
    }
    int next = 1;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        int const first = next;
        int const reported = run_and_kill([&](std::function<void(int)> const& report) {
            tl::SnippetMultiCollection library;
            library.loadFromDirectoryLayout(root, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
            for (int n = first;; ++n) {
                QList<tl::Snippet> const all = library.asSnippetList();
                if (all.size() != 1)
                    return false;
                QString const from = all.first().category;
                QString const to = n % 3 == 0 ? "Birds" : n % 3 == 1 ? "Waders" : "Herons";
                tl::SnippetCollection* home = library[from];
                if (!library.contains(to)) {
                    auto* created = new tl::SnippetCollection(&library);
                    created->setStoragePath(root + "/" + to);
                    library.insert(to, created);
                }
                tl::PromptSaveRequest request;
                request.category = to;
                request.name = QString("Name %1").arg(n);
                request.uuid = uuid;
                request.fallbackText = QString("version %1").arg(n);
                if (!tl::movePromptRequest(home, all.first().seed, library[to], std::move(request)).success)
                    return false;
                report(n);
            }
        });
        ASSERT_GE(reported, first) << "the child failed before it was killed";

        tl::SnippetMultiCollection library;
        library.loadFromDirectoryLayout(root, tl::SnippetCollectionOptionListZip, tl::SnippetLoadDepth::Full);
        QList<tl::Snippet> const all = library.asSnippetList();
        ASSERT_EQ(all.size(), 1);
        tl::Snippet const& p = all.first();
        EXPECT_EQ(p.uuid, uuid);
        int const version = version_in(p.text);
        ASSERT_GE(version, 0) << p.text.toStdString();
        // The last version reported, or one written after it: never an older one.
        EXPECT_GE(version, reported);
        EXPECT_EQ(p.name, QString("Name %1").arg(version));
        next = version + 1;
    }
}

TEST(PromptWriterKill, a_renamed_system_prompt_is_listed_once_and_whole_after_any_kill)
{
    QTemporaryDir dir;
    QString const folder = dir.filePath("systemprompts");
    {
        tl::SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(folder));
        ASSERT_TRUE(store.load());
        ASSERT_TRUE(store.upsert({"id", "Name 0", "version 0"}));
    }
    int next = 1;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        int const first = next;
        int const reported = run_and_kill([&](std::function<void(int)> const& report) {
            tl::SystemPromptFileStore store;
            if (!store.setStoragePath(folder) || !store.load())
                return false;
            for (int n = first;; ++n) {
                if (!store.upsert({"id", QString("Name %1").arg(n), QString("version %1").arg(n)}))
                    return false;
                report(n);
            }
        });
        ASSERT_GE(reported, first) << "the child failed before it was killed";

        tl::SystemPromptFileStore store;
        ASSERT_TRUE(store.setStoragePath(folder));
        ASSERT_TRUE(store.load());
        ASSERT_EQ(store.items().size(), 1);
        tl::SystemPromptRecord const r = store.items().first();
        int const version = version_in(r.text);
        ASSERT_GE(version, 0) << r.text.toStdString();
        EXPECT_GE(version, reported);
        EXPECT_EQ(r.name, QString("Name %1").arg(version));
        EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 1);
        next = version + 1;
    }
}

} // namespace prompt_writer_kill_test
