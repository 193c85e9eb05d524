#pragma once

#include "snippet.h"

#include <QSet>

class QSettings;

namespace tl {

class SnippetCollection;
class SnippetMultiCollection;

struct PromptSaveRequest
{
    QString category;
    QString name;
    QString uuid; // empty or "0": a fresh one is assigned
    QList<PromptVariant> variants;
    QString fallbackText; // used when variants is empty
    SnippetPictures pictures;
    bool includeReferenceImages = false;
    QDateTime datetime; // invalid: now
};

struct PromptSaveResult
{
    bool success = false;
    Snippet snippet;
    // Refused: the stored file changed on disk since it was read. It has been
    // read again, so saving once more replaces that version knowingly.
    bool changedOnDisk = false;
};

struct SnippetUuidInfo
{
    bool parsed = false;
    bool hasStableUuid = false;
    QString uuid;
};

bool promptNameExistsInCollection(SnippetCollection* collection, const QString& name, const QString& seedToIgnore);
void removePromptsWithName(SnippetCollection* collection, const QString& name, const QString& seedToIgnore);
PromptSaveResult savePromptRequest(SnippetCollection* collection, PromptSaveRequest&& request);
// The request written over the stored prompt of seed, in its file: the new
// version replaces the old one only once it is complete, so a failed write
// keeps the stored prompt as it was.
PromptSaveResult replacePromptRequest(SnippetCollection* collection, const QString& seed, PromptSaveRequest&& request);
// A moved or renamed prompt: the request written over the stored prompt of
// seed in home (as replacePromptRequest), then its file given the new name in
// target's folder by one rename, so that no moment holds two copies of it nor
// none. When only that rename fails the prompt stays saved under its old name.
PromptSaveResult movePromptRequest(SnippetCollection* home, const QString& seed, SnippetCollection* target,
                                   PromptSaveRequest&& request);
Snippet writePromptToCollection(SnippetCollection* collection, const QString& category, const QString& name,
                                const QString& uuid, QList<PromptVariant> variants, const QString& fallbackText,
                                SnippetPictures&& pictures, const QDateTime& datetime);
bool savePromptRequestSucceeded(const PromptSaveResult& result);
SnippetVariant promptVariantToSnippetVariant(const PromptVariant& variant);
void syncReferencePicturesToPromptVariants(SnippetPictures& pictures, const QList<PromptVariant>& variants);
Snippet appendPromptToHistoryCollection(SnippetCollection* history, const QString& text,
                                        QList<PromptVariant> variants, SnippetPictures&& pictures);
QList<PromptVariant> buildPromptVariantsFromSnippetAndPictures(const Snippet& snippet, const SnippetPictures& pictures);
QList<PromptVariant> buildPromptVariantsForMainUiOpen(const Snippet& snippet, const SnippetPictures& pictures);
QString normalizedExistingLocalPath(const QString& path);
bool localPathsReferToSameFile(const QString& a, const QString& b);
bool findSnippetByJsonPath(const SnippetMultiCollection& multi, const QString& path, QString* outCategory,
                           Snippet* outSnippet);
bool filePathIsUnderDirectory(const QString& path, const QString& folder);
SnippetUuidInfo readSnippetUuidInfo(const QString& path);

// The setting that bounds the prompt history, and its default.
constexpr const char* kPromptHistoryLimitSetting = "prompt_history_limit";
constexpr int kPromptHistoryLimitDefault = 200;
int promptHistoryLimitFromSettings(const QSettings& settings);

// After a prompt was appended to the history: its duplicates go and, while the
// history holds more than limit prompts, the oldest ones. Returns the removed seeds.
QSet<QString> pruneHistoryAfterAppend(SnippetCollection* history, const Snippet& appended, int limit);

} // namespace tl
