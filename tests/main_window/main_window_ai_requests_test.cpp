// Create and Edit end to end: the real window offscreen against the fake AI
// proxy, results written into a temporary project folder and tagged by the
// real ExifTool.
#include "main_window.h"

#include "api_proxy/image_helpers.h"
#include "atomic_file.h"
#include "result_files.h"
#include "popup_combos.h"
#include "prompt_box.h"
#include "request_image_preparation.h"
#include "ref_image_bar.h"
#include "settings_keys.h"
#include "signed_in_window.h"
#include "storage_paths.h"
#include "system_prompt_manager.h"
#include "widget_reference.h"
#include "widget_thumbnail.h"

#include "message_recorder.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/checkbox.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/label.h"
#include "tl/widgets/widget_image_area.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QVBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "wait_until.h"

#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace keys = vireo::settings;
using vireo_test::exif_description;
using vireo_test::file_bytes;
using vireo_test::read_all;

namespace main_window_ai_requests_test {

// The id ties the fake and the window together: the price is stored under it, window() waits until
// prices_proxy contains it, and requests for this model arrive at "/proxy/" followed by it. sent()
// reads from that path, so a request for another model does not show up there.
char const* const gpt_fast = "672330f93bd5053f658f33478c74c27edf85f4f8"; // GPT Image 1.5 Fast: 1:1, 2:3, 3:2

// A successful proxy answer with the image, held until the test releases it.
vireo_test::fake_http_response held_image(QImage const& image)
{
    // The picture travels as base64 of a PNG inside data.images, the same encoding the fixture
    // uses for fake.images. The texts array is present but empty, so the answer carries one
    // picture and no text.
    QJsonObject const body{{"ok", true},
                           {"token_used", 12},
                           {"token_limit", 100},
                           {"data", QJsonObject{{"images", QJsonArray{QString::fromLatin1(file_bytes(image, "PNG").toBase64())}},
                                                {"texts", QJsonArray{}}}}};
    vireo_test::fake_http_response r = vireo_test::fake_http_response::json(QJsonDocument(body).toJson());
    // A held reply stays at the fake until release_held() lets it go, which gives a test time to
    // change the window while the request is still on its way.
    r.held = true;
    return r;
}

QImage solid_image(int w, int h, QRgb colour)
{
    // This QImage constructor leaves the pixels uninitialised, so fill() has to follow. With one
    // colour everywhere and no alpha, a single sampled pixel is enough to tell which picture a
    // result was made from.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Builds a prompt tab and leaves its other fields at their defaults, aiModelId among them. Such a
// tab goes to the model set in the window; a test that needs another model for one tab sets
// aiModelId on the returned value.
tl::PromptVariant tab(QString const& label, QString const& text, bool enabled = true)
{
    tl::PromptVariant v;
    v.label = label;
    v.text = text;
    v.enabled = enabled;
    return v;
}

// Fixture for driving the real window against the fake proxy. The window is built only when
// window() or a helper calling it is first used, so a test can still change settings, prices or
// served pictures before that. Message boxes are answered by the fixture and recorded in boxes;
// results are checked as files in folder and requests as the JSON bodies that the fake received.
class AiRequests : public ::testing::Test
{
protected:
    AiRequests()
    {
        // QSettings outlives a single test, so it is emptied and filled here, before there is a
        // window that could read what an earlier test left behind.
        QSettings settings;
        settings.clear();
        settings.setValue(keys::start_tour.name, false);
        // A fixed price of 10 plus 2 for each reference picture. Two enabled tabs with one
        // reference come to 2 * (10 + 2) = 24, which is the number the Create button is expected
        // to show; the Edit button shows 10 + 2 = 12 for one tab.
        fake.price_information = QJsonObject{{gpt_fast, QJsonObject{{"cost_unit", "tokens"},
                                                                    {"per_reference_image_price", 2},
                                                                    {"service_price", 10},
                                                                    {"pricing_mode", "fixed"}}}};
        // Kept as encoded bytes because the tests compare in two ways: the decoded picture when
        // metadata was added to the file, and the exact bytes when metadata is off.
        served = file_bytes(vireo_test::red_over_blue(96, 64), "PNG");
        fake.images = QStringList{QString::fromLatin1(served.toBase64())};
    }
    // This body runs before the members are destroyed, so the window still exists while the
    // settings are cleared. The constructor clears them again for the next test.
    ~AiRequests() override { QSettings().clear(); }

    // The window signed in at the fake, GPT Image 1.5 Fast at 3:2, results into the folder.
    MainWindow& window()
    {
        // Later calls return the same window untouched. A folder, model or size that a test has
        // changed in the meantime is therefore not set back by calling window() or prompts()
        // again.
        if (w)
            return *w;
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns a reference.
        EXPECT_TRUE(vireo_test::open_signed_in_window(w, fake));
        // The prices arrive from the proxy some time after the sign-in. Waiting for this model's
        // price keeps the price checks and the button texts from depending on how fast that reply
        // is.
        EXPECT_TRUE(QTest::qWaitFor([this] { return w->prices_proxy.contains(gpt_fast); }, 5000));
        // Only the target folder for results is set; no picture is loaded and no thumbnails are
        // shown by this. Tests that need tiles call do_load_image() with a file of the folder.
        w->dir_save = folder.path();
        w->set_ai_model(gpt_fast, "GPT Image 1.5 Fast");
        // The ratio is passed as numbers and as a label. The numbers come back in the request body
        // as aspect_ratio with w 3 and h 2.
        w->set_gen_size({3, 2}, "3:2");
        return *w;
    }

    // Replaces whatever tabs there were. It goes through window(), so it is also enough to get the
    // window built before helpers that use w directly.
    void prompts(QList<tl::PromptVariant> const& tabs) { window().prompt_box->setVariants(tabs); }

    QStringList results() const
    {
        // Lists whatever lies in the project folder, not just AI results, and includes hidden
        // files so that a leftover would be noticed. Tests that put three source pictures there
        // expect 3 + 3 entries after a batch of three. The order is by name, not by time of
        // arrival.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Just the requests for gpt_fast, taken from the fake's record for that path. Bodies sent to
    // another model have to be fetched with fake.bodies() and that model's id.
    QList<QJsonObject> sent() const { return fake.bodies(QStringLiteral("/proxy/") + gpt_fast); }

    // A file of the project folder to edit, loaded as the main image.
    QString load(QString const& name, QImage const& image, char const* format)
    {
        // The source lies outside the project folder, so it is not counted by results().
        QString const path = QDir(sources.path()).filePath(name);
        EXPECT_TRUE(image.save(path, format, 95));
        window().load_image(path);
        // The path is checked right after the call, without waiting: load_image() has to have made
        // the file current by the time it returns.
        EXPECT_EQ(w->image_current_path, path);
        return path;
    }

    // a.png shown and selected, b.png (by default below every model's minimum) and c.png marked.
    void three_tiles_b_marked_c_marked(int b_side = 8)
    {
        // Uses w directly, so the window must have been built before, for instance by window() or
        // prompts(); otherwise w is still null here.
        QDir const dir(folder.path());
        ASSERT_TRUE(solid_image(1024, 1024, qRgb(50, 50, 50)).save(dir.filePath("a.png")));
        ASSERT_TRUE(solid_image(b_side, b_side, qRgb(50, 50, 50)).save(dir.filePath("b.png")));
        ASSERT_TRUE(solid_image(1024, 1024, qRgb(50, 50, 50)).save(dir.filePath("c.png")));
        // Loading one file of the folder brings up tiles for all three pictures and selects its
        // own. This happens over time, hence the wait for both the number of tiles and a selected
        // one before marks are set.
        w->do_load_image(dir.filePath("a.png"));
        ASSERT_EVENTUALLY(w->thumbnails().size() == 3 && widget_thumbnail::widget_thumbnail_selected, 5000);
        mark_b_and_c();
    }
    // One tab; b.png and c.png, both large enough for every model, marked as
    // a batch; the proxy's replies held until the test releases them.
    void batch_of_b_and_c_with_replies_held()
    {
        // The prompts come first because this call also builds the window that the next helper
        // relies on.
        prompts({tab("A", "at night")});
        // A failed ASSERT returns only from the function it stands in. The wrapper passes the
        // failure on, so this helper does not go on with tiles that are missing; callers wrap this
        // helper in the same way.
        ASSERT_NO_FATAL_FAILURE(three_tiles_b_marked_c_marked(1024));
        fake.hold_proxy_replies = true;
    }
    void mark_b_and_c()
    {
        // Sets the mark on b and c and takes it off the others, so it can be called again later in
        // a test to restore the same state.
        for (widget_thumbnail* tile : w->thumbnails())
            tile->marked = QStringList({"b.png", "c.png"}).contains(QFileInfo(tile->path).fileName());
        // Writing the field directly does not tell the window anything, so the prices and with
        // them the button texts are brought up to date by hand.
        w->update_token_prices(false);
    }
    int marked() const
    {
        // Counts marks only. The selected tile a.png is not marked yet still belongs to the batch,
        // so two marks mean three requests.
        int n = 0;
        for (widget_thumbnail* tile : w->thumbnails())
            n += tile->marked ? 1 : 0;
        return n;
    }

    // The order of the members matters because they are destroyed from last to first: the box
    // answerer goes first, then the window, and only after it the two folders and the fake server.
    // The window thus never outlives the server it talks to or the folder it writes into.
    vireo_test::fake_ai_proxy fake;
    QByteArray served;
    QTemporaryDir folder;
    QTemporaryDir sources;
    std::unique_ptr<MainWindow> w;
    // One entry for each box in the form "title|text", in the order they opened. Tests compare
    // section('|', 0, 0) when only the title matters.
    QStringList boxes;
    // The answer given to the boxes until a test changes it. It has to be set before the click
    // that opens the box, and it stays in force for later boxes too.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Runs once, while the next box is open, before it is answered.
    std::function<void(QMessageBox&)> while_asked;
    tl::scoped_message_box_answerer answerer{[this](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        // The exchange empties while_asked before the call, so a second box that opens while the
        // callback runs is simply answered and does not start it again.
        if (std::function<void(QMessageBox&)> const once = std::exchange(while_asked, nullptr))
            once(box);
        // Read only after the callback has run, so a callback could still change the answer to its
        // own box.
        return answer;
    }};
};

// Follows one request with two enabled tabs through all its traces: the bodies sent, file names,
// metadata, history and price. The placeholder @ref1 is replaced only in the prompt that is sent;
// file name, metadata and history keep what the user typed.
TEST_F(AiRequests, create_with_two_tabs_writes_two_tagged_files_and_unlocks)
{
    MainWindow& win = window();
    QImage const reference = solid_image(300, 200, qRgb(0, 200, 0));
    tl::image_unified<tl::image_crossbreed> slot_picture(reference.convertToFormat(QImage::Format_ARGB32));
    win.reference_bar->widgetAt(0)->loadImageInternal(slot_picture, true); // as the user loads it
    // The blanks around the first prompt must be gone in the request and in the file name. Tab C
    // is disabled, so it adds neither a request nor a price.
    prompts({tab("A", "  a red fox like @ref1 "), tab("B", "a blue fox"), tab("C", "", false)});
    int const history_before = win.history_collection->size();
    auto history_files = [&win] {
        QStringList files = QDir(win.data_folder_history).entryList({"*.json", "*.zip"}, QDir::Files);
        // The index file lies in the same folder but is no history entry, so it is left out of the
        // count.
        files.removeAll("snippets.index.json");
        return files.size();
    };
    int const history_files_before = history_files();

    win.button_create->click();
    // The lock is in place as soon as click() returns, before any event has been processed.
    EXPECT_TRUE(win.ai_processing);
    // The files are waited for before the lock, because this test wants both results written and
    // then the unlocking shortly after.
    ASSERT_EVENTUALLY(results().size() == 2, 20000);
    ASSERT_EVENTUALLY(!win.ai_processing, 5000);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));

    QList<QJsonObject> const bodies = sent();
    ASSERT_EQ(bodies.size(), 2);
    QString const first = bodies[0].value("prompt").toString();
    // The reference is named to the model as "Image 1", matching the single picture in
    // reference_images.
    EXPECT_TRUE(first.startsWith("a red fox like")) << qPrintable(first);
    EXPECT_TRUE(first.contains("\"Image 1\"")) << qPrintable(first);
    EXPECT_FALSE(first.contains("@ref1"));
    EXPECT_EQ(bodies[0].value("reference_images").toArray().size(), 1);
    EXPECT_EQ(bodies[1].value("prompt").toString(), "a blue fox");
    for (QJsonObject const& body : bodies) {
        EXPECT_EQ(body.value("aspect_ratio").toObject(), QJsonObject({{"w", 3}, {"h", 2}}));
        EXPECT_FALSE(body.contains("base_image"));
    }

    // The name is the trimmed prompt, then date and time down to the millisecond, then the tab's
    // label in brackets. The brackets appear because two tabs ran; the single-tab request further
    // down is expected without them.
    QRegularExpression const name(
        R"(^(a red fox like @ref1|a blue fox) \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}-\d{3} \[(A|B)\]\.png$)");
    for (QString const& file : results()) {
        EXPECT_TRUE(name.match(file).hasMatch()) << qPrintable(file);
        QString const path = QDir(folder.path()).filePath(file);
        // ExifTool adds its metadata; the picture is the one served.
        EXPECT_EQ(QImage(path), QImage::fromData(served));
        QString const prompt = file.contains("[A]") ? "a red fox like @ref1" : "a blue fox";
        // The description is compact JSON with model before prompt. The whole string is compared,
        // so a changed key order or an added blank fails the test.
        EXPECT_EQ(exif_description(path), QString(R"({"model":"GPT Image 1.5 Fast","prompt":"%1"})").arg(prompt));
    }
    // The two tabs were one click on Create and so make one history entry and one new file.
    EXPECT_EQ(win.history_collection->size(), history_before + 1);
    EXPECT_EQ(history_files(), history_files_before + 1);
    // The sent prompt is the history pop-up's first row.
    QLayout* const first_row = win.prompt_box->combo()->containerLayout()->itemAt(0)->layout();
    ASSERT_TRUE(first_row);
    EXPECT_EQ(first_row->itemAt(0)->widget()->property("fullText").toString().trimmed(), "a red fox like @ref1");
    EXPECT_TRUE(win.ai_jobs.empty());
    // 10 + 2 per tab: neither hides the loaded reference.
    EXPECT_EQ(bodies[1].value("reference_images").toArray().size(), 1);
    EXPECT_EQ(win.button_create->text(), QString::fromUtf8("Create (★24)"));
    EXPECT_TRUE(win.button_edit->isEnabled());

    // Without metadata the served bytes go in unchanged.
    win.settings.setValue(keys::metadata_save_prompt.name, false);
    // Both metadata settings have to be off for the exact byte comparison below; with either on,
    // the file could differ from what was served.
    win.settings.setValue(keys::metadata_save_ai_model.name, false);
    prompts({tab("A", "a grey fox")});
    win.button_create->click();
    ASSERT_EVENTUALLY(results().size() == 3, 20000);
    // Found by its prompt, because the folder still holds the two earlier results.
    QString const plain = results().filter("a grey fox").value(0);
    EXPECT_TRUE(QRegularExpression(R"(^a grey fox \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}-\d{3}\.png$)").match(plain).hasMatch())
        << qPrintable(plain);
    EXPECT_EQ(read_all(QDir(folder.path()).filePath(plain)), served);
    EXPECT_TRUE(exif_description(QDir(folder.path()).filePath(plain)).isEmpty());
    ASSERT_EVENTUALLY(!win.ai_processing, 5000);
}

// The walk of a new user: Create in an empty project folder, the result shows
// up on its own. Nothing on the way logs a warning (the result's missing
// neighbours were once asked of the loader as files without a name).
TEST_F(AiRequests, a_create_and_its_result_showing_up_log_no_warning)
{
    MainWindow& win = window();
    // Given a folder and not a file, and the folder is empty, so the window starts out with no
    // picture shown.
    win.do_load_image(folder.path());
    prompts({tab("A", "a red fox")});
    // The recorder starts only here, so messages from building the window and opening the folder
    // do not count.
    vireo_test::message_recorder log;
    win.button_create->click();
    ASSERT_EVENTUALLY(results().size() == 1 && !win.ai_processing, 20000);
    QString const result = QDir(folder.path()).filePath(results().first());
    ASSERT_EVENTUALLY(win.image_current_path == result, 10000);
    // The loader works in arrival order: once a file queued now is done, so
    // is everything asked of it before.
    QSignalSpy done(&win.image_loader, &tl::background_image_loader_freeimage::signal_image_loaded);
    win.image_loader.queue_image_load(result, 0, 0);
    ASSERT_EVENTUALLY(!done.isEmpty(), 10000);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    // Checked after the queued load has come through, so warnings from the loads that ran before
    // it have been recorded by now.
    EXPECT_TRUE(log.messages().isEmpty()) << qPrintable(log.messages().join("\n"));
}

TEST_F(AiRequests, an_unchanged_jpeg_goes_as_its_file_and_a_png_as_pixels)
{
    MainWindow& win = window();
    prompts({tab("A", "make it night")});
    QSize const size(1024, 1024);
    // Guards the setup: if the model changed this size, the picture would have to be scaled and
    // the file could not be sent as it is.
    ASSERT_EQ(vireo::fit_size_to_model(win.ai_models.value(gpt_fast), size), size);

    // The upper-case extension is deliberate: the file has to be recognised as a JPEG all the
    // same.
    QString const jpeg = load("photo.JPG", solid_image(size.width(), size.height(), qRgb(90, 80, 70)), "JPEG");
    win.button_edit->click();
    ASSERT_EVENTUALLY(sent().size() == 1, 20000);
    // Byte equality is the point here. A JPEG that was decoded and encoded again would show the
    // same picture and still fail.
    EXPECT_EQ(QByteArray::fromBase64(sent()[0].value("base_image").toString().toLatin1()), read_all(jpeg));
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    EXPECT_TRUE(results().first().startsWith("photo 20")) << qPrintable(results().first());

    // Changed on disk after loading: the file goes as it is now and the view reloads it.
    ASSERT_TRUE(solid_image(size.width(), size.height(), qRgb(10, 200, 10)).save(jpeg, "JPEG", 90));
    QDateTime const later = QDateTime::currentDateTime().addSecs(30);
    {
        QFile f(jpeg);
        // Moves the modification time 30 seconds ahead, so the change is seen even if the file was
        // rewritten very shortly after it was read.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    win.button_edit->click();
    ASSERT_EVENTUALLY(sent().size() == 2, 20000);
    EXPECT_EQ(QByteArray::fromBase64(sent()[1].value("base_image").toString().toLatin1()), read_all(jpeg));
    // The reload happens on its own after the click. Once the window's stored state equals that of
    // the file, the next step can rely on image_file_state.
    ASSERT_EVENTUALLY(win.image_file_state == tl::file_state::of(jpeg), 5000);
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 2, 20000);

    // Rewritten with another size within the millisecond it was read in
    // (all its time QFileInfo tells): changed all the same.
    qint64 const read_ns = win.image_file_state.modified_ns;
    ASSERT_TRUE(solid_image(size.width(), size.height(), qRgb(200, 10, 10)).save(jpeg, "JPEG", 50));
    // The other JPEG quality and colour are there to change the file size. If the sizes happened
    // to be equal, the check that follows would prove nothing, so the test stops here.
    ASSERT_NE(QFileInfo(jpeg).size(), win.image_file_state.size);
    // Adds one nanosecond but stays within the same millisecond. A time ending in 000000 becomes
    // 000001; one ending in 999999 wraps round to 000000 of the same millisecond and does not
    // spill into the next.
    qint64 const rewritten_ns = read_ns - read_ns % 1000000 + (read_ns % 1000000 + 1) % 1000000;
    // The first entry is the access time, which UTIME_OMIT leaves alone. The second is the
    // modification time, split into seconds and nanoseconds.
    struct timespec const times[2] = {{0, UTIME_OMIT}, {time_t(rewritten_ns / 1000000000), long(rewritten_ns % 1000000000)}};
    // The time is set through the system call because QDateTime holds milliseconds only and could
    // not carry the single nanosecond.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(jpeg).constData(), times, 0), 0);
    // Confirms that in milliseconds the file looks as old as the one that was read, so a
    // comparison of QFileInfo times would find no change.
    ASSERT_EQ(QFileInfo(jpeg).lastModified().toMSecsSinceEpoch(), read_ns / 1000000);
    win.button_edit->click();
    ASSERT_EVENTUALLY(sent().size() == 3, 20000);
    EXPECT_EQ(QByteArray::fromBase64(sent()[2].value("base_image").toString().toLatin1()), read_all(jpeg));
    ASSERT_EVENTUALLY(win.image_file_state == tl::file_state::of(jpeg), 5000);
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 3, 20000);

