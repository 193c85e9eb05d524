/*
 * Runs the ExifTool client against a real exiftool process and compares what it reads and writes
 * with separate exiftool runs on the same JPEGs. The client keeps one process that serves commands
 * in order, and that process carries over from test to test. Several tests therefore kill it, stop
 * it, or block it with a named pipe to see what becomes of the commands queued behind. Opening and
 * closing the pipe's write end lets the blocked command finish, so this has to come before waiting
 * on its response. The remaining tests need no image and check argument quoting, tag filtering,
 * reply parsing, the response object and the temporary files that carry awkward values.
 */
#include "tl_toolkit/exiftool_test_support.h"
#include <QTest>

#include "tl/files/exiftool.h"
#include "tl/files/exiftool_data.h"
#include "tl/files/exiftool_worker.h"
#include "tl/image/image_unified.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using exiftool_test::make_jpeg;
using exiftool_test::run;

namespace exiftool_tests {

// GoogleTest builds a new fixture for each test, so tests never share image files, though they do
// share the running client.
class ExifTool : public ::testing::Test
{
protected:
    // Deletes the folder and its contents when the fixture is destroyed, which also removes
    // images, pipes and backups a test leaves behind.
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    // Makes a fresh JPEG and sets its tags with run() rather than with the client, so a fault in
    // the client's writing cannot spoil the starting state.
    QString tagged_jpeg(const QString& name, const QStringList& assignments)
    {
        const QString path = file(name);
        make_jpeg(path);
        // With no assignments the JPEG stays as make_jpeg left it. The option -overwrite_original
        // stops exiftool from leaving a copy named with the suffix _original beside the image.
        if (!assignments.isEmpty())
            run(QStringList{"-q", "-overwrite_original"} + assignments + QStringList{path});
        return path;
    }
};

// Takes over the raw pointer that start_task and write_tags_async return, so the response is also
// freed when an ASSERT leaves the test early.
std::unique_ptr<tl::exif_response> own(tl::exif_response* r) { return std::unique_ptr<tl::exif_response>(r); }

TEST_F(ExifTool, ReadsAllTagsWithValuesKeptWholeAfterTheFirstEquals)
{
    // Exiftool splits an assignment at the first equals sign, so the title stored here is "a=b =
    // c" with two more of them inside.
    const QString path = tagged_jpeg("a.jpg", {"-XMP-dc:Title=a=b = c", "-Artist=Somebody"});
    const tl::exif_tag_map tags = tl::exiftool::read_tags(path, false, false);
    EXPECT_EQ(tags.value("Title"), "a=b = c");
    EXPECT_EQ(tags.value("Artist"), "Somebody");
    EXPECT_EQ(tags.value("FileName"), "a.jpg");
    EXPECT_EQ(tags.value("ImageWidth"), "40");

    // With the second argument true the keys carry their group, so "Title" must be gone and
    // "XMP-dc:Title" present.
    const tl::exif_tag_map grouped = tl::exiftool::read_tags(path, true, true);
    EXPECT_EQ(grouped.value("XMP-dc:Title"), "a=b = c");
    EXPECT_FALSE(grouped.contains("Title"));
}

TEST_F(ExifTool, ReadsNamedTagsOnlyWhenPresent)
{
    const QString path = tagged_jpeg("a.jpg", {"-XMP-dc:Title=x=y", "-Artist=Me"});
    const tl::exif_tag_map tags = tl::exiftool::read_specific_tags(path, {"XMP-dc:Title", "Artist", "Copyright"});
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags.value("Title"), "x=y");
    EXPECT_EQ(tags.value("Artist"), "Me");

    EXPECT_TRUE(tl::exiftool::read_specific_tags(tagged_jpeg("b.jpg", {}), {"Copyright"}).isEmpty());
    EXPECT_TRUE(tl::exiftool::read_tags(file("missing.jpg"), false, false).value("Title").isEmpty());
}

TEST_F(ExifTool, PromptAndModelRoundTripThroughDescription)
{
    const QString path = tagged_jpeg("result.jpg", {});
    QJsonObject json;
    // Mixes characters that matter to different layers: quotes and backslashes to JSON, $ and @ to
    // the argument handling, and {ready1}, which looks like the line exiftool prints at the end of
    // a command.
    json["prompt"] = QString::fromUtf8("A \"quoted\" cat,\nsecond line\t\u00e9\u00e8 \u732b \U0001F431 $HOME @me = {ready1}\\n");
    json["model"] = "Model \"X\" 2.0";
    // JSON turns the line break and the tab into backslash escapes, so the text is a single line,
    // and one lost or doubled backslash would change it.
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Description", text}}));

    const tl::exif_tag_map back = tl::exiftool::read_specific_tags(path, {"XMP-dc:Description"});
    ASSERT_EQ(back.value("Description"), text);
    EXPECT_EQ(QJsonDocument::fromJson(back.value("Description").toUtf8()).object(), json);
    EXPECT_FALSE(QFile::exists(path + "_original"));
}

