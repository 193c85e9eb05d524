/*
 * Tests how new files reach a folder that other programs also write to: bytes go to a hidden
 * temporary name, and publishing then gives them the final one. The cases cover links planted
 * before or during a save, names already taken, failures in the callback, the close or the
 * publish, and the sweep for files left by a crash. Most checks look at the whole folder
 * afterwards, hidden entries included, so a forgotten temporary file fails them. Several tests
 * install global hooks, which must be cleared before another test runs.
 */
#include "tl/files/new_file.h"

#include "atomic_file.h"
#include "tl/image/image_unified.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace new_file_test {

// Follows links, so a link to nowhere reads as "<missing>"; the tests therefore ask isSymLink
// separately where the kind of entry matters.
QByteArray read_all(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes in place through whatever the name leads to, unlike the functions under test. It serves
// to set up files and to play another program.
bool write(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A folder others write to may hold links planted at the names a save uses:
// the save never writes through them, and the saved file is a regular file.
TEST(NewFile, PlantedLinksAreNeverWrittenThrough)
{
    QTemporaryDir dir, outside;
    QString const victim = outside.filePath("victim.txt");
    ASSERT_TRUE(write(victim, "outside"));

    struct Case
    {
        char const* target;
        bool link_to_victim; // else a link that points nowhere
        bool replace;
        bool written;
    };
    // With replace, the link itself gives way to the new file. Without it, a link counts as a
    // taken name even when it points nowhere, so the save is refused.
    Case const cases[] = {
        {"a.png", true, true, true},
        {"b.png", false, true, true},
        {"c.png", true, false, false},
        {"d.png", false, false, false},
    };
    for (Case const& c : cases) {
        QString const target = dir.filePath(c.target);
        ASSERT_TRUE(QFile::link(c.link_to_victim ? victim : outside.filePath("nowhere"), target));
        QString temp_seen;
        QString failed;
        bool const ok = tl::write_through_temporary(
            target, c.replace,
            [&](tl::new_file& temp) {
                // The name is noted here because the temporary file should be gone once the call
                // returns, whichever way it ends.
                temp_seen = temp.path();
                return temp.write("saved");
            },
            &failed);
        EXPECT_EQ(ok, c.written) << c.target;
        EXPECT_EQ(read_all(victim), "outside") << c.target;
        // Opening a dangling link for creation would make the file it points to, so its absence is
        // checked as well as the victim's contents.
        EXPECT_FALSE(QFileInfo::exists(outside.filePath("nowhere"))) << c.target;
        EXPECT_FALSE(QFileInfo::exists(temp_seen)) << c.target;
        // A refused save has to leave the planted link in place, and a successful one has to take
        // its place.
        EXPECT_EQ(QFileInfo(target).isSymLink(), !c.written) << c.target;
        if (c.written)
            EXPECT_EQ(read_all(target), "saved") << c.target;
        else
            EXPECT_EQ(failed, target) << c.target;
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              4);
}

// The objects a and b stay alive to the end, so exactly their two files should remain in the last
// count, after c and the failed attempt have come and gone.
TEST(NewFile, TemporaryNamesAreShortHiddenAndNew)
{
    QTemporaryDir dir;
    tl::new_file a(dir.path(), "jpeg.part");
    tl::new_file b(dir.path(), "jpeg.part");
    ASSERT_TRUE(a.is_open());
    EXPECT_NE(a.path(), b.path());
    for (QString const& path : {a.path(), b.path()}) {
        QString const name = QFileInfo(path).fileName();
        EXPECT_TRUE(name.startsWith('.')) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".jpeg.part")) << name.toStdString();
        EXPECT_TRUE(tl::is_temporary_file_name(name)) << name.toStdString();
        // A name built like those in the sweep test, a dot, 12 characters, a dot and the suffix,
        // comes to 23 with jpeg.part.
        EXPECT_LE(name.size(), 24) << name.toStdString();
        // Both questions are needed, since isFile alone also accepts a link to a regular file.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    // A folder that does not exist shows as an object that is not open, so callers have to ask
    // is_open or heed the result of a write.
    EXPECT_FALSE(tl::new_file(dir.filePath("missing"), "png").is_open());
    // Not published: gone with the object.
    QString left;
    {
        // The inner block ends the object's life, so the removal can be seen while the folder
        // still exists.
        tl::new_file c(dir.path(), "png");
        ASSERT_TRUE(c.write("abc"));
        left = c.path();
        EXPECT_TRUE(QFileInfo::exists(left));
    }
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// One rename replaces the target; what stands in its way is reported and kept.
TEST(NewFile, ReplacingWritesReplaceInOneRenameOrReportTheTarget)
{
    QTemporaryDir dir;
    QString const target = dir.filePath("result.png");
    ASSERT_TRUE(write(target, "old"));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Read back rather than taken from the constants above, because Qt also reports the current
    // user's permissions. Both replacing writes below must leave this mode as it is.
    QFileDevice::Permissions const mode = QFile::permissions(target);
    // Starts out non-empty to show that a successful write clears it.
    QString failed = "stale";
    ASSERT_TRUE(tl::write_through_temporary(target, true, [](tl::new_file& f) { return f.write("new bytes"); },
                                            &failed));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(read_all(target), "new bytes");

    // Through the path an encoder is given, the same.
    ASSERT_TRUE(tl::write_file_checked(target, QByteArray("checked")));
    EXPECT_EQ(read_all(target), "checked");
    EXPECT_EQ(QFile::permissions(target), mode);

    // A folder in the target's place stays, the folder too.
    QString const blocked = dir.filePath("blocked.png");
    // The folder has something in it, so a lost or emptied folder would show in the check of
    // "inside".
    QDir().mkpath(blocked + "/inside");
    EXPECT_FALSE(tl::write_through_temporary(blocked, true, [](tl::new_file& f) { return f.write("x"); }, &failed));
    EXPECT_EQ(failed, blocked);
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());

    // A folder that cannot take the temporary file.
    EXPECT_FALSE(tl::write_through_temporary(dir.filePath("missing/x.png"), true,
                                             [](tl::new_file& f) { return f.write("x"); }, &failed));
    // The reported path is the target the caller asked for, not the temporary name that could not
    // be created.
    EXPECT_EQ(failed, dir.filePath("missing/x.png"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"blocked.png", "result.png"}));
}