    QString const png = load("drawing.png", solid_image(size.width(), size.height(), qRgb(90, 80, 70)), "PNG");
    win.button_edit->click();
    ASSERT_EVENTUALLY(sent().size() == 4, 20000);
    QByteArray const pixels = QByteArray::fromBase64(sent()[3].value("base_image").toString().toLatin1());
    // For a PNG the window encodes the pixels it holds, so the bytes differ from the file while
    // the size in pixels stays the same.
    EXPECT_NE(pixels, read_all(png));
    EXPECT_EQ(QImage::fromData(pixels).size(), size);
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 4, 20000);
}

// A Replace request must remember its own source. The result arrives after another picture has
// been loaded, and still has to be blended into street.png and saved under that name.
TEST_F(AiRequests, replace_blends_into_the_image_it_was_made_from)
{
    MainWindow& win = window();
    prompts({tab("A", "a hat")});
    load("street.png", solid_image(800, 600, qRgb(0, 0, 0)), "PNG");
    win.button_selection->setChecked(true);
    // The rectangle is in fractions of the picture. On 800 x 600 it covers x from 200 to 600 and y
    // from 150 to 450, so the pixel at 400, 300 lies inside and the one at 20, 20 outside.
    win.selection_rect.rect = QRectF(0.25, 0.25, 0.5, 0.5);
    // A white result that comes late; meanwhile another image is shown.
    fake.push_response(QStringLiteral("/proxy/") + gpt_fast, held_image(solid_image(512, 512, qRgb(255, 255, 255))));
    answer = QMessageBox::Yes; // "Ignore" the model recommendation
    win.button_edit->click();
    ASSERT_EVENTUALLY(fake.http.held_count() == 1, 20000);
    EXPECT_EQ(boxes.value(0).section('|', 0, 0), "Nano Banana Pro or Flux.3 recommended");
    // Back to the default, so that a box opening from here on is not answered with Yes by
    // accident.
    answer = QMessageBox::Ok;
    // Allowed although a request is running: its pictures were already sent, and the lock must
    // survive the change of picture.
    load("other.png", solid_image(300, 300, qRgb(0, 0, 255)), "PNG");
    EXPECT_TRUE(win.ai_processing);
    ASSERT_TRUE(fake.http.release_held(0));

    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    // Source name in front and .jpg at the end, although both the source and the served picture
    // were PNG.
    ASSERT_TRUE(results().first().startsWith("street 20") && results().first().endsWith(".jpg"))
        << qPrintable(results().first());
    tl::image_unified<tl::image_freeimage> const saved(QDir(folder.path()).filePath(results().first()),
        tl::image_load_options::without_metadata());
    ASSERT_EQ(saved.width(), 800);
    ASSERT_EQ(saved.height(), 600);
    // The result is a JPEG and so not exact to the last step, hence limits near white and near
    // black where equality might be expected.
    EXPECT_GT(vireo_test::pixel_at(saved, 400, 300)[0], 240); // inside the selection: the result
    EXPECT_LT(vireo_test::pixel_at(saved, 20, 20)[0], 15);    // outside: the source, not the other image
    // Channels 0 and 2 are both tested, so the blue of other.png would be noticed whichever end of
    // the pixel holds it.
    EXPECT_LT(vireo_test::pixel_at(saved, 20, 20)[2], 15);
    EXPECT_EQ(exif_description(QDir(folder.path()).filePath(results().first())),
              R"({"model":"GPT Image 1.5 Fast","prompt":"a hat"})");
}

