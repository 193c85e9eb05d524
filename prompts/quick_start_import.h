#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tl {

class SnippetIndex;

// What the copy decisions need to know about one prompt file.
struct QuickStartFileMeta
{
    bool readable = false;
    bool hasStableUuid = false;
    QString uuid;
    quint32 crc32 = 0;
    bool hasCrc = false;
    QString absolutePath;
    QString category; // the prompt's category, as written in the file
};

struct QuickStartExtractStats
{
    qint32 examined = 0;
    qint32 destinationExisted = 0;
    qint32 copied = 0;
};

// What a destination tree already holds.
struct QuickStartExistingFileIndex
{
    QHash<QString, QString> pathsByUuid;     // stable uuid -> path
    // category and lower-cased file name (quickStartFileKey) -> path: a
    // shipped file of one category never stands for another's of its name
    QHash<QString, QString> pathsByFileName;
    QStringList filesWithoutStableUuid;
};

// Name of the file in the Quick Start folder that remembers the CRC of every
// shipped prompt as it was last copied in, so that the merge can tell an
// untouched copy from one the user edited or imported.
extern const QString kQuickStartShippedManifestFileName; // ".quickstart-shipped.json"

// The key of pathsByFileName for the prompt file at relativePath below its
// root: the category written in it (without one, the folder that holds it,
// as organising the folder decides) and the lower-cased file name.
QString quickStartFileKey(const QString& category, const QString& relativePath);

QuickStartFileMeta readQuickStartFileMeta(const QString& path, SnippetIndex* index, bool updateIndex);
QuickStartExistingFileIndex buildQuickStartExistingFileIndex(const QString& root);
// The prompt files below root that carry no stable uuid ("0" or none).
QStringList findQuickStartFilesWithoutStableUuid(const QString& root);
bool shouldCopyQuickStartFile(const QuickStartFileMeta& source, const QuickStartFileMeta& destination,
                              bool destinationExists);
bool shouldOverwriteQuickStartFileByUuid(const QString& sourcePath, const QString& destinationPath);

// Merges the shipped Quick Start prompts below sourceRoot into the user's
// folder destinationRoot. Files the user imported or edited are never
// deleted or overwritten. False when the run stopped part-way.
bool extractQuickStartPromptsFromDirectory(const QString& sourceRoot, const QString& destinationRoot,
                                           QuickStartExtractStats* stats);

QString quickStartCategoryFolderFromPayloadCategory(const QString& category);

} // namespace tl
