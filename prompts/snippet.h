#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

namespace tl {

// One stored tab of a prompt.
struct SnippetVariant
{
    QString label;
    QString text;
    bool enabled = true;
    QString aiModelId;
    QString aiModelName;
    int aspectRatioW = 0; // 0 in either part: no aspect ratio chosen
    int aspectRatioH = 0;
};

// A reference picture's state in one tab.
struct SnippetPictureVariant
{
    bool active = true;
    QRectF rectCrop = QRectF(0, 0, 1, 1); // fractions of the picture's width and height
};

// One reference picture; the value of a map keyed by reference name ("ref1", ...).
struct SnippetPicture
{
    QString base64image;
    int slotNumber = -1;
    bool active = true;
    QString originalFileName;
    QList<SnippetPictureVariant> variants; // one per tab of the prompt, in tab order
};

using SnippetPictures = QMap<QString, SnippetPicture>;

// A saved prompt. Its reference pictures travel beside it as SnippetPictures.
struct Snippet
{
    static const QString UUID_NONE; // "0": no identity yet

    QString name;
    QString text;
    QString filePath; // clean absolute path; not stored in the file
    QString seed;     // identity inside the running program; not stored
    QString uuid = QStringLiteral("0"); // UUID_NONE, spelled out against static init order
    QDateTime datetime;
    QString category;
    int options = 0; // bit 1: zip container, bit 2: pictures in the process-wide cache
    QList<SnippetVariant> variants;
    QString titleDescription;
    QString titlePicture;
};

// One prompt tab as the editors hold it.
struct PromptVariant
{
    QString label;
    QString text;
    bool enabled = true;
    QString aiModelId;
    QString aiModelName;
    int aspectRatioW = 0;
    int aspectRatioH = 0;
    QMap<QString, SnippetPictureVariant> pictureStates; // by reference name
};

} // namespace tl