// The colour panel's effects go into the sent region; the result is blended
// into the same rendering, so no patch of other colours is left around it.
TEST_F(AiRequests, replace_with_colour_effects_blends_into_the_rendering_it_sent)
{
    MainWindow& win = window();
    prompts({tab("A", "a hat")});
    load("street.png", solid_image(800, 600, qRgb(100, 100, 100)), "PNG");
    // Source grey is 100. With the luminance raised and the colour effects switched on, the region
    // sent has to come out brighter than 120, which the check on sent_grey relies on.
    win.fader_luminance->setValue_float(12500, false);
    win.button_color_eye->setChecked(true);
    win.button_selection->setChecked(true);
    win.selection_rect.rect = QRectF(0.25, 0.25, 0.5, 0.5);
    fake.images = QStringList{QString::fromLatin1(file_bytes(solid_image(512, 512, qRgb(255, 255, 255)), "PNG").toBase64())};
    answer = QMessageBox::Yes; // "Ignore" the model recommendation
    win.button_edit->click();
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    ASSERT_EQ(sent().size(), 1);
    QImage const region =
        QImage::fromData(QByteArray::fromBase64(sent()[0].value("base_image").toString().toLatin1()));
    ASSERT_FALSE(region.isNull());
    // The brightness is read from what was sent and used as the expected value below, so the test
    // does not depend on the exact formula of the effect.
    int const sent_grey = qGreen(region.pixel(2, 2)); // the grown margin, outside the selection
    EXPECT_GT(sent_grey, 120) << "the region goes with the effects";
    tl::image_unified<tl::image_freeimage> const saved(QDir(folder.path()).filePath(results().first()),
        tl::image_load_options::without_metadata());
    ASSERT_EQ(saved.width(), 800);
    ASSERT_EQ(saved.height(), 600);
    // The selection starts at 200, 150, so the second point lies just outside it, where a patch in
    // other colours would show first. The other two are near opposite corners. A difference of 4
    // leaves room for JPEG losses.
    for (QPoint const p : {QPoint(20, 20), QPoint(190, 140), QPoint(780, 580)})
        EXPECT_NEAR(vireo_test::pixel_at(saved, p.x(), p.y())[1], sent_grey, 4) << p.x() << "," << p.y();
    EXPECT_GT(vireo_test::pixel_at(saved, 400, 300)[1], 240); // the result
}

