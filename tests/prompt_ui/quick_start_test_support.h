#pragma once

// Quick Start prompt files in a temporary folder, one sub-folder per
// category folder, loaded into a multi-collection as the main window does.

#include "snippet_multi_collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>

namespace quick_start_test {

struct PromptFile
{
    QString folder;
    QString file;
    QString name;
    QString category;
    QString description;
    QString picture;
};

inline QString writePrompt(const QString& root, const PromptFile& p)
{
    QJsonObject o;
    o["formatVersion"] = "2.8";
    o["name"] = p.name;
    o["text"] = "text of " + p.name;
    o["category"] = p.category;
    o["titleDescription"] = p.description;
    o["titlePicture"] = p.picture;
    const QString path = QDir(root).filePath(p.folder + "/" + p.file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(QJsonDocument(o).toJson());
    return QFileInfo(path).absoluteFilePath();
}

struct Library
{
    QTemporaryDir dir;
    tl::SnippetMultiCollection multi;

    QString root() const { return dir.path(); }
    QString add(const PromptFile& p) { return writePrompt(root(), p); }
    void load() { multi.loadFromDirectoryLayout(root(), 1, tl::SnippetLoadDepth::Full); }
};

// The characters a text shows on screen: a label or tool tip that takes a text
// as markup shows the text without its tags.
inline QString shownText(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel* label)
{
    return shownText(label->text(), label->textFormat());
}

} // namespace quick_start_test