TEST_F(ExifTool, ValuesExifToolWouldAlterPassWhole)
{
    // A case with written set to false expects the old title "before" to stay in place.
    struct Case
    {
        QString value;
        bool written;
    };
    const Case cases[] = {
        {"  leading spaces", true},
        {"line one\nline two\r\n", true},
        {"#not a comment", true},
        {"back\\slash \"quote\"", true},
        {"cost $5 @ shop", true},
        {"cost $5\nsecond line", true}, // through a value file
        {QString("nul") + QChar(0) + "inside", false}, // no way to pass it unchanged: left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const QString path = tagged_jpeg("v.jpg", {"-XMP-dc:Title=before"});
        // Succeeds even for the value that is left out, because the other tags of the same command
        // are still written. Artist is there to prove that.
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Title", c.value}, {"Artist", "kept"}}));
        const QByteArray stored = run({"-b", "-XMP-dc:Title", path});
        // The comparison ignores outer white space: "  leading spaces" is checked as "leading
        // spaces". The check after the loop covers the spaces themselves.
        EXPECT_EQ(QString::fromUtf8(stored), c.written ? c.value.trimmed() : QString("before"));
        EXPECT_EQ(run({"-s3", "-Artist", path}), "kept");
    }
    // The raw bytes, untrimmed, for the value with leading spaces.
    const QString path = tagged_jpeg("w.jpg", {});
    ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Title", "  two"}}));
    // Started directly instead of through run(), to get the output without trimming.
    QProcess p;
    p.start("exiftool", {"-b", "-XMP-dc:Title", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput(), "  two");
}

TEST_F(ExifTool, ForgedMarkersAndNewlinesInNamesLeaveNextReplyCorrect)
{
    // In stay_open mode exiftool ends a numbered command with a line such as {ready1}. These
    // values imitate it, and Subject even puts {ready3} at the start of a line of its own.
    const QString forged = tagged_jpeg("forged.jpg",
        {"-XMP-dc:Title={ready0}", "-Artist={ready1}", "-Copyright={ready}", "-XMP-dc:Subject={ready2}\n{ready3}"});
    const QString newline_name = file("new\nline.jpg");
    make_jpeg(newline_name);
    run({"-q", "-overwrite_original", "-Artist=newline file", newline_name});
    const QString plain = tagged_jpeg("plain.jpg", {"-Artist=plain"});

    // If a reply were cut at a forged marker, the rest would be taken for the answer to the next
    // command. Switching between three files, three times over, makes such a shift show up as a
    // wrong Artist or FileName.
    for (int round = 0; round < 3; ++round) {
        const tl::exif_tag_map f = tl::exiftool::read_tags(forged, false, false);
        EXPECT_EQ(f.value("Title"), "{ready0}");
        EXPECT_EQ(f.value("Artist"), "{ready1}");
        EXPECT_EQ(f.value("Copyright"), "{ready}");
        EXPECT_EQ(f.value("FileName"), "forged.jpg");

        // A path with a line break cannot stand as it is in an argument list with one argument per
        // line, so it has to be escaped.
        const tl::exif_tag_map n = tl::exiftool::read_tags(newline_name, false, false);
        EXPECT_EQ(n.value("Artist"), "newline file");
        EXPECT_EQ(n.value("ImageWidth"), "40");

        const tl::exif_tag_map p = tl::exiftool::read_tags(plain, false, false);
        EXPECT_EQ(p.value("Artist"), "plain");
        EXPECT_EQ(p.value("FileName"), "plain.jpg");
    }
    ASSERT_TRUE(tl::exiftool::write_tags(newline_name, {{"Artist", "changed"}}));
    EXPECT_EQ(tl::exiftool::read_specific_tags(newline_name, {"Artist"}).value("Artist"), "changed");
    EXPECT_TRUE(QFile::exists(newline_name));
}

TEST_F(ExifTool, PathsThatLookLikeOptionsStayFiles)
{
    // The working directory belongs to the whole process. It is put back before the result is
    // checked, and so before the fixture deletes the folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    make_jpeg("-ver");
    // The leading "./" is needed here because exiftool itself would take a bare -ver for its
    // version option.
    run({"-q", "-overwrite_original", "-Artist=dash", "./-ver"});
    const tl::exif_tag_map tags = tl::exiftool::read_tags("-ver", false, false);
    QDir::setCurrent(cwd);
    EXPECT_EQ(tags.value("Artist"), "dash");
}

TEST_F(ExifTool, WriteReportsFailedFiles)
{
    // Two kinds of failure give false: a file that does not exist, and below it a text file, a
    // type exiftool cannot write.
    EXPECT_FALSE(tl::exiftool::write_tags(file("missing.jpg"), {{"Artist", "x"}}));
    QFile text(file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    EXPECT_FALSE(tl::exiftool::write_tags(file("notes.txt"), {{"Artist", "x"}}));
    // An empty map still runs a command and succeeds.
    EXPECT_TRUE(tl::exiftool::write_tags(tagged_jpeg("a.jpg", {}), {}));
}

TEST_F(ExifTool, WritesOrientationNumberAndSkipsBadNames)
{
    const QString path = tagged_jpeg("o.jpg", {"-Orientation=Rotate 90 CW"});
    // The # suffix writes the raw number, so 1 replaces "Rotate 90 CW". "Artist<" followed by =
    // would read as -Artist<=path and load the image file itself as the value, so that name is
    // left out while Software is still written.
    ASSERT_TRUE(tl::exiftool::write_tags(path, {{"Orientation#", "1"}, {"Artist<", path}, {"Software", "v"}}));
    EXPECT_EQ(run({"-n", "-s3", "-Orientation", path}), "1");
    EXPECT_EQ(run({"-s3", "-Software", path}), "v");
    EXPECT_EQ(run({"-s3", "-Artist", path}), "");
}

TEST_F(ExifTool, CommandsQueuedTogetherAllComplete)
{
    // The three writes are all started before the first wait, so the later ones have to queue
    // behind the first.
    std::vector<std::unique_ptr<tl::exif_response>> responses;
    for (int i = 0; i < 3; ++i) {
        const QString path = tagged_jpeg(QString("q%1.jpg").arg(i), {});
        responses.push_back(own(tl::exiftool::write_tags_async(path, {{"Artist", QString("n%1").arg(i)}})));
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(responses[i]->await(tl::exiftool::timeout_ms));
        // The count is 1 in each reply, so no reply contains the output of two writes.
        EXPECT_TRUE(responses[i]->get_data().contains("1 image files updated"));
        EXPECT_EQ(run({"-s3", "-Artist", file(QString("q%1.jpg").arg(i))}), QString("n%1").arg(i).toUtf8());
    }
    // Ids rise in the order in which the commands were started.
    EXPECT_LT(responses[0]->id(), responses[1]->id());
    EXPECT_LT(responses[1]->id(), responses[2]->id());
}

TEST_F(ExifTool, KilledBetweenCommandsRestartsForTheNext)
{
    const QString path = tagged_jpeg("a.jpg", {"-Artist=alive"});
    ASSERT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "alive");
    const qint64 pid = tl::exiftool::process_id();
    // Must stop the test at 0, since kill() with id 0 would signal the test's own process group.
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    // Runs the event loop while waiting, so that the client can notice the exit. Either 0 or the
    // id of a new process ends the wait.
    ASSERT_TRUE(QTest::qWaitFor([pid] { return tl::exiftool::process_id() != pid; }, 30000));
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "alive");
    EXPECT_GT(tl::exiftool::process_id(), 0);
}

