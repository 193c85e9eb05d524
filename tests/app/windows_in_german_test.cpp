// The windows a user meets first, started with "lang" = "de" and the
// catalogues start-up installs: a few of their visible texts per window must
// be the German ones of the catalogue.
// The AI proxy client installs its catalogue once per process, with the first
// window: this file sorts after start_up_test.cpp, so in a run of the whole
// program start-up's suite still sees the catalogues in start-up's order.

#include "account_environment.h"
#include "account_settings.h"
#include "application_quit.h"
#include "dialog_prompt_ai.h"
#include "dialog_settings.h"
#include "fake_account_server.h"
#include "fake_ai_proxy.h"
#include "loomhub_api.h"
#include "main_window.h"
#include "main_window/signed_in_window.h"
#include "modal_driver.h"
#include "sign_in_dialog.h"
#include "wait_until.h"
#include "window_language.h"

#include "tl/app/languages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace windows_in_german_test {

// Every text a widget tree shows: titles, labels, buttons, fields' hints, list entries.
QStringList visible_texts(QWidget* root)
{
    QStringList texts{root->windowTitle()};
    // findChildren goes down the whole tree but leaves out the root itself, so the root is put in
    // front by hand. Only the root's window title is read; the titles of child windows are not.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // isVisibleTo asks whether a widget would show once the root does, so explicitly hidden
        // parts are skipped even when the root is not on screen yet. The root is exempt, since a
        // window not yet shown counts as hidden.
        if (!w->isVisibleTo(root) && w != root)
            continue;
        // Each widget gives its text through the first cast that fits. A line edit gives only its
        // hint, not what was typed, while a combo box gives every entry, not just the chosen one.
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
    }
    texts.removeAll(QString());
    return texts;
}

// The key a translator looks a text up by: the same source text can have different translations in
// different contexts. The pointers are not owned; the rows here hold string literals.
struct shown_text
{
    const char* context;
    const char* source;
};

class GermanWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clear comes first, or it would take the tour flag with it.
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        language = std::make_unique<vireo_test::window_language>(QStringLiteral("de"));
        // A fatal failure in SetUp keeps the test body from running, so a missing language or
        // catalogue is reported once, by its cause, and not as a row of wrong texts.
        ASSERT_EQ(tl::get_language_suffix("lang"), "de");
        // The two catalogues are loaded but not installed: they only supply the expected texts, so
        // the check does not depend on which translators the application uses.
        ASSERT_TRUE(catalogue.load(":/translations/de"));
        ASSERT_TRUE(account_catalogue.load(":/translations/loomhub_de"));
    }
    void TearDown() override
    {
        // gtest calls TearDown after a fatal failure too, so the next test does not inherit the
        // language or the settings.
        language.reset();
        QSettings().clear();
    }

    // Each text's German form, from the catalogue, is among what the window shows.
    void expect_german(char const* window, QWidget* root, std::initializer_list<shown_text> rows,
                       QTranslator const& from)
    {
        QStringList const shown = visible_texts(root);
        for (shown_text const& row : rows) {
            // translate gives an empty string for an unknown key, where tr() would fall back to
            // the English source. A missing entry therefore fails under its own message, and the
            // row is then skipped.
            QString const german = from.translate(row.context, row.source);
            EXPECT_FALSE(german.isEmpty()) << window << ": no German text in " << row.context << " for \""
                                           << row.source << "\"";
            if (german.isEmpty())
                continue;
            // The match is on a whole list entry, so a text that is only part of a longer label
            // does not count.
            EXPECT_TRUE(shown.contains(german))
                << window << ": \"" << german.toStdString() << "\" (" << row.source << ") not among:\n  "
                << shown.join("\n  ").toStdString();
        }
    }

    std::unique_ptr<vireo_test::window_language> language;
    QTranslator catalogue;
    QTranslator account_catalogue;
};

TEST_F(GermanWindows, main_window)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expect_german("main window", &window,
                  {{"MainWindow", "Selection"},
                   {"MainWindow", "Close Quick Start"},
                   {"MainWindow", "My Prompt Library"},
                   {"MainWindow", "Visual Inspiration"},
                   {"MainWindow", "Photo"}},
                  catalogue);
    // The token count comes from a helper outside the window class, under the window's context.
    QString const tokens = catalogue.translate("MainWindow", "Tokens: %1/%2").arg("?", "?");
    // The catalogue holds the pattern with its places open, which no label shows; both are filled
    // with "?" before the comparison.
    EXPECT_TRUE(visible_texts(&window).contains(tokens)) << tokens.toStdString();
}

TEST_F(GermanWindows, sign_in_dialog_at_start_without_a_stored_sign_in)
{
    vireo_test::fake_account_server server;
    loomhub::account_settings().remove_sign_in();
    loomhub::set_up_account_layer({server.root(), 2000, QString()}, QStringLiteral(":/images/Logo_loomhub.png"));
    // The pointer turns null if the client is destroyed earlier, which makes the delete at the end
    // harmless.
    QPointer<loomhub_api> client = loomhub_api::instance();
    // Closing the sign-in quits the program; here it is only counted.
    int quits = 0;
    std::function<void()> const previous_quit = loomhub::set_quit_function([&] { ++quits; });
    {
        // The inner scope destroys the window before the quits are counted, so a second quit
        // during its destruction would show up as well.
        MainWindow window;
        window.show();
        window.verify_sign_in_at_start();
        auto* sign_in = window.findChild<loomhub::sign_in_dialog*>();
        ASSERT_TRUE(sign_in);
        ASSERT_EVENTUALLY(sign_in->isVisible(), 5000);
        expect_german("sign-in dialog", sign_in,
                      {{"loomhub::login_page", "Login"},
                       {"loomhub::login_page", "Email:"},
                       {"loomhub::login_page", "Password:"}},
                      account_catalogue);
        sign_in->reject();
    }
    EXPECT_EQ(quits, 1);
    loomhub::set_quit_function(previous_quit);
    delete client.data();
}

TEST_F(GermanWindows, settings_dialog)
{
    MainWindow window;
    vireo_test::modal_driver driver;
    // The step is handed over before the dialog is opened, because it has to act while the call
    // below is still running; reject() then ends the dialog.
    driver.then([&](QDialog& dialog) {
        expect_german("settings dialog", &dialog,
                      {{"dialog_settings", "Settings"},
                       {"dialog_settings", "Language:"},
                       {"dialog_settings", "Save Prompt in Metadata"},
                       {"dialog_settings", "Move to trash"},
                       {"dialog_settings", "Creation time (youngest left)"}},
                      catalogue);
        dialog.reject();
    });
    window.show_settings_dialog();
}

TEST_F(GermanWindows, prompt_assistant)
{
    // Declared before the window, so the proxy is still there while the window is destroyed.
    vireo_test::fake_ai_proxy fake;
    std::unique_ptr<MainWindow> window;
    ASSERT_TRUE(vireo_test::open_signed_in_window(window, fake));

    vireo_test::modal_driver driver;
    driver.then([&](QDialog& dialog) {
        expect_german("prompt assistant", &dialog,
                      {{"DialogPromptAI", "AI Prompt Assistant"},
                       {"DialogPromptAI", "Text Model:"},
                       {"DialogPromptAI", "Apply & Close"}},
                      catalogue);
        dialog.reject();
    });
    window->show_prompt_assistant();
}

} // namespace windows_in_german_test
