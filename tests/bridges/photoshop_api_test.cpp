/*
 * Checks the bridge that drives Photoshop by script: the script text it builds, how it reads the
 * answers, its temporary files and the LUT export, along with the version selector and the waiting
 * overlay. No real Photoshop is needed, because a replaced script runner records the address and
 * script it receives and returns a fixed answer. The helper structs change state of the whole
 * process (runner, application name, temporary folder) and put it back in their destructors. Tests
 * therefore create them before the API object that is to see the change.
 */
#include "photoshop_api.h"
#include "photoshop_host.h"
#include "photoshop_version_selector.h"
#include "photoshop_waiting_overlay.h"

#include "tl/colour/lut_rgba_variable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace photoshop_api_test {

// Answers every script with a fixed text and keeps the last script sent.
struct scripted_photoshop
{
    explicit scripted_photoshop(QString answer)
    {
        // Setting a runner returns the one it replaces, which the destructor puts back. The lambda
        // holds this object's address, so the object has to stay where it is while its runner is
        // installed.
        previous = platform::set_photoshop_script_runner([this, answer](QString const& url, QString const& script) {
            last_url = url;
            last_script = script;
            ++calls;
            return answer;
        });
    }
    ~scripted_photoshop() { platform::set_photoshop_script_runner(previous); }

    platform::photoshop_script_runner previous;
    QString last_url;
    QString last_script;
    int calls = 0;
};

// A different application name for one test; the settings location follows it.
struct app_name
{
    // The old name is read in the initialiser list, before the body overwrites it.
    explicit app_name(QString const& name) : previous(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(name);
    }
    ~app_name() { QCoreApplication::setApplicationName(previous); }
    QString previous;
};

// A temporary folder of the test's own as the process's temporary folder:
// other test programs use the shared one at the same time.
struct private_tmpdir
{
    // Members are set up in the order they are declared, so the folder is created under the old
    // TMPDIR before the variable points to it. On the way out the variable is restored first, and
    // only then is the folder deleted.
    private_tmpdir() : previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    ~private_tmpdir() { qputenv("TMPDIR", previous); }
    // Sub-folders and hidden files are not listed.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QTemporaryDir dir;
    QByteArray previous;
};

TEST(PhotoshopApi, prepares_scripts_wrapped_or_plain)
{
    private_tmpdir const tmp;
    tl::photoshop_api api(QString(), true);
    // The wrapper makes the script the body of a function called at once. That is what allows
    // "return 1;", a syntax error at the top level, and it keeps the script's variables local.
    EXPECT_EQ(api.prepare_js("return 1;", true), "(function(){\nreturn 1;\n})()");
    EXPECT_EQ(api.prepare_js("x()", false), "x()");
    api.dump_js(true);
    // The debugger line goes inside the function, in front of the script, so wrapping and dumping
    // work together.
    EXPECT_EQ(api.prepare_js("x()", true), "(function(){\n$.level=2; debugger;\nx()\n})()");
    EXPECT_EQ(api.prepare_js("x()", false), "$.level=2; debugger;\nx()");
    // The dump never goes to a fixed name another user could plant.
    EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath("psapi-script.jsx")));
    // Only the two calls made after dump_js(true) leave a file. Two files also mean that the
    // second dump did not overwrite the first.
    EXPECT_EQ(tmp.files().size(), 2);
    EXPECT_TRUE(tmp.files().at(0).startsWith("psapi-script-"));
}