TEST_F(ExifTool, DeathMidCommandFailsThatCommandAtOnce)
{
    // ExifTool blocks opening a named pipe as an argument file: a command that never ends.
    const QString fifo = file("never");
    // Opening a named pipe for reading blocks until someone opens it for writing, and nobody does
    // so here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    tl::exiftool::start();
    const qint64 pid = tl::exiftool::process_id();
    ASSERT_GT(pid, 0);
    // The third argument is the list of exiftool arguments, each ended by a line break. This one
    // is two lines long: -@ and the path of the pipe.
    auto stuck = own(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n"));
    // Fires from the event loop inside await(), 50 ms after it is set, so the process dies while
    // the caller is already waiting.
    QTimer::singleShot(50, [pid] { ::kill(pid_t(pid), SIGKILL); });
    EXPECT_FALSE(stuck->await(tl::exiftool::timeout_ms));
    // The error must be aborted and not timeout: the wait ended because the process died, not
    // because the time ran out.
    EXPECT_EQ(stuck->get_error(), tl::exif_error::aborted);

    const QString path = tagged_jpeg("after.jpg", {"-Artist=fresh"});
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "fresh");
    EXPECT_NE(tl::exiftool::process_id(), pid);
}

TEST_F(ExifTool, ShutdownThenNextCommandStartsANewClient)
{
    const QString path = tagged_jpeg("a.jpg", {"-Artist=again"});
    tl::exiftool::start();
    tl::exiftool::shutdown(false);
    // The id is 0 as soon as shutdown returns, with no wait in between.
    EXPECT_EQ(tl::exiftool::process_id(), 0);
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "again");
    tl::exiftool::shutdown(true);
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "again");
}

TEST(ExifResponse, FailuresAreFinal)
{
    tl::exif_response a;
    a.abort();
    EXPECT_TRUE(a.is_failed());
    EXPECT_EQ(a.get_error(), tl::exif_error::aborted);
    EXPECT_EQ(a.error_string(), "Aborted");

    tl::exif_response b;
    b.abort(tl::exif_error::timeout);
    EXPECT_EQ(b.error_string(), "Timeout");

    tl::exif_response c;
    // Set up before await(), so that the signal sent by the timeout is counted.
    QSignalSpy finished(&c, &tl::exif_response::finished);
    // No one answers, so the wait ends after 1 ms and marks the response as failed. Data and a
    // ready mark that come afterwards change nothing, and finished is sent just once.
    EXPECT_FALSE(c.await(1));
    EXPECT_EQ(c.get_error(), tl::exif_error::timeout);
    c.set_data("late");
    c.mark_ready();
    EXPECT_FALSE(c.is_ready());
    EXPECT_EQ(c.get_error(), tl::exif_error::timeout);
    EXPECT_EQ(finished.count(), 1);

    tl::exif_response d;
    EXPECT_EQ(d.error_string(), "No error");
    // Ids come from a shared counter that goes up by one per response. No other response may be
    // created between c and d, or this fails.
    EXPECT_EQ(d.id() + 0, c.id() + 1);
    // A response that is already ready makes await() return true.
    d.mark_ready();
    EXPECT_TRUE(d.await(1));
}

// argument_line builds one line of an exiftool argument file, or nothing when no line can carry
// the text unchanged. The prefix #[CSTR] tells exiftool to undo C-style escapes in the rest of the
// line.
TEST(ExifToolArguments, LinesExifToolReadsBackUnchanged)
{
    EXPECT_EQ(*tl::exiftool::argument_line("-Artist=Me"), "-Artist=Me\n");
    // The space after the equals sign needs the escaped form, although there is no character to
    // escape.
    EXPECT_EQ(*tl::exiftool::argument_line("-Artist= Me"), "#[CSTR]-Artist= Me\n");
    // The line break becomes \n, the backslash is doubled and the quote gets a backslash in front,
    // so the whole text fits on one line.
    EXPECT_EQ(*tl::exiftool::argument_line("a\nb\\c\"d"), "#[CSTR]a\\nb\\\\c\\\"d\n");
    // Without the prefix, a line that starts with # would be skipped as a comment.
    EXPECT_EQ(*tl::exiftool::argument_line("#x"), "#[CSTR]#x\n");
    EXPECT_EQ(*tl::exiftool::argument_line("$5 @ x"), "$5 @ x\n");
    // A dollar sign may go in a plain line, as above, but not together with something that needs
    // the escaped form. write_tags passes such values through a file instead.
    EXPECT_FALSE(tl::exiftool::argument_line("$5\n"));
    EXPECT_FALSE(tl::exiftool::argument_line(QString("a") + QChar(0)));
    EXPECT_FALSE(tl::exiftool::path_line(""));
    // A relative name is made absolute, so a leading dash can no longer be read as an option.
    EXPECT_TRUE(tl::exiftool::path_line("-x.jpg")->startsWith("/"));
}

