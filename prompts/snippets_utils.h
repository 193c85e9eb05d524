#pragma once

#include <QMap>
#include <QString>

class QObject;

namespace tl {

class SnippetCollection;

class SnippetsUtils
{
public:
    // Moves every prompt file under rootPath into the folder of its category
    // directly under rootPath and returns one unloaded collection per
    // category that holds files, keyed by category, parented to parent.
    static QMap<QString, SnippetCollection*> scanAndOrganizeSnippetsByCategory(const QString& rootPath, QObject* parent,
                                                                               unsigned int option);

    // Whether the file at path was read, holds the old list's JSON array and
    // is refused by the prompt reader: only such "prompts.json" files are
    // swept away.
    static bool isLegacyPromptList(const QString& path);
};

} // namespace tl
