/*
 * Exercises the two halves of an AI job's life: the result step, which turns a reply into a file,
 * and the job list, which carries a job from its request to that step. The ResultStep tests call
 * run_ai_result_step directly with a made-up context and reply, and watch it through the callbacks
 * in env and the files left in a temporary folder. Tags are written and read by the real ExifTool
 * unless a test swaps the callback. The JobList tests drive real request handles by hand, by
 * emitting finished or deleting them, and count replies and departures.
 */
#include "job_ai_processing.h"

#include "api_proxy.h"
#include "api_proxy/image_helpers.h"
#include "result_files.h"

#include "tl/files/exiftool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "wait_until.h"

using vireo_test::exif_description;
using vireo_test::file_bytes;
using vireo_test::read_all;
using vireo_test::pixel_at;
using vireo_test::solid;

namespace job_ai_processing_test {

// A result step against a temporary project folder, recording what the window would do.
struct ResultStep : ::testing::Test
{
    QTemporaryDir dir;
    // Each message box is recorded as "title|text", so a test can check the number, the order and
    // the wording together.
    QStringList boxes;
    int tag_writes = 0;
    ai_result_environment env;
    ai_job_list jobs;

    void SetUp() override
    {
        // Ids other than "m1" get an empty name.
        env.model_name = [](QString const& id) { return id == "m1" ? QStringLiteral("Model One") : QString(); };
        env.critical = [this](QString const& title, QString const& text) { boxes << title + "|" + text; };
        env.write_tags = [this](QString const& path, tl::exif_tag_map const& tags) {
            ++tag_writes;
            // Counting before the real write lets a test tell a skipped write from one that
            // failed.
            return tl::exiftool::write_tags(path, tags);
        };
    }

    // The defaults describe a plain "create" request. Tests that replace or resize add the base
    // name, source and selection that those paths use.
    ai_job_context context(bool create, int count = 1)
    {
        ai_job_context c;
        c.create = create;
        c.variant_count = count;
        c.prompt = "a red fox";
        c.label = "A";
        c.model_id = "m1";
        c.project_folder = dir.path();
        return c;
    }

    static ai_reply image_reply(QImage const& image, char const* format)
    {
        ai_reply r;
        // A reply carries the image twice: as the encoded bytes that can be written as served, and
        // decoded, for results that must be blended or scaled. Both are made from the same
        // picture, so they agree.
        r.bytes = file_bytes(image, format);
        r.image = vireo::result_image(tl::image_unified<tl::image_crossbreed>(image.convertToFormat(QImage::Format_ARGB32)));
        return r;
    }

    // Hidden files are listed too, since the step writes under a temporary name that starts with a
    // dot; a leftover would otherwise go unnoticed.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(ResultStep, create_writes_the_served_bytes_with_the_prompt_and_model)
{
    job_ai_processing* job = jobs.add();
    ai_reply const reply = image_reply(vireo_test::red_over_blue(64, 48), "PNG");
    QString const path = run_ai_result_step(*job, context(true), reply, env);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("a red fox 20"));
    EXPECT_TRUE(path.endsWith(".png"));
    // The description is compact JSON with the model's display name, not its id "m1".
    EXPECT_EQ(exif_description(path), R"({"model":"Model One","prompt":"a red fox"})");
    // The whole folder is compared, so a temporary or backup file left beside the result fails the
    // test.
    EXPECT_EQ(files(), QStringList{QFileInfo(path).fileName()});
    EXPECT_TRUE(boxes.isEmpty());