TEST(ExifToolTags, FilterDropsWhatIsNeverWrittenBack)
{
    // "XMP-dc:FileSize" is kept although FileSize alone is a forbidden name, so this filter
    // compares the whole key, group included.
    const tl::exif_tag_map tags{{"FileName", "a"}, {"Directory", "b"}, {"ThumbnailImage", "c"}, {"ImageWidth", "d"},
        {"LookName", "e"}, {"ExifToolVersion", "f"}, {"Artist", "g"}, {"XMP-dc:FileSize", "h"}};
    EXPECT_EQ(tl::exiftool::remove_nonwriteable_tags(tags, false),
        (tl::exif_tag_map{{"Artist", "g"}, {"XMP-dc:FileSize", "h"}}));
    // With true, FileName and Directory stay as well. The other dropped names are dropped either
    // way.
    EXPECT_EQ(tl::exiftool::remove_nonwriteable_tags(tags, true),
        (tl::exif_tag_map{{"Artist", "g"}, {"Directory", "b"}, {"FileName", "a"}, {"XMP-dc:FileSize", "h"}}));

    // Starts with an old Software value to show that it is replaced, while CreatorTool is added.
    tl::exif_tag_map info{{"Software", "old"}};
    tl::exiftool::set_application_info(info);
    const QString expected = QCoreApplication::organizationName() + " - " + QCoreApplication::applicationName();
    EXPECT_EQ(info.value("Software"), expected);
    EXPECT_EQ(info.value("CreatorTool"), expected);
}

TEST(ExifToolTags, CopiesOnlyGroupedMetadataAndNeverExifToolsOwnNames)
{
    // Six entries survive. A bare name, an empty group and a second colon are refused, and so are
    // groups that describe the file or are computed. Names such as HardLink, FileName or Geotag
    // make exiftool act on files or load data instead of storing a value, so they are dropped even
    // under an XMP group.
    const tl::exif_tag_map source{{"IFD0:Artist", "a"}, {"ExifIFD:DateTimeOriginal", "b"}, {"GPS:GPSLatitude", "c"},
        {"IPTC:Keywords", "d"}, {"XMP-dc:Description", "e"}, {"PNG:Title", "f"}, {"ICC-header:ProfileCreator", "read only"},
        {"Artist", "bare"}, {"System:FileName", "x"}, {"File:Comment", "x"}, {"Composite:ImageSize", "x"},
        {"ExifTool:ExifToolVersion", "x"}, {"XMP-h:HardLink", "x"}, {"XMP-h:SymLink", "x"}, {"XMP-h:all", "x"},
        {"XMP-h:TestName", "x"}, {"XMP-h:FileUserID", "x"}, {"XMP-h:FileGroupID", "x"},
        {"XMP-h:FilePermissions", "x"}, {"XMP-h:FileModifyDate", "x"}, {"XMP-h:FileCreateDate", "x"},
        {"XMP-h:Geotag", "x"}, {"XMP-h:Geosync", "x"}, {"XMP-h:Geotime", "x"}, {"XMP-h:XMP", "x"},
        {"XMP-h:Directory", "x"}, {"XMP-h:FileName", "x"}, {"IFD0:ImageWidth", "x"}, {"IFD1:ThumbnailImage", "x"},
        {"MakerNotes:Foo", "x"}, {"XMP-h:Foo:Bar", "x"}, {":Artist", "x"}};
    EXPECT_EQ(tl::exiftool::copyable_tags(source),
        (tl::exif_tag_map{{"IFD0:Artist", "a"}, {"ExifIFD:DateTimeOriginal", "b"}, {"GPS:GPSLatitude", "c"},
            {"IPTC:Keywords", "d"}, {"XMP-dc:Description", "e"}, {"PNG:Title", "f"}}));

    // The save's own values replace the source's in whatever group they were.
    const tl::exif_tag_map saved = tl::exiftool::saved_copy_tags(
        {{"IFD0:Orientation", "Rotate 90 CW"}, {"ExifIFD:ExifImageWidth", "9"}, {"IFD0:Artist", "a"}}, true, true, 4,
        3);
    // The source had width 9 in ExifIFD, but the saved size is 4 by 3, so the old entry goes and 4
    // and 3 come in without a group. "Rotate 90 CW" gives way to the raw number 1. Artist has no
    // replacement and stays.
    EXPECT_EQ(saved, (tl::exif_tag_map{{"ExifImageHeight", "3"}, {"ExifImageWidth", "4"}, {"IFD0:Artist", "a"},
                         {"Orientation#", "1"}}));
}

TEST(ExifToolTags, ForbiddenListIsSortedUniqueAndHasTheKnownNames)
{
    const auto& names = tl::exiftool_data::forbidden_tags();
    ASSERT_GT(names.size(), 10000u);
    EXPECT_EQ(names.front(), "A100DataOffset");
    // Looks for the first neighbours that are equal or out of order by their UTF-8 bytes. Finding
    // none proves the list both sorted and free of duplicates.
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.toUtf8() >= b.toUtf8();
    }) == names.end());
    for (const char* n : {"ExifToolVersion", "FileSize", "FileType", "MIMEType", "ImageSize", "Megapixels", "Aperture",
             "ShutterSpeed", "LightValue", "EncodingProcess", "ColorComponents", "FileAccessDate",
             "FileInodeChangeDate"})
        EXPECT_TRUE(tl::exiftool_data::is_forbidden_tag(n)) << n;
    // FileName, ThumbnailImage and ImageWidth are not forbidden here, yet remove_nonwriteable_tags
    // drops them, so that filter uses more than this list. "Imagesize" shows that case matters.
    for (const char* n : {"FileName", "Directory", "FileCreateDate", "FileModifyDate", "ThumbnailImage", "ImageWidth",
             "Artist", "Orientation", "ExifImageWidth", "Description", "Imagesize", ""})
        EXPECT_FALSE(tl::exiftool_data::is_forbidden_tag(n)) << n;
    // The exact sizes pin these lists, so adding or removing an entry means changing the number
    // here.
    EXPECT_EQ(tl::exiftool_data::look_tags().size(), 17);
    EXPECT_EQ(tl::exiftool_data::layout_tags().size(), 13);
    EXPECT_EQ(tl::exiftool_data::writable_file_extensions().size(), 104);
}

