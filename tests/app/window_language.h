/*
 * Puts the application into one interface language for the lifetime of an object, by storing the
 * language setting and, for German, installing translators that the destructor takes out again.
 */
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTranslator>

namespace vireo_test {

// A window language as start-up installs it: "lang" and, for German, the
// catalogues; removed again when it goes.
class window_language
{
public:
    explicit window_language(QString const& code)
    {
        // The stored setting outlives the object; a caller that needs it gone clears the settings
        // itself.
        QSettings().setValue("lang", code);
        if (code != QLatin1String("de"))
            return;
        install(QStringLiteral("qt_de"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        install(QStringLiteral(":/translations/de"));
        install(QStringLiteral(":/translations/toolkit_de"));
        install(QStringLiteral(":/translations/loomhub_de"));
    }
    ~window_language()
    {
        for (QTranslator* t : installed)
            QCoreApplication::removeTranslator(t);
        qDeleteAll(installed);
    }
    // The object owns its translators, so a copy would delete them a second time.
    window_language(window_language const&) = delete;
    window_language& operator=(window_language const&) = delete;

private:
    void install(QString const& file, QString const& folder = QString())
    {
        auto* translator = new QTranslator;
        translator->load(file, folder);
        QCoreApplication::installTranslator(translator);
        installed << translator;
    }
    QList<QTranslator*> installed;
};

} // namespace vireo_test
