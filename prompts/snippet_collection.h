#pragma once

#include "tl/files/file_state.h"
#include "snippet.h"
#include "snippet_index.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <functional>

namespace tl {

enum class SnippetLoadDepth { IndexMetadata = 0, Full = 1 };

// Option bits of a collection itself.
enum SnippetCollectionOption : unsigned int {
    SnippetCollectionOptionNone = 0,
    SnippetCollectionOptionListZip = 1, // loading lists "*.zip" files as well
};

// Option bits a collection copies into its prompts.
enum SnippetOption : unsigned int {
    SnippetOptionNone = 0,
    SnippetOptionZip = 1,           // written as a zip container
    SnippetOptionCachePictures = 2, // pictures kept in the process-wide cache
};

// One folder of prompt files.
class SnippetCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetCollection(QObject* parent = nullptr);

    void setStoragePath(const QString& folder);
    QString getStoragePath() const { return m_storagePath; }
    bool ensureStorageDirectory();
    void setDefaultSnippetOptions(unsigned int options) { m_defaultSnippetOptions = options; }
    unsigned int getDefaultSnippetOptions() const { return m_defaultSnippetOptions; }
    void setSnippetCollectionOptions(unsigned int options) { m_collectionOptions = options; }
    unsigned int getSnippetCollectionOptions() const { return m_collectionOptions; }

    const QList<Snippet>& items() const { return m_items; }
    int size() const { return m_items.size(); }

    // Adding, removing and full loading.
    // Writes the new prompt's file once, with its tabs (none: one tab "A"
    // holding text), and adds it only when that write worked.
    Snippet addSnippet(const QString& text, SnippetPictures&& pictures, const QString& name,
                       const QString& category, const QDateTime& datetime, const QString& uuid,
                       const QList<SnippetVariant>& variants = {});
    Snippet addSnippet(const QString& text, const QString& name, const QString& category,
                       const QDateTime& datetime, const QString& uuid);
    // Deletes the prompt's file and forgets the prompt; false, with the
    // prompt still held, for an unknown seed or a file that stays.
    bool removeSnippetWithSeed(const QString& seed);
    // As removeSnippetWithSeed, but the file goes to the desktop trash, where
    // the user can get it back; false, with nothing removed, when it cannot.
    bool moveSnippetToTrash(const QString& seed);
    const Snippet* findSnippetWithSeed(const QString& seed) const;
    void rebuildSeedIndex();
    bool isSnippetFullyLoaded(const QString& seed) const;
    // Reads the prompt's file unless it was read already and is unchanged on disk since.
    bool ensureSnippetFullyLoaded(const QString& seed);
    // Whether the prompt's file is not what this collection last read or
    // wrote of it (changed by another program); false when it was never read.
    bool changedOnDiskSinceRead(const QString& seed) const;
    bool tryGetFullyLoadedSnippet(const QString& seed, Snippet* out);
    bool updateSnippetVariants(const QString& seed, QList<SnippetVariant> variants);
    bool updateSnippetCategory(const QString& seed, const QString& category);
    // Writes replacement over the file of the held prompt of seed, which keeps
    // its path, seed and options; a failed write leaves file and entry as they
    // were. Returns the stored prompt, or an empty one on failure, which it
    // is, with nothing written, when the file changed on disk since it was read.
    Snippet replaceSnippet(const QString& seed, Snippet replacement, SnippetPictures&& pictures);
    // Gives the held prompt of seed the file name of its name in target's
    // folder (this collection's own included) by one rename, which never
    // replaces a file, and hands the entry to target. Returns the prompt as
    // target holds it; an empty one, with nothing changed, when no free name
    // was found or the rename failed.
    Snippet moveSnippetFileInto(const QString& seed, SnippetCollection* target);
    void upsertIndexEntryForSnippet(const Snippet& snippet);
    void removeIndexEntryForSnippet(const Snippet& snippet);
    void forgetRow(int row, const Snippet& snippet);

    // Names and paths of new prompt files.
    static QString seedFromFilePath(const QString& path);
    QString getBaseFileName(const Snippet& snippet) const;
    QString sanitizeFileName(const QString& name) const;
    QString genereateSnippetFileNameNoSeed(const Snippet& snippet) const;
    // A path where no file exists, or an empty text when every numbered name is taken.
    QString generateNextSnippetFilePath(const Snippet& snippet) const;
    // The first free path of stem + extension in folder, then stem_N from
    // firstNumber (stem_2, stem_3 ...) up to maximumNumber; empty when all are taken.
    static QString freePromptFilePath(const QString& folder, const QString& stem, const QString& extension,
                                      int maximumNumber = 999999, int firstNumber = 2);
    // The highest number tried after the first-choice name (999999; lowered by tests).
    void setMaximumFileNumber(int maximum) { m_maximumFileNumber = maximum; }

