/*
 * Picks the language code for the user interface, offers to quit after a language change, adapts
 * shortcut names in texts and installs translators. A stored setting wins over the system locale,
 * and English is the last resort.
 */
#include "tl/app/languages.h"

#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QMap>
#include <QSettings>
#include <QTranslator>

namespace tl {

namespace {

QMap<QLocale::Language, QString> const& language_codes()
{
    // Wider than supported_languages(): a language can have a code here without being chosen from
    // the system locale.
    static const QMap<QLocale::Language, QString> codes{
        {QLocale::English, QStringLiteral("en")},
        {QLocale::French, QStringLiteral("fr")},
        {QLocale::German, QStringLiteral("de")},
        {QLocale::Korean, QStringLiteral("kr")},
    };
    return codes;
}

} // namespace

QList<QLocale> const& supported_languages()
{
    static const QList<QLocale> languages{QLocale(QLocale::German, QLocale::AnyCountry),
                                          QLocale(QLocale::English, QLocale::AnyCountry)};
    return languages;
}

QString get_lang_value_for_locale(QLocale const& locale)
{
    return language_codes().value(locale.language());
}

QString get_language_suffix(QString const& key)
{
    return get_language_suffix(key, QLocale::system());
}

QString get_language_suffix(QString const& key, QLocale const& system)
{
    // The stored value is returned without a check against the table, so callers may receive a
    // code that is not listed there.
    QString stored = QSettings().value(key).toString();
    if (!stored.isEmpty())
        return stored;

    QLocale::Language language = system.language();
    auto const& codes = language_codes();
    // The system language needs both a code and a place among the supported languages. German
    // gives "de"; French has the code "fr" but is not supported, so it ends up as "en".
    if (codes.contains(language)) {
        for (QLocale const& supported : supported_languages())
            if (supported.language() == language)
                return codes.value(language);
    }
    return codes.value(QLocale::English);
}

bool ask_for_application_restart_if_language_changed(QWidget* parent, QString const& code)
{
    // This compares against the setting as stored now, so call it before storing the new code;
    // afterwards the two would match and no question would appear.
    if (get_language_suffix(QString::fromLatin1(language_setting_key)) == code)
        return false;
    auto answer = message_box::question(
        parent, QCoreApplication::translate("QObject", "Application language changed"),
        QCoreApplication::translate("QObject", "The application language has been changed.\nThe application needs "
                                               "to be restarted to use the new language."),
        QCoreApplication::translate("QObject", "Quit now"), QCoreApplication::translate("QObject", "Continue working"),
        QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    QCoreApplication::quit();
    return true;
}

QString replace_ctrl_on_mac(QString text)
{
    // Plain names must be replaced before the markers are resolved, or the real Control key would
    // become "Cmd" too. "Ctrl+CtXrl" first turns into "Cmd+CtXrl", then into "Cmd+Ctrl".
    text.replace(QLatin1String("Ctrl"), QLatin1String("Cmd"));
    text.replace(QLatin1String("Strg"), QLatin1String("Cmd"));
    text.replace(QLatin1String("StXrg"), QLatin1String("Ctrl"));
    text.replace(QLatin1String("CtXrl"), QLatin1String("Ctrl"));
    return text;
}

QString shortcut_text_for_platform(QString text)
{
#ifdef Q_OS_MACOS
    return replace_ctrl_on_mac(std::move(text));
#else
    text.replace(QLatin1String("StXrg"), QLatin1String("Strg"));
    text.replace(QLatin1String("CtXrl"), QLatin1String("Ctrl"));
    return text;
#endif
}

QTranslator* install_translator(QObject* parent, QString const& file_name, QString const& directory)
{
    // The parent owns the translator; with a null parent the caller has to delete it.
    auto* translator = new QTranslator(parent);
    translator->load(file_name, directory);
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace tl