// The proxy answers with 1024 x 1024 whatever was asked. With true size on, the saved result must
// be brought to the size of what was sent, first for a crop and then for the whole picture.
TEST_F(AiRequests, true_size_gives_the_result_the_size_of_the_picture_sent)
{
    MainWindow& win = window();
    prompts({tab("A", "sharper")});
    load("wide.png", solid_image(2400, 1600, qRgb(10, 10, 10)), "PNG");
    win.button_selection->setChecked(true);
    win.button_true_size->setChecked(true);
    // 1200.7 x 800.2 pixels.
    win.selection_rect.rect = QRectF(0.1, 0.1, 1200.7 / 2400.0, 800.2 / 1600.0);
    fake.images = QStringList{QString::fromLatin1(file_bytes(solid_image(1024, 1024, qRgb(200, 0, 0)), "PNG").toBase64())};
    // With the selection on, this button sends the selected part of the loaded picture and does
    // not make a new one from the prompt alone.
    win.button_create->click(); // Crop
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    // The name is kept because results() sorts by name; after the second request the first entry
    // need not be this file.
    QString const cropped = results().first();
    ASSERT_TRUE(cropped.endsWith(".jpg"));
    tl::image_unified<tl::image_freeimage> const saved(QDir(folder.path()).filePath(cropped),
        tl::image_load_options::without_metadata());
    // The fractions of a pixel are dropped: 1200.7 x 800.2 gives 1200 x 800.
    EXPECT_EQ(saved.width(), 1200);
    EXPECT_EQ(saved.height(), 800);

    // Selection off, its rectangle still set: the whole picture was sent and
    // the result gets its size.
    win.button_selection->setChecked(false);
    win.button_edit->click();
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 2, 20000);
    QStringList others = results();
    others.removeAll(cropped);
    ASSERT_EQ(others.size(), 1);
    QString const whole = others.first();
    tl::image_unified<tl::image_freeimage> const sized(QDir(folder.path()).filePath(whole),
        tl::image_load_options::without_metadata());
    EXPECT_EQ(sized.width(), 2400);
    EXPECT_EQ(sized.height(), 1600);
}

TEST_F(AiRequests, a_server_error_is_shown_and_writes_nothing)
{
    MainWindow& win = window();
    prompts({tab("A", "a fox")});
    // Queued for this model's path, so it is used by the next request and not by the sign-in or
    // the price query.
    fake.push_service_error(QStringLiteral("/proxy/") + gpt_fast, 2, "quota exceeded");
    win.button_create->click();
    ASSERT_EVENTUALLY(!boxes.isEmpty(), 20000);
    EXPECT_TRUE(boxes.first().startsWith("AI Processing Error|The server returned an error:")) << qPrintable(boxes.first());
    // The box comes up first; the lock has to go afterwards without any further action by the
    // user.
    ASSERT_EVENTUALLY(!win.ai_processing, 5000);
    EXPECT_TRUE(results().isEmpty());
    EXPECT_TRUE(win.ai_jobs.empty());
}

// Cancelling frees the window immediately but leaves the running requests alone. Their replies
// still come in, are thrown away, and only then do the jobs leave ai_jobs.
TEST_F(AiRequests, cancel_unlocks_at_once_and_writes_nothing)
{
    MainWindow& win = window();
    prompts({tab("A", "a fox"), tab("B", "a cat")});
    fake.hold_proxy_replies = true;
    // The fake has already counted the requests made while signing in, so the two tabs are
    // measured against this number.
    int const before = fake.http.request_count();
    win.button_create->click();
    ASSERT_TRUE(fake.http.wait_for_requests(before + 2, 10000));
    ASSERT_EQ(win.ai_jobs.size(), 2u);

    answer = QMessageBox::No;
    win.button_create->click();
    EXPECT_TRUE(win.ai_processing) << "No keeps the requests";
    // The spies are attached before the cancel, so they show that each handle finished through its
    // reply and was not dropped along the way.
    QSignalSpy replies_a(win.ai_jobs.jobs()[0]->handle.data(), &tl::api_proxy::handle::finished);
    QSignalSpy replies_b(win.ai_jobs.jobs()[1]->handle.data(), &tl::api_proxy::handle::finished);
    answer = QMessageBox::Yes;
    win.button_create->click();
    EXPECT_EQ(boxes.last(), "Cancel Processing?|Do you really want to ignore the result of the AI processing?");
    EXPECT_FALSE(win.ai_processing);
    EXPECT_TRUE(win.button_edit->isEnabled());
    EXPECT_TRUE(win.button_create->text().startsWith("Create ("));
    // The cancel aborts nothing: both requests are still waited for, their
    // replies arrive and are dropped, and only then do their jobs go.
    QCoreApplication::processEvents();
    EXPECT_EQ(win.ai_jobs.size(), 2u);
    ASSERT_TRUE(fake.http.release_held(0)) << "the request was aborted";
    ASSERT_TRUE(fake.http.release_held(1)) << "the request was aborted";
    ASSERT_EVENTUALLY(replies_a.size() == 1 && replies_b.size() == 1 && win.ai_jobs.empty(), 20000);
    EXPECT_TRUE(results().isEmpty());
    EXPECT_FALSE(win.ai_processing);
    // The two boxes are the question answered with No and the one answered with Yes. The dropped
    // replies must not open any of their own.
    EXPECT_EQ(boxes.size(), 2) << qPrintable(boxes.join("\n"));

    // A cancel before the deferred start: nothing is sent at all. The start
    // after it is due later than the cancelled one, so once its request is
    // in, the cancelled one had its turn.
    int const sent_before = sent().size();
    answer = QMessageBox::Yes;
    win.button_create->click();
    // No event is processed between the two clicks, so this one meets a request that is locked but
    // not yet sent, and cancels it.
    win.button_create->click();
    EXPECT_FALSE(win.ai_processing);
    // One tab only, so exactly one more request is expected. Had the cancelled two-tab request
    // gone out as well, the count would rise by three.
    prompts({tab("A", "a fox")});
    win.button_create->click();
    ASSERT_EVENTUALLY(sent().size() > sent_before && fake.http.held_waiting() == 1, 20000);
    EXPECT_EQ(sent().size(), sent_before + 1);
    EXPECT_TRUE(win.ai_processing);
    // Indexes of held replies run on over the whole test: 0 and 1 were released above, so the
    // newest one is the last.
    ASSERT_TRUE(fake.http.release_held(fake.http.held_count() - 1));
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
}

// Each case fails a check before sending, and after its box the window has to be usable again. A
// lock left behind would turn the next click into a cancel question.
TEST_F(AiRequests, failed_checks_never_leave_the_window_locked)
{
    MainWindow& win = window();
    struct Case
    {
        char const* name;
        QList<tl::PromptVariant> tabs;
        bool create;
        char const* box;
    };
    // The first tab of that case is fine and only the second names a model that does not exist, so
    // one bad tab has to stop the whole request.
    tl::PromptVariant unknown_model = tab("B", "a cat");
    unknown_model.aiModelId = "0000000000000000000000000000000000000000";
    for (Case const& c : {Case{"no enabled tab", {tab("A", "a fox", false)}, true, "No prompt entered"},
                          Case{"empty prompt", {tab("A", "  ")}, true, "No prompt entered"},
                          Case{"unknown model", {tab("A", "a fox"), unknown_model}, true, "No AI model selected"},
                          Case{"edit without image", {tab("A", "a fox")}, false, "No image loaded"}}) {
        // Cleared for each case, because the check below looks at the first box.
        boxes.clear();
        prompts(c.tabs);
        (c.create ? win.button_create : win.button_edit)->click();
        ASSERT_EVENTUALLY(!boxes.isEmpty(), 5000);
        EXPECT_EQ(boxes.first().section('|', 0, 0), c.box) << c.name;
        EXPECT_FALSE(win.ai_processing) << c.name;
    }
    // Looked at once after the loop, so it covers the valid first tab of the unknown-model case
    // too.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(AiRequests, an_unreadable_file_is_reported_and_no_request_works_under_its_name)
{
    MainWindow& win = window();
    QDir const dir(folder.path());
    // In a PNG the bytes 16 to 23 hold width and height, four bytes each with the highest first.
    // They are replaced by 00 00 4e 20 twice, and 0x4e20 is 20000. The explicit length of 8 is
    // needed because the text contains zero bytes.
    QByteArray const png = file_bytes(solid_image(64, 64, qRgb(10, 200, 10)), "PNG");
    // Its header declares 20000 x 20000 pixels, past what can be opened.
    QByteArray const huge = png.left(16) + QByteArray("\0\0\x4e\x20\0\0\x4e\x20", 8) + png.mid(24);
    QString const unread = "could not be read as an image. The format may not be supported";
    struct Case
    {
        char const* name;
        QByteArray bytes;
        QString says;
    } const cases[] = {
        {"broken.jpg", QByteArray("\x13\x9f\xe2 not an image \x00\x7f", 20).repeated(40), unread},
        {"empty.png", QByteArray(), unread},
        {"cut.png", png.left(png.size() / 2), unread},
        {"huge.png", huge, "is too large: it has 20000 x 20000 pixels, and at most"},
    };
    prompts({tab("A", "a fox")});
    // Replace may ask about the recommended model before it finds that there is no picture; Yes
    // gets past that question.
    answer = QMessageBox::Yes; // past the model recommendation of Replace
    for (Case const& c : cases) {
        QString const good = dir.filePath("good.png");
        ASSERT_TRUE(solid_image(64, 64, qRgb(200, 10, 10)).save(good));
        // A good picture is loaded before each bad one. Only then does an empty image_current
        // afterwards show that the failed load removed the picture, leaving nothing that could be
        // sent under the bad file's name.
        win.do_load_image(good);
        ASSERT_TRUE(win.image_current) << c.name;

        QString const bad = dir.filePath(c.name);
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes the buffered bytes to disk, so the window reads the complete file.
        file.close();
        boxes.clear();
        win.do_load_image(bad);
        ASSERT_EQ(boxes.size(), 1) << c.name;
        EXPECT_EQ(boxes[0].section('|', 0, 0), "Image not loaded") << c.name;
        EXPECT_TRUE(boxes[0].contains(c.name)) << qPrintable(boxes[0]);
        EXPECT_TRUE(boxes[0].contains(c.says)) << qPrintable(boxes[0]);
        EXPECT_FALSE(win.image_current) << c.name;
        EXPECT_FALSE(win.image_area->image) << c.name;

        // Edit, then Crop and Replace (the two buttons with the selection on).
        for (bool selection : {false, true}) {
            win.button_selection->setChecked(selection);
            for (auto* button : {win.button_create, win.button_edit}) {
                // Without a selection Create needs no loaded picture and would send a request, so
                // that pair is left out.
                if (!selection && button == win.button_create)
                    continue;
                boxes.clear();
                button->click();
                ASSERT_EVENTUALLY(!boxes.isEmpty() && !win.ai_processing, 5000);
                // The last box is compared, since the model recommendation may have come before
                // it.
                EXPECT_EQ(boxes.last().section('|', 0, 0), "No image loaded") << c.name << " " << selection;
            }
        }
        win.button_selection->setChecked(false);
    }
    EXPECT_TRUE(sent().isEmpty());
    // Only the files the test wrote itself are there, so no result was saved for any of the
    // buttons.
    EXPECT_EQ(results(), (QStringList{"broken.jpg", "cut.png", "empty.png", "good.png", "huge.png"}));
}
} // namespace main_window_ai_requests_test

