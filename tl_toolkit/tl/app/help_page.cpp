#include "tl/app/help_page.h"

#include "tl/app/languages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <QUrl>

namespace tl {

QString open_help(QString const& path_template)
{
    QString code = get_language_suffix(QString::fromLatin1(language_setting_key));
    QString path = path_template.arg(code);
    if (!QFile::exists(path)) {
        code = QStringLiteral("en");
        path = path_template.arg(code);
    }

    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "Could not open help file for language" << code << "with template" << path_template
                   << "resulting in" << path;
        return QString();
    }
    QString text = shortcut_text_for_platform(QString::fromUtf8(source.readAll()));

    // A fresh file with an unpredictable name: a fixed name in the shared
    // temporary folder could be planted or swapped by another user.
    QString app = QCoreApplication::applicationName().toLower().remove(QLatin1Char(' '));
    auto* copy = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/%1_help_%2_XXXXXX.html").arg(app, code),
                                    QCoreApplication::instance());
    if (!copy->open()) {
        qWarning() << "Could not create a temporary help file from" << path;
        delete copy;
        return QString();
    }
    {
        QTextStream out(copy);
        out.setCodec("UTF-8");
        out << text;
        out.flush();
    }
    copy->close();
    QString copy_path = copy->fileName();
    if (!copy->parent()) {
        // Without an application nothing would remove it; the browser still needs it.
        copy->setAutoRemove(false);
        delete copy;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy_path));
    return copy_path;
}

} // namespace tl
