#pragma once

#include "snippet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace tl {

class SnippetCollection;

struct PromptDomainSelfTestResult
{
    qint32 passed = 0;
    qint32 failed = 0;
    QStringList failures;
    // Every check run, in order, by the text it fails with: its name.
    QStringList checks;
};

// Checks the prompt library, its files, Quick Start, file naming, the
// visualizer's delivery guards and the per-folder index. Runs on the calling
// thread, which must own a QApplication; writes only into temporary folders.
PromptDomainSelfTestResult runPromptDomainSelfTests();
// The same run in a temporary folder the caller made (and that is removed with it).
PromptDomainSelfTestResult runPromptDomainSelfTests(const QTemporaryDir& temp);

// What every check group works with: the result, the temporary folder and
// the shared fixtures.
class PromptDomainSelfTestContext
{
public:
    PromptDomainSelfTestContext(PromptDomainSelfTestResult& result, const QString& tempPath);
    ~PromptDomainSelfTestContext();

    // Records one check; returns the condition so callers can gate on it.
    bool check(bool condition, const char* failureText);

    const QString& tempPath() const { return m_tempPath; }
    // The temporary folder's path followed by suffix ("/library").
    QString path(const char* suffix) const { return m_tempPath + QLatin1String(suffix); }

    QString writeTextFile(const QString& relativeName, const QByteArray& bytes) const;
    static QByteArray decodeDataUrlPayload(const QString& dataUrl, const QString& prefix);
    static bool writeSnippetJsonFixture(const QString& path, const QString& name, const QString& text,
                                        const QString& uuid, const QString& formatVersion);
    static bool writeQuickStartJsonFixture(const QString& path, const QString& name, const QString& category);

    SnippetCollection* library = nullptr;
    SnippetCollection* quickStart = nullptr;
    PromptVariant variantA;
    PromptVariant variantB;
    SnippetPictures pictures;

private:
    PromptDomainSelfTestResult& m_result;
    QString m_tempPath;
};

// Groups that need the widget layer live there and are handed in here; a
// group that was never handed in counts as one failed check.
using PromptDomainSelfTestGroup = void (*)(PromptDomainSelfTestContext&);
void setQuickStartModelSelfTestGroup(PromptDomainSelfTestGroup group);
void setVisualizerSelfTestGroup(PromptDomainSelfTestGroup group);

} // namespace tl