    // The step runs once per job.
    EXPECT_TRUE(run_ai_result_step(*job, context(true), reply, env).isEmpty());
    EXPECT_EQ(files().size(), 1);
}

TEST_F(ResultStep, with_both_metadata_settings_off_the_bytes_go_in_unchanged)
{
    env.save_prompt = env.save_model = false;
    ai_reply const reply = image_reply(vireo_test::red_over_blue(64, 48), "JPEG");
    QString const path = run_ai_result_step(*jobs.add(), context(true), reply, env);
    // The served format picks the ending here: JPEG bytes written as they came get ".jpeg", while
    // results encoded from the decoded image end in ".jpg" in the tests below.
    ASSERT_TRUE(path.endsWith(".jpeg")) << qPrintable(path);
    EXPECT_EQ(read_all(path), *reply.bytes);
    // With nothing to store, the tag writer must not be called at all, as even a harmless rewrite
    // could change the served bytes.
    EXPECT_EQ(tag_writes, 0);
}

TEST_F(ResultStep, failed_and_cancelled_replies_write_nothing)
{
    ai_reply failed;
    failed.ok = false;
    failed.error = 7;
    failed.error_text = "boom";
    EXPECT_TRUE(run_ai_result_step(*jobs.add(), context(true, 2), failed, env).isEmpty());
    EXPECT_EQ(boxes, QStringList{"AI Processing Error|The server returned an error:\n\nboom"});
    // Without a text from the server the generic message is shown; the error number 7 appears in
    // neither box.
    failed.error_text.clear();
    run_ai_result_step(*jobs.add(), context(true, 2), failed, env);
    EXPECT_EQ(boxes.last(), "AI Processing Error|An unknown error occurred during AI processing.");
    EXPECT_TRUE(files().isEmpty());

    job_ai_processing* cancelled = jobs.add();
    cancelled->cancelled = true;
    // The reply itself is good, so only the cancelled flag can stop the file. The box count of 2
    // below shows that the user is not told either.
    run_ai_result_step(*cancelled, context(true), image_reply(QImage(8, 8, QImage::Format_RGB32), "PNG"), env);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(boxes.size(), 2);

    // A reply not marked as failed but holding no image is a case of its own, with its own
    // message.
    ai_reply empty;
    run_ai_result_step(*jobs.add(), context(true), empty, env);
    EXPECT_EQ(boxes.last(), "AI Processing Error|No image was returned from the server.");
}

TEST_F(ResultStep, replace_blends_each_variant_into_the_requests_own_source)
{
    // The request was made from a black 200 x 100 image; the window has moved on since.
    auto const source = std::make_shared<vireo::result_image const>(solid(200, 100, 0, 0, 0));
    auto replace = [&](std::uint8_t blue, QString const& label, int index) {
        ai_job_context c = context(false, 2);
        c.replace = true;
        c.label = label;
        c.variant_index = index;
        c.base_name = "photo";
        c.source = source;
        // The region covers x 40 to 139 and y 20 to 79, so the sample at (90, 50) lies in its
        // middle and the one at (10, 50) well outside.
        c.region = QRectF(40, 20, 100, 60);
        c.selection = QRectF(40, 20, 100, 60);
        QImage served(100, 60, QImage::Format_RGB32);
        served.fill(qRgb(0, 0, blue));
        return run_ai_result_step(*jobs.add(), c, image_reply(served, "PNG"), env);
    };
    QString const a = replace(200, "A", 0);
    // B runs after A was saved. If it were blended into A's result or found the source altered,
    // the two files would not each show their own colour on black.
    QString const b = replace(100, "B", 1);
    ASSERT_TRUE(a.endsWith(" [A].jpg")) << qPrintable(a);
    ASSERT_TRUE(b.endsWith(" [B].jpg")) << qPrintable(b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("photo 20"));
    for (auto const& [path, blue] : {std::pair{a, 200}, std::pair{b, 100}}) {
        vireo::result_image const saved(path, tl::image_load_options::without_metadata());
        ASSERT_EQ(saved.width(), 200);
        ASSERT_EQ(saved.height(), 100);
        // Channel 0 is blue here. The tolerance of 4 allows for JPEG loss.
        EXPECT_NEAR(pixel_at(saved, 90, 50)[0], blue, 4);
        EXPECT_NEAR(pixel_at(saved, 10, 50)[0], 0, 4);
        EXPECT_EQ(exif_description(path), R"({"model":"Model One","prompt":"a red fox"})");
    }
    EXPECT_EQ(pixel_at(*source, 90, 50)[0], 0) << "the source itself stays untouched";
}

TEST_F(ResultStep, true_size_and_refused_metadata_go_through_the_decoded_image)
{
    ai_job_context c = context(false);
    c.true_size = true;
    c.base_name = "photo";
    // The served image is 1024 x 1024, so the saved size can only come from the selection: 1200.7
    // x 800.2 drops its fractions and gives 1200 x 800.
    c.selection = QRectF(0.4, 0.2, 1200.7, 800.2);
    QString const sized = run_ai_result_step(*jobs.add(), c, image_reply(QImage(1024, 1024, QImage::Format_RGB32), "PNG"), env);
    ASSERT_TRUE(sized.endsWith(".jpg"));
    vireo::result_image const saved(sized, tl::image_load_options::without_metadata());
    EXPECT_EQ(saved.width(), 1200);
    EXPECT_EQ(saved.height(), 800);

    // ExifTool refusing the raw bytes: they go, the decoded JPEG comes instead.
    ASSERT_TRUE(QFile::remove(sized));
    int refusals = 0;
    env.write_tags = [&](QString const& path, tl::exif_tag_map const& tags) {
        // The first call returns false without touching the file; from the second on the tags are
        // really written. The step thus sees one refusal for the raw bytes and success for the
        // JPEG.
        return ++refusals > 1 && tl::exiftool::write_tags(path, tags);
    };
    QString const path = run_ai_result_step(*jobs.add(), context(true), image_reply(QImage(16, 16, QImage::Format_RGB32), "PNG"), env);
    EXPECT_TRUE(path.endsWith(".jpg")) << qPrintable(path);
    EXPECT_EQ(files(), QStringList{QFileInfo(path).fileName()});
}

// A project folder renamed, removed or unmounted while its request ran is not
// made again (the watcher dropped it; an unmounted drive's mount point would
// take the file): the result goes to the recovery folder, and the user is told.
TEST_F(ResultStep, a_result_whose_project_folder_is_gone_is_kept_in_the_recovery_folder)
{
    QTemporaryDir elsewhere;
    // The recovery folder does not exist yet either, so the step has to create this one while
    // leaving the project folder uncreated.
    env.recovery_folder = QDir(elsewhere.path()).filePath("Recovered");
    QString const gone = QDir(dir.path()).filePath("renamed away");
    struct Case
    {
        char const* name;
        bool create;
        bool replace;
        char const* suffix;
    };
    // The two rows take the two ways a file is made: served bytes keep their PNG ending, and a
    // blend is encoded as JPEG.
    for (Case const& k : {Case{"create keeps the served bytes", true, false, ".png"},
                          Case{"replace keeps the blend", false, true, ".jpg"}}) {
        // Cleared on each pass, so that the count of one below belongs to this case alone.
        boxes.clear();
        ai_job_context c = context(k.create);
        c.project_folder = gone;
        c.replace = k.replace;
        c.base_name = "photo";
        c.selection = QRectF(2, 2, 4, 4);
        c.source = std::make_shared<vireo::result_image const>(solid(10, 10, 0, 0, 0));
        ai_reply const reply = image_reply(vireo_test::red_over_blue(10, 10), "PNG");
        QString const path = run_ai_result_step(*jobs.add(), c, reply, env);

        ASSERT_TRUE(path.endsWith(k.suffix)) << k.name << ": " << qPrintable(path);
        // The recovery folder is taken as a path of its own, the result by its parent folder; the
        // file must lie directly in it.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(env.recovery_folder).absoluteFilePath()) << k.name;
        if (k.create) {
            EXPECT_EQ(exif_description(path), R"({"model":"Model One","prompt":"a red fox"})") << k.name;
        }
        EXPECT_FALSE(QFileInfo::exists(gone)) << k.name;
        ASSERT_EQ(boxes.size(), 1) << k.name;
        EXPECT_TRUE(boxes[0].startsWith("AI Result Saved Elsewhere|")) << qPrintable(boxes[0]);
        // The message must name both places: the folder that was missing and, at its end, the file
        // that was written instead.
        EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(gone))) << qPrintable(boxes[0]);
        EXPECT_TRUE(boxes[0].endsWith(QDir::toNativeSeparators(path))) << qPrintable(boxes[0]);
    }
}