TEST(PhotoshopApi, escapes_text_for_a_javascript_string_literal)
{
    // Besides quotes and backslashes, whatever JavaScript takes as a line end has to be escaped,
    // as it would break the literal; U+2028 and U+2029 belong to these. Slashes, umlauts and
    // symbols pass unchanged. The C++ literals double each backslash once more: the second input
    // holds single ones, its output pairs.
    struct Case
    {
        QString in;
        QString out;
    } const cases[] = {
        {"/Users/a/b.png", "/Users/a/b.png"},
        {"C:\\Temp\\x.png", "C:\\\\Temp\\\\x.png"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\nb\rc", "a\\nb\\rc"},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029), "a\\u2028b\\u2029"},
        {"Grüße ☕", "Grüße ☕"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(tl::photoshop_api::escape_js_string(c.in), c.out) << c.in.toStdString();
}

TEST(PhotoshopApi, fills_placeholders_in_one_pass)
{
    // The first value itself contains %2 and %1. Filling one placeholder after the other would put
    // "true" into the path; a single pass leaves inserted text alone.
    EXPECT_EQ(tl::photoshop_api::fill_placeholders("open(\"%1\", %2)", {"/p/%2/%1.png", "true"}),
              "open(\"/p/%2/%1.png\", true)");
    // A placeholder can occur twice, while %3, which has no value, and a bare percent sign stay as
    // they are.
    EXPECT_EQ(tl::photoshop_api::fill_placeholders("%1%1 %3 100%", {"a", "b"}), "aa %3 100%");
}

TEST(PhotoshopApi, names_versions_by_their_bundle_path)
{
    EXPECT_EQ(tl::photoshop_api::version_display_name("/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app"),
              "Photoshop 2024");
    // A path without the usual "Adobe Photoshop" name comes back whole, so the caller still has
    // something to show.
    EXPECT_EQ(tl::photoshop_api::version_display_name("/Applications/Photoshop Beta.app"),
              "/Applications/Photoshop Beta.app");
}

TEST(PhotoshopApi, succeeds_only_when_the_script_evaluates_to_undefined)
{
    QTemporaryDir dir;
    QString const path = QDir(dir.path()).filePath("a \"quoted\" name.png");
    // Only the exact word "undefined" is success; an empty answer, "false" and a message are all
    // failures.
    for (QString const answer : {"undefined", "", "false", "No document"}) {
        // A new runner for each answer; its destructor restores the old one before the next pass.
        scripted_photoshop ps(answer);
        tl::photoshop_api api("file:///Applications/Adobe%20Photoshop%202024.app", true);
        bool const expected = answer == "undefined";
        EXPECT_EQ(api.load_document(path), expected) << answer.toStdString();
        // The address is handed on still percent-encoded.
        EXPECT_EQ(ps.last_url, "file:///Applications/Adobe%20Photoshop%202024.app");
        // The path reaches the script intact, as a string literal.
        EXPECT_TRUE(ps.last_script.contains("a \\\"quoted\\\" name.png")) << ps.last_script.toStdString();
        // Success returns the target path and failure an empty string, so the result alone tells
        // the caller which it was.
        EXPECT_EQ(api.save_active_layer(tl::photoshop_api::full, path), expected ? path : QString());
        EXPECT_TRUE(ps.last_script.contains("var reduce = false;"));
        api.save_active_layer(tl::photoshop_api::reduced, path);
        EXPECT_TRUE(ps.last_script.contains("var reduce = true;"));
    }
}

TEST(PhotoshopApi, without_photoshop_nothing_answers_and_nothing_is_left_behind)
{
    app_name const name("Vireo Test");
    private_tmpdir const tmp;
    tl::photoshop_api api(QString(), true);
    EXPECT_FALSE(api.load_document("/tmp/x.png"));
    // With no target given, a temporary one would be used; the empty listing below shows that a
    // failed save leaves none behind.
    EXPECT_TRUE(api.save_active_layer(tl::photoshop_api::full, QString()).isEmpty());
    EXPECT_EQ(tmp.files(), QStringList());
    EXPECT_FALSE(tl::photoshop_api::get_platform_start_hint(true).contains("System Settings"));
    // The argument decides whether the hint follows other text, and so starts with a blank line,
    // or stands alone.
    EXPECT_TRUE(tl::photoshop_api::get_platform_start_hint(true).startsWith("\n\n"));
    EXPECT_FALSE(tl::photoshop_api::get_platform_start_hint(false).startsWith("\n"));
    // No version can be chosen here, so the settings dialog shows no rows for it.
    QSettings settings;
    // Callers have to expect a null selector.
    EXPECT_EQ(tl::photoshop_api::create_version_selector(&settings, false, true,
                                                         tl::photoshop_api::default_ps_version_key, nullptr),
              nullptr);
}

TEST(PhotoshopApi, a_temporary_target_is_named_after_the_application)
{
    app_name const name("Vireo Test");
    private_tmpdir const tmp;
    scripted_photoshop ps("undefined");
    tl::photoshop_api api(QString(), true);
    QString const path = api.save_active_layer(tl::photoshop_api::full, QString());
    QFileInfo const info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The space in the application name becomes a hyphen in the file name.
    EXPECT_TRUE(info.fileName().startsWith("Vireo-Test-")) << path.toStdString();
    EXPECT_EQ(info.suffix(), "png");
    QFile::remove(path);
}

TEST(PhotoshopApi, lut_goes_to_photoshop_as_3dl_and_profile_escapes)
{
    tl::lut_rgba_variable lut(2);
    // Each node holds its own position, in the order blue, green, red, so the table changes no
    // colour and the expected output follows from the grid position.
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                lut.node(r, g, b) = tl::lut_node{{float(b), float(g), float(r), 1.f}};
    lut.title = "Warm";
    QByteArray const text = tl::photoshop_api::lut_as_3dl(lut);
    EXPECT_TRUE(text.startsWith("#Generated by TessaloomTitle: Warm\n3DMESH\nMesh 4 10\n0 64 128"));
    QList<QByteArray> const lines = text.split('\n');
    // Header lines, then 17^3 grid points, blue fastest.
    ASSERT_EQ(lines.size(), 5 + 17 * 17 * 17 + 1);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "0 0 0");
    // One step of blue out of 16: 1023 / 16 = 63.9, rounded to 64.
    EXPECT_EQ(lines[6], "0 0 64");
    EXPECT_EQ(lines[5 + 17 * 17 * 17 - 1], "1023 1023 1023");
    // The length is given because the data starts with a zero byte, and the literal is split so
    // that "A" is not read as part of the hex escape. Printable bytes are escaped too.
    EXPECT_EQ(tl::photoshop_api::bytes_as_js_escapes(QByteArray("\x00\xff" "A", 3)), "\\x00\\xff\\x41");

    scripted_photoshop ps("undefined");
    tl::photoshop_api api(QString(), true);
    EXPECT_TRUE(api.apply_lut(lut));
    EXPECT_TRUE(ps.last_script.contains("\\x23\\x47\\x65\\x6e")); // "#Gen" of the 3DL text
}

TEST(PhotoshopVersionSelector, lists_versions_and_stores_the_choice)
{
    QSettings settings;
    settings.remove("photoshop_version");
    QMap<QString, QString> versions{{"Photoshop 2023", "file:///A/Adobe%20Photoshop%202023.app/"},
                                    {"Photoshop 2024", "file:///A/Adobe%20Photoshop%202024.app/"}};
    auto const& entry = tl::photoshop_api::default_ps_version_key;
    {
        tl::photoshop_version_selector selector(&settings, true, true, entry, nullptr, versions["Photoshop 2024"],
                                                versions);
        QComboBox* combo = selector.combo_box();
        // The default item comes first, then the versions in the map's key order, so index 2 is
        // Photoshop 2024.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), "System Default (Photoshop 2024)");
        EXPECT_EQ(combo->itemText(1), "Photoshop 2023");
        EXPECT_EQ(combo->currentIndex(), 0);
        QSignalSpy changed(&selector, &tl::photoshop_version_selector::version_changed);
        // Qt emits activated only for a choice by the user, not when code sets the index, so the
        // test emits it itself.
        emit combo->activated(2);
        EXPECT_EQ(settings.value("photoshop_version").toString(), versions["Photoshop 2024"]);
        emit combo->activated(0);
        // The default item stores the invalid value, so the bridge uses the system's default.
        EXPECT_FALSE(settings.value("photoshop_version").isValid());
        ASSERT_EQ(changed.count(), 2);
        EXPECT_EQ(changed.at(1).at(0).toString(), QString());
    }
    // A stored version that is no longer in the list falls back to the default item.
    settings.setValue("photoshop_version", "file:///gone.app/");
    tl::photoshop_version_selector unknown(&settings, false, false, entry, nullptr, "file:///B/PS.app/", versions);
    EXPECT_EQ(unknown.combo_box()->currentIndex(), 0);
    EXPECT_EQ(unknown.combo_box()->itemText(0), "System Default (Unknown PS Version (file:///B/PS.app/))");
    settings.remove("photoshop_version");
}

TEST(PhotoshopWaitingOverlay, dots_run_while_shown_and_the_last_guard_hides_it)
{
    // The parent has to be shown, since a child of a hidden window never counts as visible.
    QWidget window;
    window.resize(300, 200);
    window.show();
    auto* overlay = new tl::photoshop_waiting_overlay(true, &window);
    overlay->hide();
    overlay->set_text_top("Waiting for Photoshop");
    EXPECT_FALSE(overlay->dots_running());
    {
        auto guard = tl::show_waiting_overlay(overlay, "Sending image to Adobe Photoshop");
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_TRUE(overlay->dots_running());
        EXPECT_EQ(overlay->text_bot(), "Sending image to Adobe Photoshop");
        // Ticks are called by hand, so the test need not wait for a timer.
        overlay->tick();
        overlay->tick();
        EXPECT_EQ(overlay->dots_text(), ".");
        // The copy shares the hold on the overlay: releasing the first guard changes nothing, and
        // the overlay hides when the copy goes out of scope.
        auto copy = guard;
        guard.reset();
        EXPECT_TRUE(overlay->isVisible());
    }
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->dots_running());
    // A guard outliving its overlay does nothing.
    auto late = tl::show_waiting_overlay(overlay, "x");
    // The overlay goes before its guard, which must then not touch it. Deleting it also takes it
    // out of the window's children, so it is not deleted twice.
    delete overlay;
    late.reset();
}

} // namespace photoshop_api_test
