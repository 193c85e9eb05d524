/*
 * Drives the settings dialog directly and through the buttons of a real main window. The fixture
 * starts each test from cleared settings and a fixed set of five models, two of them disabled.
 * Tests then change widgets, accept, and compare the stored keys with the window's own state.
 * Modal dialogs, the colour picker, message boxes and link opening are replaced by callbacks, so
 * nothing waits for a user; callbacks set through the dialog's static functions outlast a dialog
 * and have to be taken out again.
 */
#include "dialog_settings.h"
#include "main_window.h"
#include "settings_keys.h"
#include "wait_until.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/dialog_about.h"
#include "tl/widgets/text_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace keys = vireo::settings;

namespace settings_dialog_test {

tl::api_proxy::ai_model_info model(QString const& name, QString const& vendor)
{
    tl::api_proxy::ai_model_info m;
    m.name = name;
    m.vendor = vendor;
    return m;
}

struct SettingsDialogTest : ::testing::Test
{
    void SetUp() override
    {
        QSettings().clear();
        // Stored before the window is made, so the tour is already switched off when the
        // constructor runs.
        QSettings().setValue(keys::start_tour.name, false);
        window = std::make_unique<MainWindow>();
        window->ai_models.clear();
        window->ai_models.insert("g1", model("banana Pro", "google"));
        window->ai_models.insert("g2", model("Aurora", "google"));
        window->ai_models.insert("o1", model("GPT Image", "openai"));
        window->ai_models.insert("x1", model("Claude", "anthropic"));
        window->ai_models.insert("f1", model("FLUX.1 Kontext", "bfl"));
        // "x1" is disabled but its vendor gets no box in the dialog, which lets a test see what
        // accepting does to such a model.
        window->ai_models_disabled = {"o1", "x1"};
    }
    void TearDown() override
    {
        // The window goes before the settings are cleared, so anything it might store while
        // closing does not reach the next test.
        window.reset();
        // The observer may hold a reference to a list local to the finished test, so it must not
        // stay installed.
        dialog_settings::write_observer() = nullptr;
        QSettings().clear();
    }