// The proxy's decode of bytes written unchanged goes to the window for the
// file's load; a result saved from the decoded image offers nothing.
TEST_F(ResultStep, the_decode_of_bytes_written_unchanged_is_offered_with_their_file)
{
    QStringList offered, read;
    env.read_tags = [&](QString const& path) {
        // The name is noted at the time of the read, which shows whether the file still had its
        // temporary name.
        read << QFileInfo(path).fileName();
        return tl::exiftool::read_tags(path, true, false);
    };
    env.keep_decoded = [&](QString const& path, vireo::result_image&& decoded, QByteArray const& bytes,
                           tl::exif_tag_map const& tags) {
        // The entry reads the file back through the path it was given, so "unchanged" also proves
        // that the file already stood under that path when the decode was offered.
        offered << QStringLiteral("%1 %2x%3 %4 %5").arg(QFileInfo(path).fileName()).arg(decoded.width())
                       .arg(decoded.height()).arg(bytes == read_all(path) ? "unchanged" : "changed")
                       .arg(tags.value("System:FileName"));
    };
    env.save_prompt = env.save_model = false;
    QString const path = run_ai_result_step(*jobs.add(), context(true), image_reply(vireo_test::red_over_blue(20, 10), "PNG"), env);
    ASSERT_FALSE(path.isEmpty());
    // The metadata were read from the finished file before its rename, when
    // no load could run yet.
    // The temporary name is short and hidden whatever the final name.
    QString const name = QFileInfo(path).fileName();
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].startsWith('.') && read[0].endsWith(".png.part") && read[0].size() < 24)
        << qPrintable(read[0]);
    // The last part is the System:FileName tag. It equals the temporary name, so the tags handed
    // over are those read before the rename and not a second reading.
    EXPECT_EQ(offered, QStringList{name + " 20x10 unchanged " + read[0]});

    offered.clear();
    ai_job_context c = context(false);
    c.true_size = true;
    c.base_name = "photo";
    // Scaling 32 x 32 down to 16 x 8 makes the file differ from the served bytes, so their decode
    // would no longer describe it.
    c.selection = QRectF(0, 0, 16, 8);
    EXPECT_TRUE(run_ai_result_step(*jobs.add(), c, image_reply(vireo_test::red_over_blue(32, 32), "PNG"), env).endsWith(".jpg"));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(ResultStep, a_cancel_during_the_exiftool_wait_writes_nothing)
{
    job_ai_processing* job = jobs.add();
    env.write_tags = [&](QString const& path, tl::exif_tag_map const& tags) {
        // The write below still goes ahead and its result is returned, so the step has to look at
        // the flag again after the wait; a check at its start alone would let the file through.
        job->cancelled = true; // the user cancelled while ExifTool worked
        return tl::exiftool::write_tags(path, tags);
    };
    EXPECT_TRUE(run_ai_result_step(*job, context(true), image_reply(QImage(16, 16, QImage::Format_RGB32), "PNG"), env)
                    .isEmpty());
    // The temporary file already existed when the cancel came, so an empty folder means that it
    // was removed as well.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ResultStep, events_run_during_the_step_do_not_run_it_again)
{
    job_ai_processing* job = jobs.add();
    // The id is copied because hand_off removes the job when the step ends, after which the
    // pointer must not be used.
    quint64 const id = job->id;
    int inner_runs = 0;
    ai_reply const reply = image_reply(QImage(16, 16, QImage::Format_RGB32), "PNG");
    env.process_events = [&] {
        // A nested event loop hands the same reply over again.
        jobs.hand_off(id, [&](job_ai_processing& j) {
            ++inner_runs;
            run_ai_result_step(j, context(true), reply, env);
        });
    };
    jobs.hand_off(id, [&](job_ai_processing& j) { run_ai_result_step(j, context(true), reply, env); });
    EXPECT_EQ(inner_runs, 0);
    EXPECT_EQ(files().size(), 1);
    EXPECT_TRUE(jobs.empty());
}

// Jobs against real handles of an unconnected client.
struct JobList : ::testing::Test
{
    tl::api_proxy::api_proxy service;
    QObject window;
    int left = 0; // jobs reported as gone from the list
    // The callback writes to left, which is declared before the list and so is initialised earlier
    // and destroyed later.
    ai_job_list jobs{[this] { ++left; }};
    QList<quint64> replies;

    tl::api_proxy::handle* watched(job_ai_processing* job)
    {
        auto* h = new tl::api_proxy::handle(&service);
        // The callback only notes the id. A job therefore stays in the list after its reply until
        // a test calls hand_off itself.
        jobs.watch(job, h, &window, [this](quint64 id, QPointer<tl::api_proxy::handle>) { replies << id; });
        return h;
    }
};

TEST_F(JobList, a_reply_is_handed_over_on_the_next_turn)
{
    job_ai_processing* job = jobs.add();
    tl::api_proxy::handle* h = watched(job);
    h->emit_finished();
    // finished is emitted twice, yet one reply is expected. Nothing may arrive inside the emit
    // itself, so the list is still empty right after it.
    h->emit_finished();
    EXPECT_TRUE(replies.isEmpty());
    ASSERT_EVENTUALLY(replies.size() == 1, 5000);
    EXPECT_EQ(replies.first(), job->id);
}

TEST_F(JobList, a_request_ending_without_reply_removes_its_job)
{
    job_ai_processing* first = jobs.add();
    job_ai_processing* second = jobs.add();
    // Deleting the handle stands for a request that ends without finishing. The job goes at once,
    // with no event loop turn, and first must not be used afterwards.
    delete watched(first);
    watched(second);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs().front(), second);
}

