// Sorted views of a collection and the pruning of the history.
#include "snippet_collection.h"

#include <algorithm>

namespace tl {

namespace {

// Time order as a strict weak ordering: undated prompts (which count as
// older than any dated one) by seed, then dated prompts by time.
bool olderThan(const Snippet& a, const Snippet& b)
{
    const bool aDated = a.datetime.isValid();
    const bool bDated = b.datetime.isValid();
    if (aDated != bDated)
        return !aDated;
    if (!aDated)
        return a.seed < b.seed;
    return a.datetime < b.datetime;
}

// Tabs compare as stored: an aspect ratio with a part below 1 is none.
bool sameTabs(const QList<SnippetVariant>& a, const QList<SnippetVariant>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const SnippetVariant& x = a[i];
        const SnippetVariant& y = b[i];
        const bool xRatio = x.aspectRatioW >= 1 && x.aspectRatioH >= 1;
        const bool yRatio = y.aspectRatioW >= 1 && y.aspectRatioH >= 1;
        if (x.label != y.label || x.text != y.text || x.enabled != y.enabled || x.aiModelId != y.aiModelId
            || x.aiModelName != y.aiModelName || xRatio != yRatio
            || (xRatio && (x.aspectRatioW != y.aspectRatioW || x.aspectRatioH != y.aspectRatioH)))
            return false;
    }
    return true;
}

bool samePicture(const SnippetPicture& a, const SnippetPicture& b)
{
    if (a.base64image != b.base64image || a.slotNumber != b.slotNumber || a.active != b.active
        || a.originalFileName != b.originalFileName || a.variants.size() != b.variants.size())
        return false;
    for (int i = 0; i < a.variants.size(); ++i) {
        if (a.variants[i].active != b.variants[i].active || a.variants[i].rectCrop != b.variants[i].rectCrop)
            return false;
    }
    return true;
}

} // namespace

QList<Snippet> SnippetCollection::getSortedItems(bool alphabetical) const
{
    QList<Snippet> sorted = m_items;
    if (alphabetical) {
        std::stable_sort(sorted.begin(), sorted.end(), [](const Snippet& a, const Snippet& b) {
            return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        });
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), olderThan);
    }
    return sorted;
}

QSet<QString> SnippetCollection::removeOldest()
{
    if (m_items.isEmpty())
        return {};
    int candidate = 0;
    for (int i = 1; i < m_items.size(); ++i) {
        if (olderThan(m_items[i], m_items[candidate]))
            candidate = i;
    }
    const QString seed = m_items[candidate].seed;
    if (!removeSnippetWithSeed(seed))
        return {};
    return {seed};
}

QSet<QString> SnippetCollection::removeOldestBeyond(int limit)
{
    QSet<QString> removed;
    const QList<Snippet> oldestFirst = getSortedItems(false);
    for (const Snippet& prompt : oldestFirst) {
        if (m_items.size() <= std::max(limit, 0))
            break;
        if (removeSnippetWithSeed(prompt.seed))
            removed.insert(prompt.seed);
    }
    return removed;
}

QSet<QString> SnippetCollection::removeDuplicatesOf(const Snippet& prompt)
{
    QSet<QString> removed;
    for (int row = m_items.size() - 1; row >= 0; --row) {
        if (row >= m_items.size())
            continue;
        Snippet other = m_items[row];
        if (other.seed == prompt.seed)
            continue;
        // A prompt from the index holds only its preview as text (one line,
        // cut short): compare the full prompt before deleting anything.
        if (other.text == prompt.text && !isSnippetFullyLoaded(other.seed)) {
            if (!ensureSnippetFullyLoaded(other.seed))
                continue;
            other = m_items[rowOfSeed(other.seed)];
        }
        if (compareEqualIncludingPictures(prompt, other) && removeSnippetWithSeed(other.seed))
            removed.insert(other.seed);
    }
    return removed;
}

bool SnippetCollection::compareEqualIncludingPictures(const Snippet& a, const Snippet& b)
{
    if (a.text != b.text || !sameTabs(a.variants, b.variants))
        return false;
    // A prompt whose pictures cannot be read equals nothing: it may hold any.
    bool readableA = false;
    bool readableB = false;
    const SnippetPictures pa = readReferencePicturesOfSnippet(a, &readableA);
    if (!readableA)
        return false;
    const SnippetPictures pb = readReferencePicturesOfSnippet(b, &readableB);
    if (!readableB || pa.size() != pb.size())
        return false;
    for (auto it = pa.cbegin(); it != pa.cend(); ++it) {
        auto other = pb.constFind(it.key());
        if (other == pb.cend() || !samePicture(it.value(), other.value()))
            return false;
    }
    return true;
}

} // namespace tl