// The file is closed and checked before it gets its name: a close that fails
// (where a file system reports a failed write) leaves the target as it was
// and publishes nothing. Until the name is given the file stays held, so a
// sweep for what crashes left passes it over.
TEST(NewFile, TheFileIsClosedAndCheckedBeforeItGetsItsName)
{
    QTemporaryDir dir;
    QString const target = dir.filePath("prompt.json");
    ASSERT_TRUE(write(target, "old"));
    // Clears the hook however the test ends; a failed ASSERT returns early and would otherwise
    // leave it set for later tests.
    struct restore_close
    {
        ~restore_close() { tl::set_close_for_tests({}); }
    } restore;
    // Closes the descriptor for real, so none leaks, and then reports the failure a file system
    // may give when delayed writes go wrong.
    tl::set_close_for_tests([](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    });
    // Three ways of writing are tried with the failing close, since each must check it before
    // giving the file its name.
    EXPECT_FALSE(tl::write_through_temporary(target, true, [](tl::new_file& f) { return f.write("new"); }));
    EXPECT_FALSE(tl::writeFileAtomically(target, "new"));
    QString error;
    EXPECT_TRUE(tl::write_new_file_under_free_name(dir.path(), "shot", "png",
                                                   [](tl::new_file& f) { return f.write("x"); }, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read_all(target), "old");
    // The list shows that neither a temporary file nor shot.png was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"prompt.json"});

    // Starts at -1, so a hook that never ran is told apart from a sweep that removed nothing.
    int swept = -1;
    // Sweeps at the latest moment before the descriptor goes, when the file is complete but has no
    // final name yet. If the file were not held until then, the sweep would count it and the write
    // would lose it.
    tl::set_close_for_tests([&](int fd) {
        swept = tl::remove_stale_temporary_files(dir.path());
        return ::close(fd);
    });
    EXPECT_TRUE(tl::writeFileAtomically(target, "new"));
    EXPECT_EQ(swept, 0);
    EXPECT_EQ(read_all(target), "new");
}

// A new file takes the first free name and moves on when one is taken in
// the meantime; a link, even one pointing nowhere, is taken.
TEST(NewFile, NewFilesTakeTheNextFreeNameWhenOneIsTakenMeanwhile)
{
    QTemporaryDir dir, outside;
    // Takes the plain name, so the search has to go on to "shot 2.png".
    ASSERT_TRUE(QFile::link(outside.filePath("nowhere"), dir.filePath("shot.png")));
    QString error = "stale";
    QString const first = tl::write_new_file_under_free_name(
        dir.path(), "shot", "png",
        [&](tl::new_file& f) {
            // Another program takes the next name while this one is written.
            EXPECT_TRUE(write(dir.filePath("shot 2.png"), "theirs"));
            return f.write("mine");
        },
        &error);
    // The link holds "shot.png" and the other program took "shot 2.png" during the write, which
    // leaves number 3. A name picked before the callback and then used blindly would overwrite the
    // other file.
    EXPECT_EQ(first, dir.filePath("shot 3.png"));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(read_all(first), "mine");
    EXPECT_EQ(read_all(dir.filePath("shot 2.png")), "theirs");
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("nowhere")));

    // A callback that returns false gives an empty path, and the final list shows that no name was
    // used up.
    EXPECT_TRUE(tl::write_new_file_under_free_name(dir.path(), "shot", "png", [](tl::new_file&) { return false; },
                                                   &error)
                    .isEmpty());
    EXPECT_TRUE(tl::write_new_file_under_free_name(dir.filePath("missing"), "x", "png",
                                                   [](tl::new_file& f) { return f.write("x"); }, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // The numbered names come first because a space sorts before a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"shot 2.png", "shot 3.png", "shot.png"}));
}

// What a crash leaves goes at the next open; a file a writer still holds,
// links and other names stay.
TEST(NewFile, StaleTemporaryFilesGoButHeldOnesStay)
{
    QTemporaryDir dir, outside;
    QString const victim = outside.filePath("victim.png");
    ASSERT_TRUE(write(victim, "outside"));
    // Near misses for the sweep: each name lacks some part of the temporary form, such as the
    // leading dot, the 12 characters or the suffix.
    QStringList const kept{"photo.png", "notes.part", ".hidden.png", ".0123456789ab", "photo.png.part"};
    for (QString const& name : kept)
        ASSERT_TRUE(write(dir.filePath(name), "x"));
    ASSERT_TRUE(write(dir.filePath(".0123456789ab.png"), "left by a crash"));
    // ExifTool's temporary name is ours with an ending added, so the sweep has to know that form
    // too.
    ASSERT_TRUE(write(dir.filePath(".0123456789ab.png_exiftool_tmp"), "left by ExifTool"));
    // The name fits the pattern, but the entry is a link and must survive the sweep, as must the
    // file it points to.
    ASSERT_TRUE(QFile::link(victim, dir.filePath(".00000000000a.png")));
    tl::new_file held(dir.path(), "jpeg");
    ASSERT_TRUE(held.write("being written"));

    // The two are the crash leftover and its ExifTool companion. The five near misses, the link
    // and the held file remain, seven entries.
    EXPECT_EQ(tl::remove_stale_temporary_files(dir.path()), 2);
    QStringList expected = kept;
    expected << ".00000000000a.png" << QFileInfo(held.path()).fileName();
    // The held file's name is not known in advance, so the expected list is sorted to match the
    // folder listing.
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              expected);
    EXPECT_EQ(read_all(victim), "outside");
    // Passing over the file is not enough: it must still publish under its final name with its
    // bytes intact.
    EXPECT_TRUE(held.publish(dir.filePath("done.jpeg"), false));
    EXPECT_EQ(read_all(dir.filePath("done.jpeg")), "being written");
}