// A cancel only flags the jobs: their requests run on, and each reply is
// still handed over (the result step drops it) before its job leaves.
TEST_F(JobList, cancel_flags_every_job_and_leaves_its_request_running)
{
    job_ai_processing* a = jobs.add();
    job_ai_processing* b = jobs.add();
    QPointer<tl::api_proxy::handle> ha = watched(a);
    QPointer<tl::api_proxy::handle> hb = watched(b);
    jobs.cancel_all();
    EXPECT_TRUE(a->cancelled);
    EXPECT_TRUE(b->cancelled);
    hb->emit_finished();
    ASSERT_EVENTUALLY(replies.size() == 1, 5000);
    EXPECT_EQ(replies.first(), b->id);
    // a never finishes here, so its handle would be null only if the cancel had deleted it.
    EXPECT_FALSE(ha.isNull()) << "a's request was aborted";
    EXPECT_FALSE(hb.isNull());
    // Both jobs remain, since a cancel removes nothing and b's reply has so far only been noted.
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(left, 0);
    jobs.hand_off(b->id, [](job_ai_processing&) {});
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.jobs().front(), a);
}

// The window's lock is checked whenever a job leaves the list, whichever
// way it leaves; a job is awaited until it has left, unless cancelled.
TEST_F(JobList, every_way_out_of_the_list_is_reported)
{
    job_ai_processing* replied = jobs.add();
    job_ai_processing* dropped = jobs.add();
    job_ai_processing* cancelled = jobs.add();
    watched(replied);
    tl::api_proxy::handle* gone = watched(dropped);
    watched(cancelled);
    EXPECT_TRUE(jobs.awaiting_replies());

    bool awaited_during_step = false;
    // Checking left inside the step shows that the departure is reported after the step has ended,
    // not when it begins.
    jobs.hand_off(replied->id, [&](job_ai_processing&) { awaited_during_step = jobs.awaiting_replies() && left == 0; });
    EXPECT_TRUE(awaited_during_step);
    EXPECT_EQ(left, 1);

    delete gone; // its request ended without a reply
    EXPECT_EQ(left, 2);
    // The job named cancelled is not yet flagged at this point and keeps the list waiting.
    EXPECT_TRUE(jobs.awaiting_replies());

    jobs.cancel_all();
    // The job is still in the list, so awaiting_replies() can be false while empty() is false too.
    EXPECT_FALSE(jobs.awaiting_replies());
    EXPECT_EQ(left, 2) << "a cancelled job waits for its reply";
    jobs.hand_off(cancelled->id, [](job_ai_processing&) {});
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(left, 3);

    // A job without a handle leaves through remove(), and this departure is counted like the
    // others.
    jobs.remove(jobs.add()->id); // never sent
    EXPECT_EQ(left, 4);
}

TEST_F(JobList, removal_during_the_result_step_waits_for_its_end)
{
    job_ai_processing* job = jobs.add();
    quint64 const id = job->id;
    bool cancelled_inside = false;
    jobs.hand_off(id, [&](job_ai_processing& j) {
        jobs.remove(id);
        // The step holds a reference to the job, so remove() may only flag it here; deleting it
        // would leave j dangling. A failing ASSERT returns from the lambda alone, and
        // cancelled_inside then stays false and fails the check below.
        ASSERT_EQ(jobs.find(id), &j);
        cancelled_inside = j.cancelled;
    });
    EXPECT_TRUE(cancelled_inside);
    EXPECT_EQ(jobs.find(id), nullptr);
}

} // namespace job_ai_processing_test
