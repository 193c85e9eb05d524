#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "tl/app/settings_format.h"

// For benchmarks that open the main window: its settings, data and cache go
// into a temporary home, on the offscreen platform unless another is set.
// Made before the application object; name_application() after it.
class window_bench_home
{
public:
    window_bench_home()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QByteArray const root = QFile::encodeName(home.path());
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
    }

    // The settings' names and format, and the tour off.
    static void name_application()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tessaloom"));
        QCoreApplication::setApplicationName(QStringLiteral("VireoBench"));
        tl::use_settings_format();
        QSettings().setValue(QStringLiteral("start_tour"), false);
    }

private:
    QTemporaryDir home;
};
