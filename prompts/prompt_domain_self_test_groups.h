/*
 * Declares the check groups that work on a shared test context, and small inline helpers for
 * building save requests and comparing what comes back. The groups return nothing, so their
 * outcome reaches the run through the context they are given.
 */
#pragma once

#include "prompt_domain_self_test.h"
#include "prompt_library.h"

#include <QDateTime>
#include <QtGlobal>

namespace tl::self_test {

void categoryAndKeyRenames(PromptDomainSelfTestContext& ctx);
void savingAndLookups(PromptDomainSelfTestContext& ctx);
void legacyConflictsAndRenames(PromptDomainSelfTestContext& ctx);
void validationMatrix(PromptDomainSelfTestContext& ctx);
void loadingPromptFiles(PromptDomainSelfTestContext& ctx);
void quickStartThumbnails(PromptDomainSelfTestContext& ctx);
void uuidAndPatches(PromptDomainSelfTestContext& ctx);
void pathUtilities(PromptDomainSelfTestContext& ctx);
void saveRequestEdges(PromptDomainSelfTestContext& ctx);
void multiCollectionEdges(PromptDomainSelfTestContext& ctx);
void quickStartOverwrite(PromptDomainSelfTestContext& ctx);
void storedPromptUpdates(PromptDomainSelfTestContext& ctx);
void directoryLayout(PromptDomainSelfTestContext& ctx);
void imageNaming(PromptDomainSelfTestContext& ctx);
void indexLoading(PromptDomainSelfTestContext& ctx);

// Text without an offset, such as "2024-01-02T03:04:05", is taken as local time. Text that doesn't
// parse gives an invalid QDateTime.
inline QDateTime localIso(const char* text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

// Qt's fuzzy comparison, which holds against 0 only for exactly 0.
inline bool rectFuzzyEqual(const QRectF& r, double x, double y, double w, double h)
{
    // The tolerance is relative: 0.7999999999999999 equals 0.8, but 1e-15 doesn't equal 0.
    return qFuzzyCompare(r.x(), x) && qFuzzyCompare(r.y(), y) && qFuzzyCompare(r.width(), w)
        && qFuzzyCompare(r.height(), h);
}

// A save request with uuid "0", as the editor sends for a new prompt.
inline PromptSaveRequest makeRequest(const char* category, const char* name, QList<PromptVariant> variants,
                                     const QString& fallback, SnippetPictures pictures, bool includeReferences,
                                     const QDateTime& datetime = QDateTime())
{
    PromptSaveRequest request;
    request.category = QLatin1String(category);
    request.name = QLatin1String(name);
    request.uuid = Snippet::UUID_NONE;
    request.variants = std::move(variants);
    request.fallbackText = fallback;
    request.pictures = std::move(pictures);
    // When false, savePromptRequest ignores the pictures set above, so a request can carry
    // pictures that must not be stored.
    request.includeReferenceImages = includeReferences;
    request.datetime = datetime;
    return request;
}

// An empty list gives a null string, so a comparison can fail normally where first() would not be
// allowed.
inline QString firstText(const QList<PromptVariant>& variants)
{
    return variants.isEmpty() ? QString() : variants.first().text;
}

} // namespace tl::self_test