TEST_F(ExifTool, AbandonedCommandsNeverShiftLaterReplies)
{
    const QString a = tagged_jpeg("a.jpg", {"-Artist=first"});
    const QString b = tagged_jpeg("b.jpg", {"-Artist=second"});
    const QString fifo = file("hold");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto hold = own(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n"));

    // One caller gives up waiting, another drops its response before its turn.
    auto timed_out = own(tl::exiftool::start_task(a, "read", a.toUtf8() + "\n"));
    // The blocked command in front keeps this one from being answered, so 1 ms is enough to time
    // out.
    EXPECT_FALSE(timed_out->await(1));
    EXPECT_EQ(timed_out->get_error(), tl::exif_error::timeout);
    // Deleting the response right away leaves a queued command that nobody owns.
    delete tl::exiftool::start_task(a, "read", a.toUtf8() + "\n");
    auto waiting = own(tl::exiftool::start_task(b, "read", b.toUtf8() + "\n"));

    QFile pipe(fifo);
    // Opening for writing waits until exiftool has the pipe open for reading. Closing it at once
    // then gives exiftool an empty argument file, and the command ends.
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.close();
    ASSERT_TRUE(hold->await(tl::exiftool::timeout_ms));
    ASSERT_TRUE(waiting->await(tl::exiftool::timeout_ms));
    // Both abandoned commands read the first image. If one of their replies were handed on,
    // "first" would turn up here instead of "second".
    EXPECT_TRUE(waiting->get_data().contains("-Artist=second\n"));
    EXPECT_FALSE(waiting->get_data().contains("first"));
    EXPECT_EQ(tl::exiftool::read_tags(a, false, false).value("Artist"), "first");
}

// The exact bytes of one tag as ExifTool stores them, untrimmed.
QByteArray stored_bytes(const QString& tag, const QString& path)
{
    QProcess p;
    p.start("exiftool", {"-b", "-" + tag, path});
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the output so far is returned.
    EXPECT_TRUE(p.waitForFinished(60000)) << "exiftool did not finish";
    return p.readAllStandardOutput();
}

// Gives the permission bits without the file type, or -1 when the path cannot be examined, which
// equals no real mode.
int mode_of(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Value files go to a temporary folder of the test's own, so what is left
// behind can be seen.
class ExifToolValueFiles : public ExifTool
{
protected:
    void SetUp() override
    {
        // Remembered apart from the value, because a variable that is unset and one that is set
        // but empty both read as empty.
        had_tmpdir = qEnvironmentVariableIsSet("TMPDIR");
        old_tmpdir = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(tmp()));
        // Qt takes its temporary folder from TMPDIR on Unix, so value files made from here on land
        // in tmp(). The fixture's own folder already exists by then and is not affected.
        qputenv("TMPDIR", QFile::encodeName(tmp()));
    }
    void TearDown() override
    {
        // The environment outlives the test. Left alone, TMPDIR would point later tests at a
        // folder that is about to be deleted.
        if (had_tmpdir)
            qputenv("TMPDIR", old_tmpdir);
        else
            qunsetenv("TMPDIR");
    }
    QString tmp() const { return file("tmp"); }
    QStringList leftovers() const
    {
        QStringList found;
        // Searches subfolders and hidden entries too, since value files lie one level down in a
        // private folder.
        QDirIterator it(tmp(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    // A command that blocks ExifTool until release() opens the pipe, so the
    // commands behind it wait in the queue.
    std::unique_ptr<tl::exif_response> hold()
    {
        // Numbered, because mkfifo fails when the name already exists and a test may hold more
        // than once. The member keeps just the latest name, so release() opens the pipe of the
        // last hold().
        fifo = file(QString("hold%1").arg(holds++));
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        return own(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n"));
    }
    void release()
    {
        QFile pipe(fifo);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.close();
    }

    bool had_tmpdir = false;
    QByteArray old_tmpdir;
    QString fifo;
    int holds = 0;
};

TEST_F(ExifTool, ValuesWithDollarOrAtThatNeedCStrRoundTripByteForByte)
{
    // Each value has a $ or an @ next to something a plain line could lose or misread. The last
    // one also contains lines that look like exiftool arguments: taken as such, they would end the
    // command or stop the process.
    const QString values[] = {
        "a$b@c\nline2",
        "trailing newline $\n",
        "  leading spaces @home",
        " \t$tab first",
        "#hash $x",
        "\n@ after a line break",
        QString::fromUtf8("caf\u00e9 \u732b \U0001F431 $\r\nnext @"),
        "{ready1}\n$ {ready0}\n{ready1}",
        "back\\slash \"quoted\" $HOME\n\\n @",
        "$\n-execute1\n-stay_open\n0\n",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString path = tagged_jpeg("d.jpg", {"-XMP-dc:Description=before"});
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Description", value}, {"Artist", "kept"}}));
        EXPECT_EQ(stored_bytes("XMP-dc:Description", path), value.toUtf8());
        EXPECT_EQ(run({"-s3", "-Artist", path}), "kept");
    }
}

TEST_F(ExifTool, ValueFilesKeepTheTagNameRules)
{
    struct Case
    {
        QString tag;
        QString value;
        QString read_tag; // where to look; empty when the tag must be left out
        QByteArray stored;
    };
    // Sending a value through a file uses the <= form of an assignment. Names that end in < or <=,
    // or that contain a space or a leading #, must still be refused and not slip through by that
    // route.
    const Case cases[] = {
        {"XMP-dc:Title#", "raw $1\n@2", "XMP-dc:Title", "raw $1\n@2"},
        {"Orientation#", "\n$6", "", ""}, // not a number: ExifTool refuses it
        {"Artist<", "x$\ny", "", ""},
        {"Bad name", " @x", "", ""},
        {"Artist<=", " @x", "", ""},
        {"#Artist", " @x", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        // Starts at 3, so a refused write to Orientation# shows as the same 3 afterwards.
        const QString path = tagged_jpeg("n.jpg", {"-Orientation#=3"});
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{c.tag, c.value}, {"Software", "v"}}));
        if (!c.read_tag.isEmpty()) {
            EXPECT_EQ(stored_bytes(c.read_tag, path), c.stored);
        }
        EXPECT_EQ(run({"-s3", "-Artist", path}), "");
        EXPECT_EQ(run({"-n", "-s3", "-Orientation", path}), "3");
        EXPECT_EQ(run({"-s3", "-Software", path}), "v");
    }
}

TEST_F(ExifToolValueFiles, PrivateWhileQueuedAndGoneWhenTheReplyArrives)
{
    const QString path = tagged_jpeg("p.jpg", {});
    const QString value = "secret $ value\n@";
    // Keeps the write below in the queue, so its value file can be examined before exiftool gets
    // to use it.
    auto held = hold();
    auto write = own(tl::exiftool::write_tags_async(path, {{"XMP-dc:Description", value}}));

    const QStringList dirs = QDir(tmp()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Must stop the test when there is no folder, since front() on an empty list is undefined.
    ASSERT_EQ(dirs.size(), 1);
    const QString private_dir = QDir(tmp()).filePath(dirs.front());
    // Folder and file are open to their owner only, as the value may be private and the temporary
    // folder may be shared.
    EXPECT_EQ(mode_of(private_dir), 0700);
    const QStringList files = QDir(private_dir).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    const QString value_file = QDir(private_dir).filePath(files.front());
    EXPECT_EQ(mode_of(value_file), 0600);
    QFile f(value_file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), value.toUtf8());
    f.close();

    release();
    ASSERT_TRUE(held->await(tl::exiftool::timeout_ms));
    ASSERT_TRUE(write->await(tl::exiftool::timeout_ms));
    // Checked right after the reply with no further wait, so the files must be gone by the time
    // await() returns.
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(stored_bytes("XMP-dc:Description", path), value.toUtf8());
}

TEST_F(ExifToolValueFiles, NoneForValuesThatNeedNoFile)
{
    const QString path = tagged_jpeg("p.jpg", {});
    auto held = hold();
    // None of the three needs a file: the first fits a plain line, the second can be escaped
    // because it has no $ or @, and the third would need one but its name is refused first.
    auto write = own(tl::exiftool::write_tags_async(path,
        {{"XMP-dc:Description", "plain $ @"}, {"XMP-dc:Title", " lead\nno dollar"}, {"Bad name", "x$\n"}}));
    // Checked while the write is still queued, when a value file would still be on disk.
    EXPECT_EQ(leftovers(), QStringList());
    release();
    ASSERT_TRUE(held->await(tl::exiftool::timeout_ms));
    ASSERT_TRUE(write->await(tl::exiftool::timeout_ms));
    EXPECT_EQ(stored_bytes("XMP-dc:Title", path), " lead\nno dollar");
}

TEST_F(ExifToolValueFiles, GoneWhenTheCallerDropsTheCommandBeforeItsTurn)
{
    const QString path = tagged_jpeg("p.jpg", {"-XMP-dc:Description=before"});
    auto held = hold();
    delete tl::exiftool::write_tags_async(path, {{"XMP-dc:Description", "dropped $\n"}});
    // Dropping the response does not remove the files at once. They stay with the queued command
    // until its turn.
    EXPECT_EQ(QDir(tmp()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Commands are served in order, so once this one is answered the dropped one has been dealt
    // with.
    auto after = own(tl::exiftool::start_task(path, "read", path.toUtf8() + "\n"));
    release();
    ASSERT_TRUE(held->await(tl::exiftool::timeout_ms));
    ASSERT_TRUE(after->await(tl::exiftool::timeout_ms));
    EXPECT_EQ(leftovers(), QStringList());
    // The old text proves that the dropped write was never carried out.
    EXPECT_EQ(stored_bytes("XMP-dc:Description", path), "before");
}

TEST_F(ExifToolValueFiles, GoneWhenExifToolDiesInTheCommand)
{
    tl::exiftool::start();
    const qint64 pid = tl::exiftool::process_id();
    ASSERT_GT(pid, 0);
    // Built by hand instead of through write_tags, so that the files can be attached to a command
    // that never ends.
    auto files = std::make_shared<tl::exif_value_files>();
    ASSERT_FALSE(files->add("x $\n").isEmpty());
    // Read before the pointer is moved away below.
    const QString private_dir = files->directory();
    ASSERT_TRUE(QFileInfo(private_dir).isDir());

    // Blocks on the pipe with the files attached, then ExifTool dies.
    const QString fifo = file("never");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Moving hands over the only reference, so the files live just as long as the command holds
    // them.
    auto stuck = own(tl::exiftool::start_task(fifo, "read", "-@\n" + fifo.toUtf8() + "\n", std::move(files)));
    ::kill(pid_t(pid), SIGKILL);
    EXPECT_FALSE(stuck->await(tl::exiftool::timeout_ms));
    EXPECT_EQ(stuck->get_error(), tl::exif_error::aborted);
    EXPECT_FALSE(QFileInfo::exists(private_dir));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(ExifToolValueFiles, GoneWhenTheClientStopsWithTheCommandQueued)
{
    const QString path = tagged_jpeg("p.jpg", {});
    auto held = hold();
    auto write = own(tl::exiftool::write_tags_async(path, {{"XMP-dc:Description", "queued $\n"}}));
    // Makes sure there is something to clean up, or the empty list at the end would prove nothing.
    EXPECT_FALSE(leftovers().isEmpty());
    tl::exiftool::shutdown(false);
    // True without any waiting: the queued command has already failed when shutdown returns.
    EXPECT_TRUE(write->is_failed());
    EXPECT_EQ(write->get_error(), tl::exif_error::aborted);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST(ExifValueFiles, HoldExactBytesAndVanishTogether)
{
    // Declared outside the inner block, so the paths can still be checked after the object is
    // destroyed.
    QString dir;
    QStringList paths;
    const QString values[] = {"", "a$b@c\n", QString::fromUtf8("\u00e9\n\r\n \U0001F431"), "{ready1}"};
    {
        tl::exif_value_files files;
        // The folder is made with the first value, so an object that is never used leaves nothing
        // on disk.
        EXPECT_TRUE(files.directory().isEmpty());
        for (const QString& v : values) {
            const QString path = files.add(v);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_TRUE(QFileInfo(path).isAbsolute());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), v.toUtf8());
            paths << path;
        }
        // The empty value counts too: it gets a real file of zero bytes.
        EXPECT_EQ(files.count(), 4);
        // Returns how many duplicates it removed, so 0 means that the four paths differ.
        EXPECT_EQ(paths.removeDuplicates(), 0);
        dir = files.directory();
        EXPECT_EQ(mode_of(dir), 0700);
    }
    EXPECT_FALSE(QFileInfo::exists(dir));
    for (const QString& p : paths)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
}

TEST_F(ExifTool, MultiLineAndSpacePaddedValuesSurviveReadAndWriteBack)
{
    // The third value has a real tab but also a backslash followed by the letter n, which must not
    // turn into a line break on the way back.
    const QString values[] = {
        "line1\nline2",
        "  padded both sides  ",
        "tab\tand back\\slash\\n not a line end",
        "\r\nends with a line end\n",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString path = tagged_jpeg("m.jpg", {});
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Description", value}}));
        ASSERT_EQ(stored_bytes("XMP-dc:Description", path), value.toUtf8());

        // What loading reads, saving writes back.
        const tl::exif_tag_map all = tl::exiftool::read_tags(path, false, false);
        EXPECT_EQ(all.value("Description"), value);
        const tl::exif_tag_map grouped = tl::exiftool::read_tags(path, true, false);
        EXPECT_EQ(grouped.value("XMP-dc:Description"), value);
        // Writes back exactly what was read. An escape undone once too often or too seldom would
        // alter the stored bytes, which the last check in the loop would show.
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Description", grouped.value("XMP-dc:Description")}}));
        const tl::exif_tag_map named = tl::exiftool::read_specific_tags(path, {"XMP-dc:Description"});
        EXPECT_EQ(named.value("Description"), value);
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{"XMP-dc:Description", named.value("Description")}}));
        EXPECT_EQ(stored_bytes("XMP-dc:Description", path), value.toUtf8());
    }
}

TEST_F(ExifTool, TagNamesThatAreExifToolOptionsAreRefused)
{
    const QString path = tagged_jpeg("opt.jpg", {"-Artist=safe"});
    // A tag name reaches exiftool as "-name", so each of these could act as an option or
    // qualifier: delete_original would remove backups, and execute would end the command early.
    const QString names[] = {"delete_original", "Delete_Original", "restore_original", "o", "w", "stay_open",
        "execute", "execute7", "api", "config", "common_args", "srcfile", "tagsfromfile", "overwrite_original",
        "overwrite_original_in_place", "P", "ver", "listx", "csv", "json", "if", "G1:2", "progress:x", "a#"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(tl::exiftool::read_specific_tags(path, {name}).isEmpty());
        const tl::exif_tag_map mixed = tl::exiftool::read_specific_tags(path, {name, "Artist"});
        // The refused name is left out without spoiling the rest, so Artist is still answered.
        EXPECT_EQ(mixed, (tl::exif_tag_map{{"Artist", "safe"}}));
        // Left out of a write as well; the other tags are written.
        ASSERT_TRUE(tl::exiftool::write_tags(path, {{name, "x"}, {"Software", name}}));
        // Software gets a new value in each round, so a match proves that this round's write took
        // place.
        EXPECT_EQ(tl::exiftool::read_specific_tags(path, {"Software"}).value("Software"), name);
    }
    EXPECT_FALSE(QFile::exists(path + "_original"));
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "safe");
    // Tag names that merely contain an option word are still read.
    EXPECT_EQ(tl::exiftool::read_specific_tags(path, {"Software#"}).value("Software#"), "a#");
}

TEST_F(ExifTool, CommandInFlightThatNobodyWaitsForStopsBlockingTheQueue)
{
    const QString path = tagged_jpeg("after.jpg", {"-Artist=next"});
    tl::exiftool::start();

    // The caller gives up waiting.
    const QString fifo1 = file("stuck1");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo1).constData(), 0600), 0);
    auto stuck = own(tl::exiftool::start_task(fifo1, "read", "-@\n" + fifo1.toUtf8() + "\n"));
    // The pipe is never opened for writing, so unlike a queued command this one cannot end by
    // itself. The client has to get past it before the next command can be answered.
    EXPECT_FALSE(stuck->await(100));
    EXPECT_EQ(stuck->get_error(), tl::exif_error::timeout);
    auto next = own(tl::exiftool::start_task(path, "read", path.toUtf8() + "\n"));
    ASSERT_TRUE(next->await(tl::exiftool::timeout_ms));
    EXPECT_TRUE(next->get_data().contains("-Artist=next\n"));
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "next");

    // The caller drops its response while the command runs.
    const QString fifo2 = file("stuck2");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo2).constData(), 0600), 0);
    // Dropped straight after the start, without any wait and so without a timeout to report.
    delete tl::exiftool::start_task(fifo2, "read", "-@\n" + fifo2.toUtf8() + "\n");
    auto after = own(tl::exiftool::start_task(path, "read", path.toUtf8() + "\n"));
    ASSERT_TRUE(after->await(tl::exiftool::timeout_ms));
    EXPECT_TRUE(after->get_data().contains("-Artist=next\n"));
    EXPECT_EQ(tl::exiftool::read_specific_tags(path, {"Artist"}).value("Artist"), "next");
}

