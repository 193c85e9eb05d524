/*
 * Checks the choice of interface language, the restart question, shortcut texts, translation
 * catalogues, style hints and the opening of help pages. The language tests share the stored
 * setting "lang", which is removed before and after each one so that none sees another's choice.
 * HelpPage builds on that fixture: it writes pages into a temporary folder and catches the file
 * URLs that open_help passes to the desktop. Translators, message hooks and URL handlers are
 * global to the process, so whatever a test installs is taken out again before it ends.
 */
#include "tl/app/help_page.h"
#include "tl/app/languages.h"
#include "tl/app/message_box.h"
#include "tl/app/proxy_style.h"
#include "tl/app/qt_message_handler.h"
#include "tl/app/settings_format.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

namespace languages_test {

// Keeps the tests' settings out of the user's own.
class Languages : public ::testing::Test
{
protected:
    // Static, so the folder lasts for the whole run. HelpPage inherits this function and runs it
    // again for its own suite, with the same folder. The path has to be set before a QSettings
    // object is created, as existing objects keep their old one.
    static void SetUpTestSuite()
    {
        static QTemporaryDir settings_dir;
        QSettings::setPath(tl::settings_format(), QSettings::UserScope, settings_dir.path());
    }
    void SetUp() override { QSettings().remove("lang"); }
    void TearDown() override { QSettings().remove("lang"); }
    static void set_lang(QString const& code) { QSettings().setValue("lang", code); }
};

// A stored code wins and is returned as it stands, even the unknown "xx". Without one, the system
// language counts only if it is supported, which means German or English: French and Korean give
// "en" although both have a code of their own.
TEST_F(Languages, suffix_from_setting_or_supported_system_language)
{
    struct suffix_case
    {
        const char* stored;
        QLocale::Language system;
        const char* expected;
    };
    const suffix_case cases[] = {
        {"", QLocale::English, "en"}, {"", QLocale::German, "de"},  {"", QLocale::Korean, "en"},
        {"", QLocale::French, "en"},  {"", QLocale::Spanish, "en"}, {"de", QLocale::English, "de"},
        {"xx", QLocale::German, "xx"},
    };
    for (auto const& c : cases) {
        // Each case starts without the key, or the code stored by the case before would decide.
        QSettings().remove("lang");
        if (*c.stored)
            set_lang(c.stored);
        EXPECT_EQ(tl::get_language_suffix("lang", QLocale(c.system)), c.expected) << c.stored << " " << c.system;
    }
}

TEST_F(Languages, code_of_locale)
{
    EXPECT_EQ(tl::get_lang_value_for_locale(QLocale(QLocale::French)), "fr");
    // The code for Korean is "kr", not the ISO code "ko", so these values cannot be replaced by
    // QLocale's names.
    EXPECT_EQ(tl::get_lang_value_for_locale(QLocale(QLocale::Korean)), "kr");
    // The country plays no part: Austrian German is plain "de". A language without a code, such as
    // Spanish, gives an empty string.
    EXPECT_EQ(tl::get_lang_value_for_locale(QLocale(QLocale::German, QLocale::Austria)), "de");
    EXPECT_EQ(tl::get_lang_value_for_locale(QLocale(QLocale::Spanish)), "");
    // Asserted before indexing, since the two lines below would read past the end of a shorter
    // list.
    ASSERT_EQ(tl::supported_languages().size(), 2);
    EXPECT_EQ(tl::supported_languages()[0].language(), QLocale::German);
    EXPECT_EQ(tl::supported_languages()[1].language(), QLocale::English);
}

TEST_F(Languages, restart_question)
{
    // The stored "de" is what the argument is compared with: "de" asks nothing and returns false,
    // while "en" brings up the question.
    set_lang("de");
    int asked = 0;
    QMessageBox::StandardButton answer = QMessageBox::No;
    tl::scoped_message_box_answerer answerer([&](QMessageBox& box) {
        ++asked;
        // No must be the default, so that pressing Return does not quit the program. The cast
        // brings both pointers to the same type for the comparison.
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
        return answer;
    });
    EXPECT_FALSE(tl::ask_for_application_restart_if_language_changed(nullptr, "de"));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(tl::ask_for_application_restart_if_language_changed(nullptr, "en"));
    EXPECT_EQ(asked, 1);

    // "Quit now" asks the running application to quit: exec returns with 0.
    answer = QMessageBox::Yes;
    bool result = false;
    // Quitting only has an effect while the event loop runs, so the question is queued here and
    // asked from inside exec below.
    QTimer::singleShot(0, [&] { result = tl::ask_for_application_restart_if_language_changed(nullptr, "en"); });
    QTimer fallback;
    fallback.setSingleShot(true);
    // Ends the loop with 1 if the quit request never comes, so the test fails after 30 seconds
    // instead of hanging.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, 2);
}

// An X inside the word marks the real Control key, which must not become Cmd: "CtXrl+Click" gives
// "Ctrl+Click" everywhere, and "StXrg+Klick" gives "Ctrl+Klick" on a Mac and "Strg+Klick"
// elsewhere. An unmarked "Ctrl" or "Strg" turns into "Cmd" on a Mac, and lower-case "ctrl" is left
// alone.
TEST(ShortcutText, mac_rewrite_and_platform_form)
{
    struct text_case
    {
        const char* text;
        const char* mac;
        const char* here;
    };
    const text_case cases[] = {
        {"Ctrl+S", "Cmd+S", "Ctrl+S"},
        {"Strg+S", "Cmd+S", "Strg+S"},
        {"CtXrl+Click", "Ctrl+Click", "Ctrl+Click"},
        {"StXrg+Klick", "Ctrl+Klick", "Strg+Klick"},
        {"Ctrl+Shift+L, ctrl", "Cmd+Shift+L, ctrl", "Ctrl+Shift+L, ctrl"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(tl::replace_ctrl_on_mac(c.text), c.mac);
#ifndef Q_OS_MACOS
        EXPECT_EQ(tl::shortcut_text_for_platform(c.text), c.here);
#endif
    }
}

TEST_F(Languages, german_catalogues_load_and_translate)
{
    QObject owner;
    // Qt's own catalogue comes from its translations folder; the other three are read from the
    // program's resources.
    QTranslator* qt = tl::install_translator(&owner, "qt_de", QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QTranslator* program = tl::install_translator(&owner, ":/translations/de");
    QTranslator* toolkit = tl::install_translator(&owner, ":/translations/toolkit_de");
    QTranslator* account = tl::install_translator(&owner, ":/translations/loomhub_de");
    EXPECT_FALSE(qt->isEmpty());
    EXPECT_FALSE(program->isEmpty());
    EXPECT_FALSE(toolkit->isEmpty());
    EXPECT_TRUE(QFile::exists(":/translations/loomhub_de"));
    EXPECT_EQ(QCoreApplication::translate("QObject", "Fatal error"), "Schwerwiegender Fehler");
    EXPECT_EQ(QCoreApplication::translate("tl::application_log", "Save to disk"), "Speichern");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    // Taken out again so that later tests, which compare English texts, see no German.
    for (QTranslator* t : {qt, program, toolkit, account})
        QCoreApplication::removeTranslator(t);
}

// A catalogue that cannot be loaded still yields a translator, only an empty one, so callers get
// no null pointer. Lookups then fall through to the source text.
TEST_F(Languages, english_catalogues_are_missing_and_translate_nothing)
{
    QObject owner;
    QTranslator* program = tl::install_translator(&owner, ":/translations/en");
    QTranslator* toolkit = tl::install_translator(&owner, ":/translations/toolkit_en");
    EXPECT_TRUE(program->isEmpty());
    EXPECT_TRUE(toolkit->isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QObject", "Fatal error"), "Fatal error");
    QCoreApplication::removeTranslator(program);
    QCoreApplication::removeTranslator(toolkit);
}

TEST(ProxyStyle, hints_and_tooltip_delays)
{
    tl::proxy_style style;
    style.set_tooltip_delay(2000);
    style.set_tooltip_cooldown(1234);
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 1234);
    // A hint that the style does not change has to come from the base style.
    EXPECT_EQ(style.styleHint(QStyle::SH_DialogButtonLayout), style.baseStyle()->styleHint(QStyle::SH_DialogButtonLayout));
}

// Catches what open_help hands to the desktop instead of starting a browser.
class url_catcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this by the name "open" given to setUrlHandler, so it must stay a
    // slot that takes a QUrl.
    void open(QUrl const& url) { urls << url; }
};

class HelpPage : public Languages
{
protected:
    void SetUp() override
    {
        Languages::SetUp();
        QDesktopServices::setUrlHandler("file", &catcher, "open");
    }
    // The handler must go first: catcher is a member and dies with the test, while the
    // registration would remain.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        Languages::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void write_page(QString const& code, QByteArray const& content)
    {
        QFile f(pages.filePath("help_" + code + ".html"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // open_help puts the language code in place of %1.
    QString page_template() const { return pages.filePath("help_%1.html"); }
    static QByteArray read(QString const& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir pages;
    url_catcher catcher;
};

// Each call writes a new file with its own name into the temporary folder, so the two paths differ
// and neither is the plain "vireotests_help_de.html". The copy has its shortcut texts rewritten,
// "StXrg" to "Strg", while the two UTF-8 bytes of the umlaut must survive unchanged. Other users
// of the machine get no access to it.
TEST_F(HelpPage, opens_a_fresh_copy_of_the_language_page)
{
    set_lang("de");
    write_page("de", "Hilfe: Strg+S, StXrg+Klick \xc3\xa4");
    write_page("en", "Help");
    QString first = tl::open_help(page_template());
    QString second = tl::open_help(page_template());
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_NE(QFileInfo(first).fileName(), "vireotests_help_de.html");
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("vireotests_help_de_"));
    EXPECT_TRUE(first.endsWith(".html"));
    EXPECT_EQ(read(first), QByteArray("Hilfe: Strg+S, Strg+Klick \xc3\xa4"));
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(HelpPage, falls_back_to_english_then_only_warns)
{
    set_lang("de");
    write_page("en", "Help");
    QString copy = tl::open_help(page_template());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(read(copy), "Help");

    // With neither page left, nothing is opened: the result is empty, the catcher still holds one
    // URL, and a single warning names "en", the language tried last.
    QFile::remove(pages.filePath("help_en.html"));
    QStringList logged;
    tl::install_qt_message_handler(true, false);
    tl::log_message_hook() = [&](QString const& text) { logged << text; };
    EXPECT_TRUE(tl::open_help(page_template()).isEmpty());
    // Unhooked before the ASSERT below can leave the test, because the hook refers to the local
    // list.
    tl::log_message_hook() = nullptr;
    tl::install_qt_message_handler(false, false);
    EXPECT_EQ(catcher.urls.size(), 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().startsWith("Warning: Could not open help file for language \"en\" with template"))
        << logged.front().toStdString();
}

} // namespace languages_test

#include "languages_test.moc"