    // The dialog has the window as its parent but is owned by the returned pointer, so it must be
    // destroyed before the window is. The known colour set here is what a test finds stored after
    // accepting.
    std::unique_ptr<dialog_settings> dialog(int history_items = 0)
    {
        SettingsDialogParameters p;
        p.photoshop = &window->photoshop_bridge();
        p.history_item_count = history_items;
        auto d = std::make_unique<dialog_settings>(p, window.get());
        d->set_color(QColor(1, 2, 3));
        return d;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(SettingsDialogTest, offers_models_by_vendor_sorted_without_regard_to_case)
{
    auto d = dialog();
    QStringList ids;
    QStringList checked;
    for (auto const& [id, box] : d->model_list) {
        ids << id;
        if (box->isChecked())
            checked << id;
    }
    // Vendors in their fixed order; "Aurora" before "banana Pro"; no box for other vendors.
    EXPECT_EQ(ids, QStringList({"g2", "g1", "o1", "f1"}));
    // A checked box means enabled: "o1" has a box but is in the window's disabled set, so it alone
    // starts unchecked.
    EXPECT_EQ(checked, QStringList({"g2", "g1", "f1"}));
    // No Photoshop here: its rows are left out and their key is not written.
    EXPECT_EQ(d->version_selector, nullptr);
    EXPECT_EQ(d->full_resolution, nullptr);
}

TEST_F(SettingsDialogTest, accepting_writes_every_key_in_order)
{
    // This is no order the dialog offers, so it falls back to "name", and accepting stores that in
    // place of the unknown value.
    QSettings().setValue(keys::thumbnail_sorting.name, "by-colour");
    auto d = dialog();
    EXPECT_EQ(d->thumbnail_order->currentData().toString(), "name");
    EXPECT_EQ(d->history_limit->text(), "200");
    EXPECT_EQ(d->file_deletion->currentData().toString(), "trash");
    QStringList written;
    dialog_settings::write_observer() = [&](QString const& key, QVariant const&) { written << key; };
    QSignalSpy changed(d.get(), &dialog_settings::settingsChanged);
    // Unchecks "g1" and checks the rest, "o1" included. The disabled set goes from {o1, x1} to
    // {g1}.
    for (auto const& [id, box] : d->model_list)
        box->setChecked(id != "g1");
    d->accept();

    EXPECT_EQ(written, QStringList({"ai_models_disabled", "lang", "on_file_delete", "view_background_color_custom",
                                    "prompt_history_limit", "thumbnail_sorting", "metadata_save_prompt",
                                    "metadata_save_ai_model"}));
    EXPECT_EQ(changed.count(), 1);
    QSettings s;
    // Models without a box are enabled again: the set is rebuilt from the boxes alone.
    EXPECT_EQ(s.value(keys::ai_models_disabled.name).toStringList(), QStringList({"g1"}));
    EXPECT_EQ(window->ai_models_disabled, QSet<QString>({"g1"}));
    EXPECT_EQ(s.value(keys::thumbnail_sorting.name).toString(), "name");
    EXPECT_EQ(s.value(keys::view_background_color_custom.name).value<QColor>(), QColor(1, 2, 3));
    EXPECT_FALSE(s.contains(keys::photoshop_transfer_full_res.name));

    // With all boxes checked the disabled list must be stored empty, not left at the earlier {g1}.
    auto all = dialog();
    for (auto const& [id, box] : all->model_list)
        box->setChecked(true);
    all->accept();
    EXPECT_TRUE(QSettings().value(keys::ai_models_disabled.name).toStringList().isEmpty());
}

TEST_F(SettingsDialogTest, history_limit_is_checked_before_anything_is_written)
{
    // Both bounds are allowed, 10 and 10000, and their neighbours 9 and 10001 are refused. The
    // question depends on the items held: 100 with 150 items would delete 50 and asks, while 160
    // with 150 or 100 with none deletes nothing and goes straight through.
    struct Case
    {
        char const* text;
        int history_items;
        bool refused; // the critical box
        bool asked;   // the deletion question
    } const cases[] = {
        {"9", 0, true, false},   {"10001", 0, true, false}, {"abc", 0, true, false},
        {"10", 0, false, false}, {"10000", 0, false, false}, {"100", 150, false, true},
        {"160", 150, false, false}, {"100", 0, false, false},
    };
    for (Case const& c : cases) {
        // An accepted case stores its own number, so the starting limit is put back for each one.
        QSettings().setValue(keys::prompt_history_limit.name, 200);
        auto d = dialog(c.history_items);
        QStringList boxes;
        // Answering No turns the deletion question into a refusal, so nothing may be written after
        // it. The answerer lives for one pass of the loop, as does the list it fills.
        tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
            boxes << box.windowTitle() + "|" + box.text();
            return QMessageBox::No;
        });
        QSignalSpy changed(d.get(), &dialog_settings::settingsChanged);
        d->history_limit->setText(c.text);
        d->accept();
        // Refused or declined, accept must leave the stored limit at 200, put that back into the
        // field and emit no change.
        bool const stays = c.refused || c.asked;
        EXPECT_EQ(changed.count(), stays ? 0 : 1) << c.text;
        EXPECT_EQ(QSettings().value(keys::prompt_history_limit.name).toInt(), stays ? 200 : QString(c.text).toInt())
            << c.text;
        if (stays) {
            EXPECT_EQ(d->history_limit->text(), "200") << c.text;
        }
        if (c.refused)
            EXPECT_EQ(boxes, QStringList("Invalid Prompt History Limit|Prompt History Limit must be a number between "
                                         "10 and 10000."))
                << c.text;
        else if (c.asked)
            EXPECT_EQ(boxes, QStringList("Delete Prompt History Items|Reducing the prompt history limit to 100 will "
                                         "delete 50 history items.\n\nDo you want to continue?"));
        else
            EXPECT_TRUE(boxes.isEmpty()) << c.text;
    }
}

TEST_F(SettingsDialogTest, settings_button_opens_the_dialog_and_applies_the_custom_colour)
{
    // Makes the custom colour the one on show, the case in which a new custom colour must also
    // change the view.
    window->view_background_color = window->view_background_color_custom;
    int shown = 0;
    dialog_settings::colour_picker() = [](QColor const&) { return QColor(200, 10, 10); };
    // Runs in place of the modal loop: it acts on the dialog and returns. The cast is to a
    // reference, so any other kind of dialog would throw instead of passing unnoticed.
    window->run_dialog = [&](QDialog& d) {
        ++shown;
        auto& settings_dialog = dynamic_cast<dialog_settings&>(d);
        settings_dialog.color_button->click();
        settings_dialog.accept();
    };
    window->button_settings->click();
    // The picker is shared by all settings dialogs and TearDown does not reset it, so the test
    // takes it out itself.
    dialog_settings::colour_picker() = nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->view_background_color_custom, QColor(200, 10, 10));
    // It was the shown background, so the view follows at once.
    EXPECT_EQ(window->view_background_color, QColor(200, 10, 10));
    EXPECT_EQ(window->button_send_to_editor->text(), "Send to Ps");
}

TEST_F(SettingsDialogTest, information_box_lists_shortcuts_and_restarts_the_tour)
{
    QString shortcuts;
    window->run_dialog = [&](QDialog& d) {
        if (auto* edit = d.findChild<tl::textedit*>())
            shortcuts = edit->toPlainText();
        for (auto* b : d.findChildren<button_round_vireo*>())
            if (b->text() == "Show guided tour again")
                b->click();
    };
    window->button_info->click();
    EXPECT_TRUE(shortcuts.contains("Ctrl+0:")) << shortcuts.toStdString();
    EXPECT_FALSE(shortcuts.contains("CtXrl"));
    EXPECT_FALSE(shortcuts.contains("Cmd"));
    // The fixture switched the tour off, so step 0 can only come from the button clicked above.
    EXPECT_EQ(window->tour.current_step, 0);

    QUrl opened;
    // Catches the link, so the test can look at it without a browser being opened.
    window->open_url = [&](QUrl const& url) { opened = url; };
    window->run_dialog = [&](QDialog& d) {
        for (auto* b : d.findChildren<button_round_vireo*>())
            if (b->text() == "Watch tutorials")
                b->click();
    };
    window->button_info->click();
    EXPECT_TRUE(opened.isValid());
    EXPECT_EQ(opened.scheme(), "https");
}

} // namespace settings_dialog_test