namespace main_window_ai_requests_test {

// Calls the lock directly, without a request. With a started button, that one turns into Cancel
// and the rest is disabled; with none, both buttons serve as Cancel.
TEST_F(AiRequests, the_lock_spins_the_started_button_and_disables_the_rest)
{
    MainWindow& win = window();
    auto drawing_enabled = [&win] {
        // True only if the reset button and every drawing tool are enabled, so after unlocking it
        // proves that each of them came back.
        bool all = win.button_reset_drawing->isEnabled();
        for (QAbstractButton* tool : win.drawing_tools->buttons())
            all = all && tool->isEnabled();
        return all;
    };
    // Has to be set before the lock, which reads it to decide which button spins. Unlocking sets
    // it back to null, and that is what the second lock below starts from.
    win.active_ai_button = win.button_edit;
    win.set_ai_processing_locked(true);
    EXPECT_TRUE(win.button_edit->spinning);
    EXPECT_TRUE(win.button_edit->isEnabled());
    EXPECT_FALSE(win.button_create->spinning);
    EXPECT_FALSE(win.button_create->isEnabled());
    EXPECT_EQ(win.button_edit->text(), "Cancel");
    EXPECT_FALSE(win.button_reset_drawing->isEnabled());
    EXPECT_FALSE(drawing_enabled());

    win.set_ai_processing_locked(false);
    EXPECT_EQ(win.active_ai_button, nullptr);
    EXPECT_FALSE(win.button_edit->spinning);
    EXPECT_TRUE(win.button_create->isEnabled());
    EXPECT_TRUE(drawing_enabled());
    // The original text is restored together with the price: 10 plus 2 for one tab.
    EXPECT_EQ(win.button_edit->text(), QString::fromUtf8("Edit (★12)"));

    // No started button: both spin, both stay usable to cancel.
    win.set_ai_processing_locked(true);
    EXPECT_TRUE(win.button_create->spinning && win.button_edit->spinning);
    EXPECT_TRUE(win.button_create->isEnabled() && win.button_edit->isEnabled());
    EXPECT_EQ(win.button_create->text(), "Cancel");
    win.set_ai_processing_locked(false);
}

TEST_F(AiRequests, the_token_label_warns_as_the_balance_runs_out)
{
    MainWindow& win = window();
    // The values sit around the limits: 96 of 100 used is red, 81 is yellow, and exactly 80 still
    // has no colour. An empty string stands for "no colour", and *colour != 0 tells it apart.
    for (auto const& [used, colour] : {std::pair{96, "red"}, {81, "yellow"}, {80, ""}}) {
        win.token_state = {true, "Studio", used, 100};
        win.update_ai_token_display();
        EXPECT_EQ(win.label_tokens->text(), QString("Tokens: %1/100").arg(used));
        EXPECT_EQ(win.label_tokens->styleSheet().contains(QString("QLabel{color: %1;}").arg(colour)), *colour != 0)
            << used;
        // Checked separately so that for 80 no QLabel rule is present at all, not even one with
        // another colour.
        EXPECT_EQ(win.label_tokens->styleSheet().contains("QLabel{"), *colour != 0) << used;
    }
}

} // namespace main_window_ai_requests_test

namespace main_window_ai_requests_test {

TEST_F(AiRequests, marked_thumbnails_run_as_a_batch_that_stops_at_the_first_failure)
{
    MainWindow& win = window();
    prompts({tab("A", "at night")});
    // b.png keeps its default side of 8 pixels and so fails the size check, between a, which is
    // sent, and c, which must not be.
    three_tiles_b_marked_c_marked();
    EXPECT_TRUE(win.button_edit->text().startsWith("Edit Original (")) << qPrintable(win.button_edit->text());

    win.button_edit->click();
    // newcomer_detection_enabled is off while a batch is being sent, so its return shows that the
    // batch has finished sending, though replies may still be due.
    ASSERT_EVENTUALLY(!boxes.isEmpty() && win.newcomer_detection_enabled, 20000);
    EXPECT_EQ(boxes.value(0).section('|', 0, 0), "Image Size Error");
    // a went out before b failed its check: the window stays locked until a's reply.
    ASSERT_EVENTUALLY(results().filter(QRegularExpression("^a \\d{4}-")).size() == 1, 20000);
    ASSERT_EVENTUALLY(!win.ai_processing, 5000);
    EXPECT_EQ(sent().size(), 1) << "c is never sent";
    EXPECT_EQ(boxes.size(), 1);
    // The marks are used up even when the batch breaks off early.
    EXPECT_EQ(marked(), 0);
}

} // namespace main_window_ai_requests_test

namespace main_window_ai_requests_test {

TEST_F(AiRequests, tooltips_explain_the_mode_and_the_visualizer_price_is_never_negative)
{
    MainWindow& win = window();
    win.update_gen_edit_warning_icon();
    EXPECT_TRUE(win.button_create->toolTip().startsWith("Creates a new image"));
    EXPECT_TRUE(win.button_edit->toolTip().contains("If the resolution indicator is orange"));
    win.button_selection->setChecked(true);
    EXPECT_TRUE(win.button_create->toolTip().startsWith("Only send the part within the selection to the AI. The rest"));
    EXPECT_TRUE(win.button_edit->toolTip().contains("placed within this selection"));

    // A base cost of 7 is shown as 7 and 0 as 0, while -3 is raised to 0. The one entry in
    // prices_visualizer feeds both the image and the prompt price.
    for (auto const& [base, shown] : {std::pair{7, 7}, {0, 0}, {-3, 0}}) {
        tl::api_proxy::usage_price price;
        price.base_cost = base;
        win.prices_visualizer = {{"prompt_visualizer", price}};
        win.update_visualizer_action_button_prices();
        EXPECT_EQ(win.visualizer_image_price, shown);
        EXPECT_EQ(win.visualizer_prompt_price, shown);
    }
}

} // namespace main_window_ai_requests_test

namespace main_window_ai_requests_test {

// A selection or drawing belongs to one picture and cannot go with a batch. Cancel keeps the marks
// and starts nothing; Ok clears them and goes on with the picture shown.
TEST_F(AiRequests, selection_or_drawing_with_marked_thumbnails_asks_to_go_on_with_one_image)
{
    MainWindow& win = window();
    prompts({tab("A", "a boat")});
    three_tiles_b_marked_c_marked();
    win.button_selection->setChecked(true);
    win.selection_rect.rect = QRectF(0.25, 0.25, 0.5, 0.5);

    answer = QMessageBox::Cancel;
    win.button_create->click();
    EXPECT_EQ(boxes.value(0).section('|', 0, 0), "Continue with single image edit?");
    EXPECT_FALSE(win.ai_processing);
    EXPECT_EQ(marked(), 2);

    answer = QMessageBox::Ok;
    win.button_create->click(); // a Crop of the shown image only
    EXPECT_EQ(marked(), 0);
    ASSERT_EVENTUALLY(!win.ai_processing && results().filter(QRegularExpression("^a \\d{4}-")).size() == 1,
                             20000);
    // Only a.png went out, and its size below confirms the crop: half of 1024 on each side is 512.
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(sent()[0].value("base_image").toString().toLatin1())).size(),
              QSize(512, 512));

    // The drawing tools ask the same before they switch on.
    mark_b_and_c();
    // The return value says whether the tool may switch on. The question depends on the marks:
    // with them gone, the third call returns true without asking.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(win.draw_bt_press_checks());
    EXPECT_EQ(marked(), 2);
    answer = QMessageBox::Ok;
    EXPECT_TRUE(win.draw_bt_press_checks());
    EXPECT_EQ(marked(), 0);
    EXPECT_TRUE(win.draw_bt_press_checks()) << "nothing to ask with one image";
}

