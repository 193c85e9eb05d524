/*
 * Runs seven ways of saving a file while a symbolic link is put in the way at a chosen moment, and
 * checks the result on disk. Each row gets a new folder for the target, while the files the links
 * point to live in a second folder that is reset between rows. Links are planted either by a step
 * the writer calls with its temporary name or by the global publish hook, which has to be cleared
 * after each write. The table of swaps says whether the save should still succeed.
 */
#include "tl/files/new_file.h"

#include "../exiftool_test_support.h"
#include "atomic_file.h"
#include "tl/files/exiftool.h"
#include "tl/image/image_unified.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace new_file_race_test {

// The marker text keeps a file that cannot be opened apart from an empty one, and lets a target
// that never existed be compared before and after like any other.
QByteArray read_all(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Another program puts a link at name, in one rename, as it would between
// two steps of a save.
void put_link(QString const& name, QString const& points_to)
{
    // The link is made under a staging name first because symlink fails on a name that exists,
    // while rename replaces it in one step. The staging name is gone afterwards, so it does not
    // show up among the leftovers.
    QString const staged = QFileInfo(name).absolutePath() + "/.staged-link";
    ASSERT_EQ(::symlink(QFile::encodeName(points_to).constData(), QFile::encodeName(staged).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(name).constData()), 0);
}

// The order fixes the numbers shown in a failure trace: "swap 2" is dangling_at_exiftool.
enum class swap
{
    at_publish,            // the temporary name, after its last check
    at_exiftool_temporary, // ExifTool's own temporary name beside it, to an outside file
    dangling_at_exiftool,  // the same, a link pointing nowhere
    before_exiftool,       // the temporary name, before ExifTool opens it
};

// The flag replace only tells the test whether to create a target beforehand; the function in
// write has its own setting, and the two must agree in each row.
struct writer
{
    char const* name;
    bool replace;
    bool exiftool; // else it writes "mine"
    // Writes target; step runs with the temporary name just before the
    // writer's own ExifTool step or publish.
    std::function<bool(QString const& target, std::function<void(QString const&)> const& step)> write;
};

// Every writer with an entry swapped in where ExifTool or the publish goes
// by name: nothing outside is written or created, no link is published, a
// replaced file stays when the write fails, and what is published is the
// file written.
TEST(NewFileRace, EntriesSwappedInAreNeitherWrittenThroughNorPublished)
{
    QTemporaryDir outside;
    QString const victim = outside.filePath("victim.jpg");
    QString const nowhere = outside.filePath("nowhere.jpg");
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    tl::image_unified<tl::image_freeimage> const image{tl::image_unified<tl::image_crossbreed>(picture)};
    QString const jpeg = outside.filePath("source.jpg");
    exiftool_test::make_jpeg(jpeg);
    QByteArray const jpeg_bytes = read_all(jpeg);
    // The victim is a copy of source.jpg, so the same bytes serve for comparison. Being a real
    // JPEG, it is a file ExifTool could change if it followed a link to it.
    QByteArray const& victim_bytes = jpeg_bytes;

    // The returned function keeps its own copy of replace, because the parameter is gone by the
    // time the writer runs; image is held by reference and lives until the test ends.
    auto picture_save = [&](bool replace) {
        return [&, replace](QString const& target, std::function<void(QString const&)> const& step) {
            return tl::write_through_temporary(target, replace, [&](tl::new_file& f) {
                // The step must come before the save, which goes by the path and not through f.
                step(f.path());
                return image.save(f.path(), QString(), 90, tl::save_libraries::freeimage,
                    tl::image_save_options::size_tags_only());
            });
        };
    };
    auto bytes = [](bool replace) {
        return [replace](QString const& target, std::function<void(QString const&)> const& step) {
            return tl::write_through_temporary(target, replace, [&](tl::new_file& f) {
                step(f.path());
                return f.write("mine");
            });
        };
    };
    std::vector<writer> const writers = {
        {"picture save, new name", false, true, picture_save(false)},
        {"picture save, replacing", true, true, picture_save(true)},
        {"result with its tags", false, true,
         [&](QString const& target, std::function<void(QString const&)> const& step) {
             QFileInfo const info(target);
             return !tl::write_new_file_under_free_name(info.absolutePath(), info.completeBaseName(), info.suffix(),
                                                        [&](tl::new_file& f) {
                                                            // The picture bytes go in through f before the swap;
                                                            // the tags are then added by path, which is the part
                                                            // the swap aims at.
                                                            if (!f.write(jpeg_bytes))
                                                                return false;
                                                            step(f.path());
                                                            return tl::exiftool::write_tags(
                                                                f.path(), {{"Artist", "mine"}});
                                                        })
                         .isEmpty();
         }},
        {"bytes, new name", false, false, bytes(false)},
        {"bytes, replacing", true, false, bytes(true)},
        {"pasted picture under a free name", false, false,
         [](QString const& target, std::function<void(QString const&)> const&) {
             // The target is split into "saved" and "jpg" and the folder starts out empty, so the
             // first free name should be the target itself. The step is ignored here, as only the
             // publish hook applies to this writer.
             QFileInfo const info(target);
             return !tl::write_new_file_under_free_name(info.absolutePath(), info.completeBaseName(), info.suffix(),
                                                        [](tl::new_file& f) { return f.write("mine"); })
                         .isEmpty();
         }},
        {"prompt file", true, false,
         [](QString const& target, std::function<void(QString const&)> const&) {
             return tl::writeFileAtomically(target, "mine");
         }},
    };

    struct Case
    {
        swap when;
        bool published;
    };
    // A link at the temporary name itself must make the save fail. A link at ExifTool's own
    // temporary name must be got past, and the save still succeeds.
    Case const cases[] = {
        {swap::at_publish, false},
        {swap::at_exiftool_temporary, true},
        {swap::dangling_at_exiftool, true},
        {swap::before_exiftool, false},
    };
    for (Case const& c : cases) {
        for (writer const& w : writers) {
            // Writers without an ExifTool step have nothing to swap at those moments. That leaves
            // seven rows for at_publish and three for each other swap, 16 in all.
            if (!w.exiftool && c.when != swap::at_publish)
                continue;
            SCOPED_TRACE(std::string(w.name) + ", swap " + std::to_string(int(c.when)));
            // What an earlier row did to the outside files is undone.
            QFile::remove(nowhere);
            // QFile::copy does not overwrite, so the victim has to be removed before it is
            // restored.
            QFile::remove(victim);
            QFile::copy(jpeg, victim);
            QTemporaryDir dir;
            QString const target = dir.filePath("saved.jpg");
            if (w.replace)
                exiftool_test::make_jpeg(target);
            // Without an earlier target this is "<missing>", so the comparison after a failed save
            // also shows that no readable file appeared.
            QByteArray const old = read_all(target);
            // Stays a no-op for at_publish, where the hook set below plants the link instead.
            std::function<void(QString const&)> step = [](QString const&) {};
            if (c.when == swap::at_exiftool_temporary || c.when == swap::dangling_at_exiftool)
                step = [&](QString const& temp) {
                    put_link(temp + "_exiftool_tmp", c.when == swap::dangling_at_exiftool ? nowhere : victim);
                };
            else if (c.when == swap::before_exiftool)
                step = [&](QString const& temp) { put_link(temp, victim); };
            else
                tl::set_publish_hook_for_tests([&](QString const& temp) { put_link(temp, victim); });
            bool const ok = w.write(target, step);
            // The hook is global, so it is cleared before the checks and before the next row,
            // which may not want it.
            tl::set_publish_hook_for_tests({});

            EXPECT_EQ(ok, c.published);
            EXPECT_EQ(read_all(victim), victim_bytes);
            EXPECT_FALSE(QFileInfo::exists(nowhere));
            // Checked on its own because isFile follows links and would accept a link to a regular
            // file.
            EXPECT_FALSE(QFileInfo(target).isSymLink());
            if (c.published) {
                EXPECT_TRUE(QFileInfo(target).isFile());
                // One query serves both kinds of writer: the tagged result is given an Artist, and
                // the picture saves are looked up by their width tag. Output for either tag is
                // enough.
                if (w.exiftool)
                    EXPECT_FALSE(exiftool_test::run({"-s3", "-ExifImageWidth", "-Artist", target}).isEmpty());
                else
                    EXPECT_EQ(read_all(target), "mine");
            } else {
                EXPECT_EQ(read_all(target), old);
            }
            // Besides the target, only the links planted are left.
            QDir const folder(dir.path());
            for (QString const& name :
                 folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (name != QLatin1String("saved.jpg")) {
                    EXPECT_TRUE(QFileInfo(folder.filePath(name)).isSymLink()) << name.toStdString();
                }
            }
        }
    }
}

} // namespace new_file_race_test
