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
    if (a.text != b.text)
        return false;
    const SnippetPictures pa = readReferencePicturesOfSnippet(a);
    const SnippetPictures pb = readReferencePicturesOfSnippet(b);
    if (pa.size() != pb.size())
        return false;
    for (auto it = pa.cbegin(); it != pa.cend(); ++it) {
        auto other = pb.constFind(it.key());
        if (other == pb.cend() || other.value().base64image != it.value().base64image)
            return false;
    }
    return true;
}

} // namespace tl