TEST_F(AiRequests, the_selected_image_system_prompt_is_appended_to_create_and_edit)
{
    // Kept in the settings by an older version; taken into files when the window is built.
    QString const general = tl::storage_paths::path(tl::storage_paths::kSystemPromptsGeneral);
    // Emptied first, so that the one file found later can only come from the settings written
    // below.
    QDir(general).removeRecursively();
    {
        QSettings settings;
        // Must be written before window() is called for the first time, since building the window
        // is what moves these entries into files and removes them from the settings.
        settings.setValue(keys::image_system_prompts_items.name,
                          QVariantList{QVariantMap{{"id", "s1"}, {"name", "Film"}, {"text", " Shot on film. "}}});
        settings.setValue(keys::image_system_prompts_selected_id.name, "s1");
    }
    MainWindow& win = window();
    ASSERT_NE(win.image_system_prompt_manager, nullptr);
    EXPECT_EQ(win.image_system_prompt_manager->parent(), &win);
    EXPECT_EQ(win.data_folder_system_prompts, general);
    EXPECT_TRUE(general.startsWith(QDir::homePath())) << "the test's temporary data folder";
    EXPECT_EQ(QDir(general).entryList({"*.json"}, QDir::Files), QStringList{"Film.json"});
    EXPECT_FALSE(win.settings.contains(keys::image_system_prompts_items.name));
    // The blanks around the stored text are removed here; the three dots of expectation below
    // depend on it: prompt, an empty line, then this text.
    EXPECT_EQ(win.image_system_prompt(), "Shot on film.");

    prompts({tab("A", " a red fox ")});
    win.button_create->click();
    ASSERT_EVENTUALLY(sent().size() == 1 && !win.ai_processing, 20000);
    load("photo.png", solid_image(1024, 1024, qRgb(90, 80, 70)), "PNG");
    win.button_edit->click();
    ASSERT_EVENTUALLY(sent().size() == 2 && !win.ai_processing, 20000);

    // "None" chosen in a picker: nothing is appended.
    SystemPromptWidget* picker = win.image_system_prompt_manager->createWidget(&win);
    picker->setSelectedById(QString(), true);
    EXPECT_TRUE(win.image_system_prompt().isEmpty());
    win.button_create->click();
    ASSERT_EVENTUALLY(sent().size() == 3 && !win.ai_processing, 20000);

    QStringList prompts_sent;
    for (QJsonObject const& body : sent())
        prompts_sent << body.value("prompt").toString();
    // The typed prompt is trimmed as well. In the third request nothing is added, not even the
    // empty line that otherwise separates the two parts.
    EXPECT_EQ(prompts_sent, (QStringList{"a red fox\n\nShot on film.", "a red fox\n\nShot on film.", "a red fox"}));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    // This folder is not one of the fixture's temporary ones, so the test removes it itself.
    QDir(general).removeRecursively();
}

TEST_F(AiRequests, a_tab_made_under_another_model_sends_that_model)
{
    char const* const nano_banana = "795b657a5c5dc749d7e387dd54401467f5d325cd";
    // Added before the window exists, so the prices it fetches from the fake already contain this
    // model.
    fake.price_information.insert(nano_banana, fake.price_information.value(gpt_fast));
    MainWindow& win = window();
    prompts({tab("A", "a red fox")});
    win.prompt_box->addVariant(); // B, made while the header shows GPT Image 1.5 Fast
    win.prompt_box->setPromptText("a blue fox");
    win.prompt_box->setActiveVariant(0);
    // The new model is meant for the active tab only. B was created while the other model was set
    // and keeps that one, so one click sends to two different paths.
    win.set_ai_model(nano_banana, "Nano Banana"); // A only

    win.button_create->click();
    ASSERT_EVENTUALLY(results().size() == 2, 20000);
    ASSERT_EVENTUALLY(!win.ai_processing, 5000);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    QList<QJsonObject> const to_banana = fake.bodies(QStringLiteral("/proxy/") + nano_banana);
    ASSERT_EQ(to_banana.size(), 1);
    EXPECT_EQ(to_banana[0].value("prompt").toString(), "a red fox");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].value("prompt").toString(), "a blue fox");
}

// Three tiles whose replies the test lets through one at a time: the first
// result leaves the window locked, so Cancel still reaches the other two.
TEST_F(AiRequests, a_batch_stays_locked_until_its_last_reply_and_cancel_reaches_every_tile)
{
    MainWindow& win = window();
    ASSERT_NO_FATAL_FAILURE(batch_of_b_and_c_with_replies_held());

    win.button_edit->click();
    // Waiting for all three replies to be held makes sure that nothing is still being prepared
    // when the first one is released.
    ASSERT_EVENTUALLY(sent().size() == 3 && fake.http.held_waiting() == 3, 20000);
    EXPECT_TRUE(win.ai_processing);
    ASSERT_TRUE(fake.http.release_held(0));
    // Four files are the three sources and the result for a. Two jobs are left because the first
    // went with its reply.
    ASSERT_EVENTUALLY(results().size() == 4 && win.ai_jobs.size() == 2, 20000);
    EXPECT_TRUE(results().filter(QRegularExpression("^a \\d{4}-")).size() == 1) << qPrintable(results().join(", "));
    EXPECT_TRUE(win.ai_processing) << "b and c still run";
    EXPECT_EQ(win.button_edit->text(), "Cancel");

    answer = QMessageBox::Yes;
    win.button_edit->click();
    EXPECT_EQ(boxes.value(0), "Cancel Processing?|Do you really want to ignore the result of the AI processing?");
    EXPECT_FALSE(win.ai_processing);
    EXPECT_EQ(win.ai_jobs.size(), 2u) << "the requests run on";
    // Replies to the cancelled requests are dropped.
    ASSERT_TRUE(fake.http.release_held(1));
    ASSERT_TRUE(fake.http.release_held(2));
    ASSERT_EVENTUALLY(win.ai_jobs.empty(), 20000);
    // Still four: the replies to b and c arrived, as the empty job list shows, but wrote nothing.
    EXPECT_EQ(results().size(), 4);
    EXPECT_EQ(sent().size(), 3);
    EXPECT_TRUE(win.newcomer_detection_enabled);
    // The batch used the marks up: no other set is left marked for the next Edit.
    EXPECT_EQ(marked(), 0);
    // With the marks gone, the selection consists of the one tile being shown.
    EXPECT_EQ(win.get_selected_thumbnails().size(), 1u);
}

// A cancel while a tile's pictures are being made ready ends the batch: the
// preparation that finishes afterwards is dropped unsent, no later tile goes.
TEST_F(AiRequests, a_cancel_while_a_tile_is_prepared_sends_nothing_more)
{
    MainWindow& win = window();
    ASSERT_NO_FATAL_FAILURE(batch_of_b_and_c_with_replies_held());
    // Preparation now stops before its result is handed over, which keeps the first tile in that
    // state for as long as the test needs.
    win.request_preparation->set_held(true);

    win.button_edit->click();
    ASSERT_EVENTUALLY(win.request_preparation->held_count() == 1, 20000);
    // Off means that the batch is still in its sending phase.
    EXPECT_FALSE(win.newcomer_detection_enabled);
    answer = QMessageBox::Yes;
    win.button_edit->click();
    EXPECT_EQ(boxes.value(0), "Cancel Processing?|Do you really want to ignore the result of the AI processing?");
    EXPECT_FALSE(win.ai_processing);
    // The preparation finishes only after the cancel, which is the order this test is about.
    win.request_preparation->release_held();
    ASSERT_EVENTUALLY(!win.request_preparation->busy() && win.newcomer_detection_enabled, 20000);
    EXPECT_EQ(win.request_preparation->held_count(), 0) << "a later tile was prepared";
    EXPECT_TRUE(win.ai_jobs.empty()) << "the stale preparation was sent";
    EXPECT_FALSE(win.ai_processing);
    EXPECT_EQ(marked(), 0);
    // Only the three source pictures are there.
    EXPECT_TRUE(results().size() == 3) << qPrintable(results().join(", "));
}

