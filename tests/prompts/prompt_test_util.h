#pragma once

#include "snippet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace prompt_test {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// A prompt file's bytes with its text and, where given, its category, as
// another copy of the program writes one.
inline QByteArray prompt(const char* text, const char* category = nullptr)
{
    QByteArray bytes = QByteArray(R"({"formatVersion":"2.8","text":")") + text + "\"";
    if (category)
        bytes += QByteArray(R"(,"category":")") + category + "\"";
    return bytes + "}";
}

// A prompt file another copy of the program wrote: where it lies below a
// folder, its text and, where given, its category.
struct PromptFile
{
    const char* path;
    const char* text;
    const char* category = nullptr;
};

// Writes the prompt files below root; false where one could not be written.
inline bool writePrompts(const QString& root, std::initializer_list<PromptFile> files)
{
    for (const PromptFile& file : files)
        if (!writeBytes(root + "/" + file.path, prompt(file.text, file.category)))
            return false;
    return true;
}

// The prompts' texts, in their order.
inline QStringList textsOf(const QList<tl::Snippet>& prompts)
{
    QStringList texts;
    for (const tl::Snippet& s : prompts)
        texts << s.text;
    return texts;
}

// Every entry of a folder, hidden ones included, sorted.
inline QStringList listAll(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A prompt with two tabs and two pictures, as the editors save one.
inline tl::Snippet examplePrompt()
{
    tl::Snippet s;
    s.name = QStringLiteral("Cat portrait");
    s.text = QStringLiteral("a cat in a hat");
    s.category = QStringLiteral("Cats");
    s.datetime = QDateTime(QDate(2026, 4, 2), QTime(10, 30, 0));
    s.titleDescription = QStringLiteral("A hat, a cat");
    s.titlePicture = QStringLiteral("data:image/png;base64,ZmFrZQ==");
    tl::SnippetVariant a;
    a.label = "A";
    a.text = "a cat in a hat";
    a.aiModelId = "model-x";
    a.aiModelName = "Model X";
    a.aspectRatioW = 16;
    a.aspectRatioH = 9;
    tl::SnippetVariant b;
    b.label = "B";
    b.text = "a cat in a red hat";
    b.enabled = false;
    b.aiModelId = "model-y";
    s.variants = {a, b};
    return s;
}

// One reference picture, "ref1", in the first slot.
inline tl::SnippetPictures onePicture()
{
    tl::SnippetPicture p;
    p.base64image = QStringLiteral("Zm9rZQ==");
    p.slotNumber = 1;
    return {{QStringLiteral("ref1"), p}};
}

inline tl::SnippetPictures examplePictures()
{
    tl::SnippetPicture p1;
    p1.base64image = QStringLiteral("Zm9rZQ==");
    p1.slotNumber = 1;
    p1.originalFileName = QStringLiteral("cat.jpg");
    tl::SnippetPictureVariant visible;
    tl::SnippetPictureVariant hidden;
    hidden.active = false;
    hidden.rectCrop = QRectF(0.25, 0, 0.5, 1);
    p1.variants = {visible, hidden};
    tl::SnippetPicture p2;
    p2.base64image = QStringLiteral("YmFy");
    p2.slotNumber = 2;
    p2.active = false;
    return {{QStringLiteral("ref1"), p1}, {QStringLiteral("ref2"), p2}};
}

} // namespace prompt_test
