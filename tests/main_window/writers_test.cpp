/*
 * Runs the writers of user data under a file size limit of a few bytes and checks that each
 * reports failure and leaves its folder unchanged. Each case prepares its files without the limit,
 * then a snapshot is taken, the write runs inside with_file_size_limit, and a second snapshot must
 * equal the first. Payloads are made longer than the limit, by long text or by noise, because a
 * write that fits would simply succeed. A separate test checks that opening a project folder
 * clears abandoned temporary files but not one still in use.
 */
#include "project_window_fixture.h"

#include "ai_result.h"
#include "atomic_file.h"
#include "system_prompt_file_store.h"

#include "tl/app/message_box.h"
#include "tl/files/new_file.h"
#include "widget_reference.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <csignal>

#include <sys/resource.h>

namespace writers_test {

using WritersOnAFullDisk = ProjectWindowTest;

// Every entry of a folder with its bytes, hidden ones included.
QMap<QString, QByteArray> snapshot(QString const& folder)
{
    QMap<QString, QByteArray> entries;
    QDir const dir(folder);
    for (QString const& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        // A subfolder cannot be opened as a file, so it is recorded by name with the placeholder,
        // and changes inside it go unnoticed.
        entries.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return entries;
}

void put(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Noise, so no encoder packs it into a few bytes.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The global generator differs from run to run, so nothing may depend on exact pixels. The
    // mask sets the top byte to 0xff, which Format_RGB32 expects.
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random->generate() | 0xff000000u);
    return image;
}

QByteArray png_of(QImage const& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a full disk does to a writer: no file may grow past limit bytes, and a
// write past it fails (EFBIG) instead of killing the program.
template <typename Write>
bool with_file_size_limit(rlim_t limit, Write const& write)
{
    rlimit old{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // writer can handle.
    auto const previous = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again, so
    // lowering that one would make the restore fail.
    rlimit const small{limit, old.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the callback should do the write and little else.
    bool const ok = write();
    // The limit goes back before the signal handler does; the other way round, an oversized write
    // in between could kill the program.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
    return ok;
}

// Each writer of the user's data on a disk that takes no more than a few
// bytes: it reports the failure, and the folder it writes to holds what it
// held, old bytes and all, with no temporary file left.
TEST_F(WritersOnAFullDisk, every_writer_reports_the_failure_and_keeps_the_old_file)
{
    // Far below each payload: the long text has 2000 characters, and 40 x 30 pixels of noise carry
    // 3600 bytes of colour before encoding.
    rlim_t const limit = 64;
    QStringList boxes;
    // Answers boxes without a user and records their titles, which serve both as the failure
    // signal of some cases and for the total at the end.
    tl::scoped_message_box_answerer answerer([&boxes](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    QString const long_text(2000, QLatin1Char('w'));
    QByteArray const picture_bytes = png_of(noise(40, 30));
    QString const others = QDir(folder()).filePath("others");
    QDir().mkpath(others);

    // Set up outside the limit, then the write under it.
    struct Case
    {
        char const* writer;
        QString folder;
        std::function<void()> prepare;
        std::function<bool()> write;
    };
    tl::SystemPromptFileStore store;
    QString const system_prompts = QDir(folder()).filePath("system");
    QString const quick_start = window->data_folder_quick_start;
    QString const source_card = QDir(others).filePath("card.json");
    QString const chosen_image = QDir(others).filePath("chosen.png");
    // The two hooks replace the file dialogs, so import and save run unattended on known paths.
    window->choose_open_file = [&](QWidget*, QString const&, QString const&, QString const&) { return source_card; };
    window->choose_save_file = [&](QWidget*, QString const&, QString const&, QString const&) {
        return chosen_image;
    };
    vireo::result_image const result{tl::image_unified<tl::image_crossbreed>(noise(40, 30))};

    // The callbacks capture by reference, so the locals above must outlive the loop that calls
    // them.
    std::vector<Case> const cases = {
        {"prompt file", others, [&] { put(QDir(others).filePath("prompt.json"), "{\"old\":1}"); },
         [&] { return tl::writeFileAtomically(QDir(others).filePath("prompt.json"), long_text.toUtf8()); }},
        {"system prompt edit", system_prompts,
         [&] {
             ASSERT_TRUE(store.setStoragePath(system_prompts));
             ASSERT_TRUE(store.load());
             // This short entry is saved without the limit and is the old content that must
             // survive the failing edit.
             ASSERT_TRUE(store.upsert({"id-1", "Style", "old"}));
         },
         [&] { return store.upsert({"id-1", "Style", long_text}); }},
        {"Quick Start import", QDir(quick_start).filePath("Cards"),
         [&] {
             // The category matches the folder this case watches, and the long text makes the
             // imported card too big for the limit.
             QJsonObject card{{"formatVersion", "2.8"}, {"name", "card"}, {"text", long_text}, {"category", "Cards"}};
             put(source_card, QJsonDocument(card).toJson());
             // Gives the target folder an existing card, so the snapshot has old bytes to compare.
             put(QDir(quick_start).filePath("Cards/old.json"), "old card");
         },
         [&] {
             // The import gives no result here, so an unchanged number of boxes is taken as
             // success.
             int const shown = boxes.size();
             window->importQuickStartPromptFromGui();
             return boxes.size() == shown;
         }},
        {"Save Image to a chosen file", others,
         [&] {
             put(chosen_image, "old picture");
             window->do_load_image(picture("shown.png"));
             window->project_folder_previous.clear();
         },
         [&] {
             int const shown = boxes.size();
             window->save_image();
             return boxes.size() == shown;
         }},
        {"AI result as sent", others, [] {},
         [&] {
             QString error;
             // No tag step is passed, so the bytes go out as they are.
             return !vireo::write_new_file(others, "result", "png", picture_bytes, {}, &error).isEmpty();
         }},
        {"AI result decoded", others, [] {},
         [&] {
             QString error;
             return !vireo::save_new_image(result, others, "decoded", "jpg", 85, &error).isEmpty();
         }},
        {"pasted screenshot", others, [] {},
         [&] { return !window->write_screenshot(noise(40, 30), others).isEmpty(); }},
        {"reference slot", others,
         [&] {
             window->dir_save = others;
             tl::image_unified<tl::image_crossbreed> image(noise(40, 30));
             window->reference_bar->setWidgetCount(1);
             window->reference_bar->widgetAt(0)->loadImageInternal(image, true);
         },
         [&] { return !window->reference_bar->widgetAt(0)->save_to_project_folder().isEmpty(); }},
        {"Visual Inspiration save", others, [&] { window->dir_save = others; },
         [&] { return window->save_raw_image_bytes_to_workspace(picture_bytes, "inspiration", nullptr, nullptr); }},
        {"replacing project write", others, [&] { put(QDir(others).filePath("replaced.png"), "old"); },
         [&] {
             // The flag allows replacing an existing file, here one holding "old", which must
             // still be there after the failure.
             return tl::write_through_temporary(QDir(others).filePath("replaced.png"), true,
                                                [&](tl::new_file& temp) { return temp.write(picture_bytes); });
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.writer);
        c.prepare();
        // Taken after prepare, so it includes this case's old files and whatever earlier cases put
        // in the shared folder.
        QMap<QString, QByteArray> const before = snapshot(c.folder);
        EXPECT_FALSE(with_file_size_limit(limit, c.write));
        // Names and bytes must both match. As hidden entries are listed too, a temporary file left
        // behind shows up as an extra one.
        EXPECT_EQ(snapshot(c.folder), before);
    }
    // The writers with a window say so.
    EXPECT_EQ(boxes.size(), 4) << boxes.join(", ").toStdString();
}

// A project folder opened is tidied of what a crash left while a picture was
// written there; a write still going on keeps its file.
TEST_F(WritersOnAFullDisk, opening_a_folder_removes_temporary_files_a_crash_left)
{
    QString const other = QDir(folder()).filePath("other");
    // This name has the hidden, dotted form of an abandoned temporary file and must go. The next
    // one shares the ending but lacks the leading dot, so it must stay.
    put(QDir(other).filePath(".0123456789ab.png.part"), "left by a crash");
    put(QDir(other).filePath("kept.png.part"), "not a name of ours");
    // Stays alive to the end of the test, so its file is still in use when the folder is opened.
    tl::new_file held(other, "jpeg");
    ASSERT_TRUE(held.write("being written"));
    window->set_project_folder(other, QString());
    // Sorted by name, the held file comes first, since its leading dot sorts before the "k" of
    // kept.
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(held.path()).fileName(), "kept.png.part"}));
}

} // namespace writers_test
