/*
 * Builds the plain-text log report and saves it to a file. The report starts with facts about the
 * application, lists the network interfaces, then gives the application's own log followed by the
 * other entries of sources_. Saving runs from save_log, which picks the folder, to save_log_to,
 * which names the file, fetches the report and writes it through a QSaveFile. A failed save shows
 * a warning box and returns an empty path, so callers need only test the result.
 */
#include "tl/app/application_log.h"

#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QNetworkInterface>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace tl {

QString application_log::get_network_report()
{
    // Names are printed in this order, and a flag without an entry here is left out of the report.
    static const std::pair<QNetworkInterface::InterfaceFlag, const char*> flag_names[] = {
        {QNetworkInterface::IsUp, "IsUp"},
        {QNetworkInterface::IsRunning, "IsRunning"},
        {QNetworkInterface::CanBroadcast, "CanBroadcast"},
        {QNetworkInterface::IsLoopBack, "IsLoopBack"},
        {QNetworkInterface::IsPointToPoint, "IsPointToPoint"},
        {QNetworkInterface::CanMulticast, "CanMulticast"},
    };
    QString report;
    for (QNetworkInterface const& iface : QNetworkInterface::allInterfaces()) {
        // The three-argument arg() fills the places in one pass, so a "%1" inside an interface
        // name is not replaced again.
        report += QStringLiteral("Interface: %1 (%2) HW: %3\n")
                      .arg(iface.name(), iface.humanReadableName(), iface.hardwareAddress());
        QStringList flags;
        for (auto const& [flag, name] : flag_names)
            if (iface.flags() & flag)
                flags << QLatin1String(name);
        // A running loopback interface gives "IsUp|IsRunning|IsLoopBack"; with none of the flags
        // set the line holds just the tab.
        report += QLatin1Char('\t') + flags.join(QLatin1Char('|')) + QLatin1Char('\n');
        for (QNetworkAddressEntry const& entry : iface.addressEntries())
            report += QStringLiteral("\tAddress: %1/%2\n").arg(entry.ip().toString()).arg(entry.prefixLength());
    }
    return report;
}

QString application_log::get_log_report()
{
    // Output still waiting in the capture belongs in the report.
    flush_capture();

    const QString separator(80, QLatin1Char('-'));
    QString app = QCoreApplication::applicationName();
    QString report;
    report += QStringLiteral("Application: %1 (%2)\n").arg(app, QCoreApplication::applicationVersion());
    report += QStringLiteral("Installed at: %1\n").arg(QCoreApplication::applicationDirPath());
    report += QStringLiteral("Date: %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate));
    report += separator + QLatin1Char('\n') + get_network_report() + separator + QLatin1String("\n\n");
    report += get_app_source().text;
    for (auto const& [name, entry] : sources_) {
        // The application's own text was added above, so its entry is skipped here to keep it from
        // appearing twice.
        if (name == app)
            continue;
        report += QLatin1String("\n\n") + separator + QLatin1String("\nApplication: ") + name + QLatin1Char('\n');
        // An entry with a provider is asked for its text at this moment; otherwise the text stored
        // in the entry is used.
        report += entry->provider ? entry->provider->get_text() : entry->text;
    }
    return report;
}

QString application_log::get_log_name() const
{
    // The seconds since the epoch tell apart saves made in different seconds, as in "App Log
    // 1700000000"; save_log_to adds the suffix.
    return QCoreApplication::applicationName() + QLatin1String(" Log ") +
           QString::number(QDateTime::currentSecsSinceEpoch());
}

QString application_log::save_folder()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // writableLocation can name a folder that does not exist, hence the second test before falling
    // back to the home folder.
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

QString application_log::save_log()
{
    return save_log_to(save_folder());
}

QString application_log::save_log_to(QString const& folder)
{
    QString path = folder + QLatin1Char('/') + get_log_name() + QLatin1String(".log");
    QString title = tr("Failed to save application logs");
    QString cannot_save =
        tr("Can't save the application logs to\n%1\n\nYou might not have write permission or the disk might be full.")
            .arg(path);

    // Written under a temporary name and renamed, so a failed save leaves no torn file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        message_box::warning(window_, title, cannot_save, QMessageBox::Ok, QMessageBox::NoButton);
        return QString();
    }
    // Converted before writing so that the size compared below counts bytes, not characters.
    QByteArray bytes = get_log_report().toUtf8();
    qint64 written = file.write(bytes);
    // write returns -1 on an error, which is below any size, so one test covers both errors and
    // short writes. The message shows -1 as 0.
    if (written < bytes.size()) {
        message_box::warning(window_, title,
                             tr("Failed to write the complete application logs to\n%1\n\nCould only write %2/%3 "
                                "bytes. The disk might be full.")
                                 .arg(path, QString::number(qMax<qint64>(written, 0)),
                                      QString::number(bytes.size())),
                             QMessageBox::Ok, QMessageBox::NoButton);
        // Drops the temporary file, leaving whatever was at path before untouched.
        file.cancelWriting();
        return QString();
    }
    // The file takes its final name only here, so path may be returned only after this succeeds.
    if (!file.commit()) {
        qDebug("Failed to flush logfile QFile instance.");
        message_box::warning(window_, title, cannot_save, QMessageBox::Ok, QMessageBox::NoButton);
        return QString();
    }
    return path;
}

} // namespace tl