    // Loading the folder.
    bool loadSnippets(SnippetLoadDepth depth);
    bool loadOneSnippetFile(const QString& path, SnippetLoadDepth depth, Snippet& out, bool* fromIndex,
                            const SnippetIndex* index);

    // Ordering and history pruning.
    QList<Snippet> getSortedItems(bool alphabetical) const;
    QSet<QString> removeOldest();
    // Removes the oldest prompts until at most limit are held; a prompt whose
    // file cannot be deleted stays and the next oldest goes instead.
    QSet<QString> removeOldestBeyond(int limit);
    QSet<QString> removeDuplicatesOf(const Snippet& prompt);
    static bool compareEqualIncludingPictures(const Snippet& a, const Snippet& b);

    // Prompt files: writers and readers.
    bool serializeSnippetWithRefPicturesToJson(Snippet& snippet, SnippetPictures&& pictures, const QString& path);
    bool serializeSnippetWithRefPicturesToZip(Snippet& snippet, SnippetPictures&& pictures, const QString& path);
    bool deserializeSnippetFromJsonObject(const QJsonDocument& doc, Snippet& snippet, QString& version);
    bool deserializeSnippetFromJsonFile(const QString& path, Snippet& snippet, QString& version);
    bool deserializeSnippetFromZipFile(const QString& path, Snippet& snippet, QString& version);
    bool loadSnippetFromFile(const QString& path, Snippet& snippet, QString& version);
    static QByteArray readPromptJsonFromZip(const QString& path, QString* error = nullptr);
    static bool validatePromptContent(const QJsonObject& object, QString* error);
    static void ensureSnippetUuid(Snippet& snippet);
    static QString generateSnippetUuid();
    static QByteArray serializeSnippetToJsonBytes(const Snippet& snippet, SnippetPictures&& pictures);

    // In-place updates.
    static bool updateTitlePicture(const QString& path, const QString& titlePicture);
    static bool updateTileMetadata(const QString& path, const QString& titleDescription, const QString& titlePicture);
    static bool updateCardTextFields(const QString& path, const QString& name, const QString& titleDescription);
    static bool patchPromptFile(const QString& path, const std::function<void(QJsonObject&)>& edit);

    // Validation of outside prompt bytes.
    static bool promptPayloadIsJsonObject(const QByteArray& bytes);
    static bool validatePromptJson(const QByteArray& bytes, QString* error, QString* category);
    static QString readPromptFormatVersion(const QJsonObject& object);
    static bool checkPromptFormatVersion(const QString& version, QString* error);

    // Reference pictures.
    static SnippetPictures extractPicturesFromJsonObject(const QJsonObject& object);
    static SnippetPictures extractPicturesFromJsonFile(const QString& path);
    static SnippetPictures extractPicturesFromZipFile(const QString& path);
    static SnippetPictures referencePicturesFromPromptFile(const QString& path);
    // The pictures of a prompt file, read by the prompt loader's rules;
    // false when the file could not be read, which is not "no pictures".
    static bool readPicturesOfPromptFile(const QString& path, SnippetPictures* out);
    // readable (when given) tells an unreadable file from one without pictures.
    SnippetPictures fetchReferencePicturesForSnippet(const Snippet& snippet, bool* readable = nullptr) const;
    SnippetPictures fetchReferencePicturesForSnippet(const QString& seed, bool* readable = nullptr) const;
    static SnippetPictures readReferencePicturesOfSnippet(const Snippet& snippet, bool* readable = nullptr);

    static QMap<QString, SnippetPictures> s_cachedPictures;

signals:
    void snippetAdded(QString text);
    void snippetRemoved(int index);
    void collectionChanged();

private:
    int rowOfSeed(const QString& seed) const;
    bool deserializeSnippetFile(const QString& path, Snippet& snippet, QString& version, bool zip);
    bool writeSnippetFile(Snippet& snippet, SnippetPictures&& pictures, const QString& path, bool zip);
    // Replaces the prompt entry of an existing archive; its other entries stay.
    bool rewritePromptEntryOfZip(Snippet& snippet, SnippetPictures&& pictures, const QString& path);

    QList<Snippet> m_items;
    QMap<QString, int> m_seedToRow;
    QSet<QString> m_fullyLoadedSeeds;
    QHash<QString, tl::file_state> m_readStamps; // by seed: the file as last read or written
    QString m_storagePath;
    unsigned int m_defaultSnippetOptions = 0;
    unsigned int m_collectionOptions = 0;
    int m_maximumFileNumber = 999999;
};

// The category text of prompt bytes found without parsing them; null when none.
QString peekCategoryFromJsonBytes(const QByteArray& bytes);

} // namespace tl