// Another program sharing the folder: the moment a temporary file of ours
// appears, it puts a link to a file outside in its place.
class link_swapper
{
public:
    // The watch is in place before the thread starts and before the constructor returns, so a
    // temporary file created afterwards is seen. Build the swapper after any set-up in the folder
    // and before the write.
    link_swapper(QString const& folder, QString const& victim)
        : folder_(folder), victim_(victim), watch_(inotify_init1(IN_CLOEXEC)), done_(swapped_.get_future())
    {
        EXPECT_GE(watch_, 0);
        EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
        EXPECT_GE(inotify_add_watch(watch_, QFile::encodeName(folder).constData(), IN_CREATE), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~link_swapper()
    {
        // The thread may be waiting in poll without a time limit, and this byte wakes it. It must
        // be joined before the descriptors are closed, or it could still be using them.
        EXPECT_EQ(::write(stop_[1], "x", 1), 1);
        thread_.join();
        ::close(watch_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // Waits until the swap is done; false after a generous time-out.
    bool swapped() { return done_.wait_for(std::chrono::seconds(60)) == std::future_status::ready; }

private:
    // Waits for a created entry or the stop byte, and returns after the first swap, since the
    // promise can be fulfilled only once.
    void run()
    {
        // The buffer is read as inotify_event records, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            ssize_t const n = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                auto const* event = reinterpret_cast<inotify_event const*>(buffer + at);
                // Records vary in length: a header plus len bytes of padded name. The position
                // moves on before the name is tested, so that skipping an entry cannot loop on it.
                at += ssize_t(sizeof(inotify_event) + event->len);
                QString const name = event->len ? QFile::decodeName(event->name) : QString();
                if (!tl::is_temporary_file_name(name))
                    continue;
                // The link is made inside the same folder, so the rename stays on one file system
                // and replaces the temporary name in one step. Its own creation event does no
                // harm, as the thread stops after this swap.
                QByteArray const link = QFile::encodeName(QDir(folder_).filePath("swap"));
                EXPECT_EQ(symlink(QFile::encodeName(victim_).constData(), link.constData()), 0);
                EXPECT_EQ(rename(link.constData(), QFile::encodeName(QDir(folder_).filePath(name)).constData()), 0);
                // Set after the rename, so a writer that waited on swapped() finds the link
                // already in place.
                swapped_.set_value();
                return;
            }
        }
    }

    QString folder_, victim_;
    int watch_;
    int stop_[2] = {-1, -1};
    // Must stay declared before done_, which takes its future from it during construction.
    std::promise<void> swapped_;
    std::shared_future<void> done_;
    std::thread thread_;
};

// Every way a new file is written, with a link swapped in at its temporary
// name before a byte is written: nothing is written outside, and no link is
// published under the target's name.
TEST(NewFile, LinksSwappedInAfterTheCreateAreNeitherWrittenThroughNorPublished)
{
    QTemporaryDir outside;
    QString const victim = outside.filePath("victim.png");
    ASSERT_TRUE(write(victim, "outside"));
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    tl::image_unified<tl::image_freeimage> const image{tl::image_unified<tl::image_crossbreed>(picture)};

    struct Case
    {
        char const* writer;
        bool replace;
        // The swapper is handed in so that the writer can wait for the swap between creating its
        // temporary file and writing to it.
        std::function<bool(QString const& target, link_swapper& swapper)> write;
    };
    auto bytes = [](bool replace) {
        return [replace](QString const& target, link_swapper& swapper) {
            return tl::write_through_temporary(target, replace, [&](tl::new_file& f) {
                // Waiting first fixes the order of events; without it the write could finish
                // before the link appears, and the row would prove nothing. A time-out returns
                // false and skips the write.
                return swapper.swapped() && f.write("mine");
            });
        };
    };
    std::vector<Case> const cases = {
        {"new file", false, bytes(false)},
        {"replacing write", true, bytes(true)},
        {"encoder given the temporary name", false,
         [&](QString const& target, link_swapper& swapper) {
             return tl::write_through_temporary(target, false, [&](tl::new_file& f) {
                 // Here the encoder gets a path and not the open file, so it meets the link by
                 // name.
                 return swapper.swapped() &&
                        image.save(f.path(), QString(), -1, tl::save_libraries::freeimage,
                            tl::image_save_options::size_tags_only());
             });
         }},
        {"new file under a free name", false,
         [&](QString const& target, link_swapper& swapper) {
             QFileInfo const info(target);
             return !tl::write_new_file_under_free_name(info.absolutePath(), info.completeBaseName(), info.suffix(),
                                                        [&](tl::new_file& f) {
                                                            return swapper.swapped() && f.write("mine");
                                                        })
                         .isEmpty();
         }},
        {"prompt file", true,
         [&](QString const& target, link_swapper& swapper) {
             // This writer takes no callback, so the wait goes in through its global hook, which
             // is cleared again right after the call.
             tl::setAtomicWriteHookForTests([&](QString const&) { return swapper.swapped(); });
             bool const ok = tl::writeFileAtomically(target, "mine");
             tl::setAtomicWriteHookForTests({});
             return ok;
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.writer);
        QTemporaryDir dir;
        QString const target = dir.filePath("saved.png");
        if (c.replace) {
            ASSERT_TRUE(write(target, "old"));
        }
        bool ok = true;
        {
            // The block ends the swapper before the checks, so its thread is no longer changing
            // the folder while they look at it.
            link_swapper swapper(dir.path(), victim);
            ok = c.write(target, swapper);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(read_all(victim), "outside");
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        // A replaced file keeps its old contents, and a new name stays unused.
        EXPECT_EQ(read_all(target), c.replace ? QByteArray("old") : QByteArray("<missing>"));
        // Only the link planted is left.
        QStringList const left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot);
        // The planted link remains under the temporary name, and a replacing row also keeps its
        // old target, which makes two.
        EXPECT_EQ(left.size(), c.replace ? 2 : 1) << left.join(", ").toStdString();
    }
}

} // namespace new_file_test