// From the click on, the started button spins and cancels; each tile's
// pictures are made ready off the window's thread, whose event loop keeps
// running meanwhile, and the tiles go one after the other.
TEST_F(AiRequests, a_batch_spins_at_the_click_and_prepares_its_tiles_off_the_window_thread)
{
    MainWindow& win = window();
    ASSERT_NO_FATAL_FAILURE(batch_of_b_and_c_with_replies_held());
    // Set before the click, so that the first tile is caught as well.
    win.request_preparation->set_held(true);

    win.button_edit->click();
    EXPECT_TRUE(win.ai_processing);
    EXPECT_TRUE(win.button_edit->spinning);
    EXPECT_EQ(win.button_edit->text(), "Cancel");
    EXPECT_FALSE(win.button_create->isEnabled());
    QTimer frames;
    // A tick every 5 ms can only be delivered by the window's event loop, so the growing count
    // shows that this thread is not blocked.
    frames.setInterval(5);
    QSignalSpy ticks(&frames, &QTimer::timeout);
    frames.start();
    for (int tile = 0; tile < 3; ++tile) {
        ASSERT_EVENTUALLY(win.request_preparation->held_count() == 1, 20000) << tile;
        // When tile number n waits for its pictures, the n tiles before it have been sent: none at
        // the first, one at the second, two at the third.
        EXPECT_EQ(win.ai_jobs.size(), std::size_t(tile)) << "sent before its pictures were ready";
        EXPECT_TRUE(win.ai_processing && win.button_edit->spinning) << tile;
        // The window's thread runs on while the tile waits for its pictures.
        int const before = ticks.size();
        // Three more ticks during the wait, so a single tick that was already queued does not pass
        // for a running event loop.
        ASSERT_EVENTUALLY(ticks.size() >= before + 3, 5000) << tile;
        EXPECT_EQ(win.request_preparation->held_count(), 1) << "the next tile did not wait";
        win.request_preparation->release_held();
    }
    ASSERT_EVENTUALLY(sent().size() == 3 && fake.http.held_waiting() == 3, 20000);
    EXPECT_TRUE(win.ai_processing);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fake.http.release_held(i));
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 3 + 3, 20000);
    EXPECT_TRUE(win.newcomer_detection_enabled);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

// The last reply ends the lock while "Cancel Processing?" is open: the
// question closes with it, and its answer then cancels nothing.
TEST_F(AiRequests, the_cancel_question_closes_when_the_last_job_ends_while_it_is_open)
{
    MainWindow& win = window();
    prompts({tab("A", "a fox")});
    fake.hold_proxy_replies = true;
    win.button_create->click();
    ASSERT_EVENTUALLY(fake.http.held_waiting() == 1 && win.ai_jobs.size() == 1, 20000);

    bool closed = false;
    bool locked_when_closed = true;
    while_asked = [&](QMessageBox& box) {
        // Created inside the callback, while the box is open, because the box does not exist
        // before and may be gone afterwards.
        QSignalSpy finished(&box, &QDialog::finished);
        ASSERT_TRUE(fake.http.release_held(0));
        // Runs the event loop until the box finishes, so the released reply can arrive, end the
        // job and close the question in the meantime.
        closed = finished.wait(20000);
        locked_when_closed = win.ai_processing;
    };
    // Read before the click and compared afterwards: the fixture still answers Yes, and that must
    // not count as a cancel any more.
    quint64 const cancels = win.ai_cancel_count;
    answer = QMessageBox::Yes;
    win.button_create->click();
    EXPECT_TRUE(closed) << "the question stayed open after the last job had gone";
    EXPECT_FALSE(locked_when_closed);
    EXPECT_EQ(win.ai_cancel_count, cancels) << "Yes cancelled what had already ended";
    EXPECT_FALSE(win.ai_processing);
    EXPECT_EQ(results().size(), 1) << qPrintable(results().join(", "));
}

// A tab refused by its checks refuses the whole request: nothing of the
// earlier tabs runs on unlocked, and the retry after the fix sends each once.
TEST_F(AiRequests, a_tab_failing_its_checks_sends_no_tab)
{
    char const* const flux3 = "6930a5881d9fd56cf7768d05b41c8d1f571c923b"; // at least 256 pixels a side
    fake.price_information.insert(flux3, fake.price_information.value(gpt_fast));
    MainWindow& win = window();
    // 100 x 100 is enough for GPT Image 1.5 Fast, as the retry below shows, but under the 256
    // pixels the other model asks for.
    load("small.png", solid_image(100, 100, qRgb(90, 80, 70)), "PNG");
    tl::PromptVariant on_flux = tab("B", "a cat");
    on_flux.aiModelId = flux3;
    // The good tab comes first on purpose: if tabs were checked and sent one by one, it would be
    // on its way before B failed.
    prompts({tab("A", "a fox"), on_flux});

    win.button_edit->click();
    ASSERT_EVENTUALLY(!boxes.isEmpty(), 10000);
    EXPECT_EQ(boxes.first().section('|', 0, 0), "Image Size Error");
    EXPECT_TRUE(win.ai_jobs.empty());
    EXPECT_FALSE(win.ai_processing);

    boxes.clear();
    prompts({tab("A", "a fox"), tab("B", "a cat")});
    win.button_edit->click();
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 2, 20000);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
    // Exactly two, so nothing of the refused first attempt was sent late.
    EXPECT_EQ(sent().size(), 2);
    EXPECT_TRUE(fake.bodies(QStringLiteral("/proxy/") + flux3).isEmpty());
}

// The result goes to the folder its request was made from; when that folder
// was renamed meanwhile it is not made again, and the result is kept where
// the user is told.
TEST_F(AiRequests, a_result_follows_the_folder_of_its_request_and_survives_its_rename)
{
    MainWindow& win = window();
    win.dir_save = folder.path() + "/"; // as a folder switch stores it
    prompts({tab("A", "a fox")});
    QTemporaryDir other;
    fake.hold_proxy_replies = true;
    win.button_create->click();
    ASSERT_EVENTUALLY(fake.http.held_waiting() == 1, 20000);
    // The window moves to another folder while the request is out. The result must still go to the
    // folder that was set at the click.
    win.dir_save = other.path();
    ASSERT_TRUE(fake.http.release_held(0));
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    EXPECT_TRUE(QDir(other.path()).isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));

    QString const renamed = folder.path() + "-renamed";
    win.dir_save = folder.path();
    win.button_create->click();
    ASSERT_EVENTUALLY(fake.http.held_waiting() == 1, 20000);
    // Renamed while the reply is held, so at the time of saving the request's folder no longer
    // exists.
    ASSERT_TRUE(QDir().rename(folder.path(), renamed));
    ASSERT_TRUE(fake.http.release_held(1));
    ASSERT_EVENTUALLY(!boxes.isEmpty(), 20000);
    ASSERT_EVENTUALLY(win.ai_jobs.empty(), 5000);
    // Saving must not create the missing folder again; the file goes to the recovery folder and
    // the box names both places.
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
    QDir const recovered(vireo::recovery_folder());
    QStringList const kept = recovered.entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith("a fox 20")) << qPrintable(kept.first());
    EXPECT_EQ(boxes.first(), QString("AI Result Saved Elsewhere|The AI result could not be saved in the project "
                                     "folder:\n\n%1\n\nIt was saved to:\n\n%2")
                                 .arg(QDir::toNativeSeparators(folder.path()),
                                      QDir::toNativeSeparators(recovered.filePath(kept.first()))));
    // The old name is restored so that QTemporaryDir finds its folder and can remove it.
    ASSERT_TRUE(QDir().rename(renamed, folder.path()));
    // The check above expects exactly one file there, so what this test leaves would disturb a
    // later run.
    QDir(vireo::recovery_folder()).removeRecursively();
}

// Whichever way another picture arrives, a selection drawn on the one before
// is the whole new picture: Crop, Replace, Save and Copy act on what is shown.
TEST_F(AiRequests, a_selection_is_the_whole_picture_again_whenever_another_arrives)
{
    MainWindow& win = window();
    prompts({tab("A", "a fox")});
    QDir const dir(folder.path());
    for (char const* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(solid_image(120, 90, qRgb(60, 60, 60)).save(dir.filePath(name)));
    win.do_load_image(dir.filePath("a.png"));
    ASSERT_EVENTUALLY(win.thumbnails().size() == 3, 20000);
    int loads = 0;
    // Each way of bringing a picture ends in this signal, so a rising counter tells for all of
    // them that the new picture has arrived.
    QObject::connect(win.image_area, &tl::widget_image_area::signal_image_load, [&loads] { ++loads; });

    QString const picture = QDir(sources.path()).filePath("dropped.png");
    ASSERT_TRUE(solid_image(80, 60, qRgb(200, 0, 0)).save(picture));
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(picture)});
    QMimeData pasted;
    // Image data without a file address, as a paste delivers it, in contrast to the drop, which
    // carries the address of a file.
    pasted.setImageData(solid_image(70, 50, qRgb(0, 200, 0)));
    QByteArray const fetched = file_bytes(solid_image(64, 48, qRgb(0, 0, 200)), "PNG");

    struct Case
    {
        char const* way;
        std::function<void()> bring;
    };
    // The drop last: it opens another folder.
    Case const cases[] = {
        {"tile", [&] { win.thumbnail_clicked(dir.filePath("b.png"), Qt::NoModifier); }},
        {"stepping", [&] { win.step_image(1); }},
        {"paste", [&] { win.load_mime(&pasted, Qt::NoModifier); }},
        {"Get Image", [&] { win.visualizer_save_full_image(fetched, "entry-1"); }},
        // Without the selection's Crop, which this small picture would fail.
        {"a result", [&] {
             win.button_selection->setChecked(false);
             win.button_create->click();
         }},
        {"drop", [&] { win.load_mime(&dropped, Qt::NoModifier); }},
    };
    for (Case const& c : cases) {
        QRectF const part(0.25, 0.3, 0.4, 0.5);
        // Switched on again for each case, because the one for a result turns it off.
        win.button_selection->setChecked(true);
        // All three rectangles get the same part, so one that is not reset is found by its own
        // check below.
        win.selection_rect.rect_unclipped = win.selection_rect.rect = win.selection_rect.rect_extra = part;
        int const before = loads;
        c.bring();
        ASSERT_EVENTUALLY(loads > before && !win.ai_processing, 20000) << c.way;
        // In fractions, 0, 0, 1, 1 is the whole picture whatever its size, and the six pictures do
        // differ in size.
        EXPECT_EQ(win.selection_rect.rect, QRectF(0, 0, 1, 1)) << c.way;
        EXPECT_EQ(win.selection_rect.rect_unclipped, QRectF(0, 0, 1, 1)) << c.way;
        EXPECT_EQ(win.selection_rect.rect_extra, QRectF(0, 0, 1, 1)) << c.way;
    }
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