TEST_F(ExifTool, VerboseModeStillDeliversRepliesAcrossAnExit)
{
    const QString path = tagged_jpeg("v.jpg", {"-Artist=verbose"});
    tl::exiftool::start();
    tl::exiftool::verbose(true);
    EXPECT_EQ(tl::exiftool::read_tags(path, false, false).value("Artist"), "verbose");
    const qint64 pid = tl::exiftool::process_id();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([pid] { return tl::exiftool::process_id() != pid; }, 30000));
    EXPECT_EQ(tl::exiftool::read_specific_tags(path, {"Artist"}).value("Artist"), "verbose");
    // The setting belongs to the shared client, so it is switched off again for later tests.
    tl::exiftool::verbose(false);
}

// Bytes that are not UTF-8 cannot pass through the tag map unchanged: such a
// tag is left out, and a save copies it not at all rather than altered.
TEST_F(ExifTool, ValuesThatAreNotUtf8AreLeftOutInsteadOfAltered)
{
    // Artist has a lone byte e9 and Title a three-byte character that lacks its last byte. Rights
    // arrives as backslash escapes for ff and fe. None of them is valid UTF-8, so just Make and
    // Model remain.
    const tl::exif_tag_map parsed = tl::exiftool::parse_reply(
        "-IFD0:Artist=caf\xe9\n-IFD0:Make=ok\n-XMP-dc:Title=\xe2\x82\n-XMP-dc:Rights=\\xff\\xfe\n-IFD0:Model=\xc3\xa9\n",
        false);
    EXPECT_EQ(parsed, (tl::exif_tag_map{{"IFD0:Make", "ok"}, {"IFD0:Model", QString::fromUtf8("\xc3\xa9")}}));

    const QString path = tagged_jpeg("latin.jpg", {});
    QFile value(file("artist.bin"));
    // The byte goes through a file because a QString argument would be encoded as UTF-8 and become
    // two bytes. The 4 is the length of "caf" plus that byte.
    ASSERT_TRUE(value.open(QIODevice::WriteOnly) && value.write("caf\xe9") == 4);
    value.close();
    run({"-q", "-overwrite_original", "-IFD0:Artist<=" + value.fileName(), "-IFD0:Make=Maker", path});
    ASSERT_EQ(run({"-b", "-IFD0:Artist", path}), QByteArray("caf\xe9"));

    const tl::image_unified<tl::image_freeimage> img(path, tl::image_load_options::upright());
    ASSERT_TRUE(bool(img));
    // FreeImage carries a JPEG's own Exif block over as it was; the PNG gets
    // its tags from the map, which left the Artist out.
    const struct
    {
        const char* name;
        QByteArray artist;
    } saves[] = {{"out.jpg", QByteArray("caf\xe9")}, {"out.png", QByteArray()}};
    for (const auto& save : saves) {
        const QString out = file(save.name);
        ASSERT_TRUE(img.save(out, "", -1, tl::save_libraries::freeimage, tl::image_save_options::with_tags()));
        const QByteArray artist = run({"-b", "-IFD0:Artist", out});
        EXPECT_EQ(artist, save.artist) << save.name << ": " << artist.toHex().constData();
        // Make is in both outputs, so the missing Artist in the PNG does not mean that copying
        // tags failed altogether.
        EXPECT_EQ(run({"-s3", "-IFD0:Make", out}), "Maker") << save.name;
    }
}

// A reply past the bound fails its command instead of growing without end;
// the next command is answered as usual.
TEST_F(ExifTool, RepliesPastTheBoundFailAndTheNextCommandIsServed)
{
    // The 6000 letters alone exceed the bound of 4096 bytes set below, while the reply for the
    // small image stays under it.
    const QString large = tagged_jpeg("large.jpg", {"-XMP-dc:Description=" + QString(6000, QLatin1Char('d'))});
    const QString small = tagged_jpeg("small.jpg", {"-Artist=small"});
    const int limit = tl::exiftool_worker::max_reply_bytes();
    tl::exiftool_worker::set_max_reply_bytes(4096);
    const tl::exif_tag_map dropped = tl::exiftool::read_tags(large, false, false);
    const tl::exif_tag_map served = tl::exiftool::read_tags(small, false, false);
    // Put back before the checks and with no ASSERT in between, so the low bound cannot stay in
    // force for later tests.
    tl::exiftool_worker::set_max_reply_bytes(limit);
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(served.value("Artist"), "small");
    // The same image now reads whole, which shows that the bound, and not the image, made the
    // first read fail.
    EXPECT_EQ(tl::exiftool::read_tags(large, false, false).value("Description").size(), 6000);
}

} // namespace exiftool_tests