// A tile clicked or an arrow key pressed while a batch is being sent would
// put another picture in place of the tile being sent: both are refused, and
// every marked tile goes with its own pixels and name.
TEST_F(AiRequests, loading_another_picture_is_refused_while_a_batch_is_sent)
{
    MainWindow& win = window();
    prompts({tab("A", "at night")});
    QDir const dir(folder.path());
    // Each tile has its own clear colour, so one pixel of a request tells which file it was really
    // made from.
    QMap<QString, QRgb> const colours{{"a", qRgb(200, 40, 40)},
                                      {"b", qRgb(40, 200, 40)},
                                      {"c", qRgb(40, 40, 200)},
                                      {"x", qRgb(220, 220, 40)}};
    for (auto it = colours.begin(); it != colours.end(); ++it)
        ASSERT_TRUE(solid_image(1024, 1024, it.value()).save(dir.filePath(it.key() + ".png")));
    win.do_load_image(dir.filePath("a.png"));
    ASSERT_EVENTUALLY(win.thumbnails().size() == 4 && widget_thumbnail::widget_thumbnail_selected, 20000);
    mark_b_and_c();
    // x.png is neither shown nor marked. It is not part of the batch, and its yellow in a request
    // would give away that the click got through.
    widget_thumbnail* x = nullptr;
    for (widget_thumbnail* tile : win.thumbnails())
        if (QFileInfo(tile->path).fileName() == "x.png")
            x = tile;
    ASSERT_NE(x, nullptr);

    // The user, as soon as events run during the batch.
    bool tried = false;
    QTimer user;
    // An interval of 0 fires whenever the event loop gets round to it, so the attempt falls into
    // the sending phase as early as possible.
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Before and after the sending phase the timer does nothing. Once the flag is off, it
        // stops and tries a click on another tile and one step, each of which must open its own
        // refusal box.
        if (win.newcomer_detection_enabled)
            return;
        user.stop();
        tried = true;
        x->click();
        win.step_image(1);
    });
    user.start();
    win.button_edit->click();
    ASSERT_EVENTUALLY(tried, 20000);
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 4 + 3, 30000);
    EXPECT_EQ(boxes.filter("AI processing in progress|").size(), 2) << qPrintable(boxes.join("\n"));

    ASSERT_EQ(sent().size(), 3);
    QStringList const names{"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        QImage const pixels =
            QImage::fromData(QByteArray::fromBase64(sent()[i].value("base_image").toString().toLatin1()));
        ASSERT_FALSE(pixels.isNull()) << i;
        // Taken from the middle, and compared with a margin of 8 to allow for small shifts from
        // encoding.
        QRgb const got = pixels.pixel(pixels.width() / 2, pixels.height() / 2);
        QRgb const want = colours.value(names[i]);
        EXPECT_NEAR(qRed(got), qRed(want), 8) << qPrintable(names[i]);
        EXPECT_NEAR(qGreen(got), qGreen(want), 8) << qPrintable(names[i]);
        EXPECT_NEAR(qBlue(got), qBlue(want), 8) << qPrintable(names[i]);
        EXPECT_EQ(results().filter(QRegularExpression("^" + names[i] + " \\d{4}-")).size(), 1)
            << qPrintable(results().join(", "));
    }
}

// The lock ends when the last job that was not cancelled leaves the list,
// however it leaves; cancelled jobs leaving do not end a newer lock.
TEST_F(AiRequests, the_lock_ends_when_the_last_job_leaves_however_it_leaves)
{
    MainWindow& win = window();
    prompts({tab("A", "a fox")});
    fake.hold_proxy_replies = true;

    // A request whose handle goes without a reply.
    win.button_create->click();
    ASSERT_EVENTUALLY(fake.http.held_count() == 1 && win.ai_jobs.size() == 1, 20000);
    EXPECT_TRUE(win.ai_processing);
    // The handle is deleted while its reply is still held, so the job has to leave the list
    // without ever seeing an answer.
    win.ai_jobs.jobs().front()->handle->deleteLater();
    EXPECT_EVENTUALLY(win.ai_jobs.empty() && !win.ai_processing, 5000);

    // Cancelled, then started again before the cancelled job has gone.
    win.button_create->click();
    ASSERT_EVENTUALLY(fake.http.held_count() == 2 && win.ai_jobs.size() == 1, 20000);
    answer = QMessageBox::Yes;
    win.button_create->click();
    // From here the cancelled job and the next request share the list. Held reply 0 belongs to the
    // deleted handle, 1 to the cancelled request and 2 to the new one, which is why 1 is released
    // first.
    EXPECT_FALSE(win.ai_processing);
    EXPECT_EQ(win.ai_jobs.size(), 1u) << "the cancelled job goes with its reply, later";
    win.button_create->click();
    EXPECT_TRUE(win.ai_processing);
    ASSERT_EVENTUALLY(fake.http.held_count() == 3 && win.ai_jobs.size() == 2, 20000);
    ASSERT_TRUE(fake.http.release_held(1));
    // One job is left and it is not the cancelled one, so the lock that is checked next belongs to
    // the new request.
    ASSERT_EVENTUALLY(win.ai_jobs.size() == 1 && !win.ai_jobs.jobs().front()->cancelled, 20000);
    EXPECT_TRUE(win.ai_processing) << "the cancelled job leaving ended the new request's lock";
    ASSERT_TRUE(fake.http.release_held(2));
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
}

// Only what was sent goes into the history: an Edit refused before sending
// leaves no entry.
TEST_F(AiRequests, only_a_request_that_was_sent_enters_the_history)
{
    MainWindow& win = window();
    prompts({tab("A", "a lighthouse in fog")});
    int const before = win.history_collection->size();
    // Edit needs a main picture, so this click is refused. The history is compared after the box
    // and the end of the lock, when a late entry would have been made.
    win.button_edit->click(); // no picture loaded
    ASSERT_EVENTUALLY(!boxes.isEmpty() && !win.ai_processing, 20000);
    EXPECT_EQ(boxes.first(), "No image loaded|You have to load a main image to edit.");
    EXPECT_EQ(win.history_collection->size(), before);

    win.button_create->click();
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    // The same prompt is recorded as soon as it is really sent, so the missing entry before was
    // due to the refusal and not to the text.
    EXPECT_EQ(win.history_collection->size(), before + 1);
}

// A history entry that cannot be written (its folder on a full disk) is told,
// and no row stands for it in the history pop-up.
TEST_F(AiRequests, a_history_entry_that_cannot_be_written_is_told_and_gets_no_row)
{
    MainWindow& win = window();
    prompts({tab("A", "a lighthouse in fog")});
    int const before = win.history_collection->size();
    int const rows = win.prompt_box->combo()->containerLayout()->count();
    QString const history = win.data_folder_history;
    // Makes atomic writes below the history folder fail for as long as the object lives. The
    // destructor takes the hook out again even when an ASSERT leaves the test early, so later
    // tests can write.
    struct refused_history
    {
        explicit refused_history(QString const& folder)
        {
            // Returning false refuses the write. The slash after the folder keeps a neighbour
            // whose name merely begins the same from being refused too; results go to another
            // folder and are written as usual.
            tl::setAtomicWriteHookForTests([folder](QString const& path) { return !path.startsWith(folder + "/"); });
        }
        ~refused_history() { tl::setAtomicWriteHookForTests({}); }
    } const refused(history);
    win.button_create->click();
    // The result is saved and the lock ends although the history could not be written.
    ASSERT_EVENTUALLY(!win.ai_processing && results().size() == 1, 20000);
    EXPECT_EQ(win.history_collection->size(), before);
    EXPECT_EQ(win.prompt_box->combo()->containerLayout()->count(), rows);
    // The whole list is compared, so the user is told exactly once and no other box opens.
    EXPECT_EQ(boxes, QStringList{"Prompt History|The prompt could not be added to the history in:\n\n" + history +
                                 "\n\nThe disk may be full."});
}


} // namespace main_window_ai_requests_test
