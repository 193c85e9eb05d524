/*
 * Turns a multi-collection of snippets into one flat list of rows that a view reads by role. A new
 * collection, a change signal from the current one and a switch of editor mode each lead to
 * rebuildFlat, which groups prompts by category, sorts them and replaces the rows inside a model
 * reset. The rows keep their own text, so data() reads them without going back to the collection.
 */
#include "quick_start_prompt_model.h"

#include "snippet_multi_collection.h"

#include <QMap>
#include <QVector>

#include <algorithm>

namespace {

// Pairs a prompt with the collection it was found in, because grouping by category mixes prompts
// from several collections.
struct GroupEntry
{
    const tl::Snippet* prompt = nullptr;
    tl::SnippetCollection* collection = nullptr;
};

// Strings that differ only in case count as equal here, so a stable sort leaves them in their
// earlier order.
bool lessCaseInsensitive(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

} // namespace

QuickStartPromptModel::QuickStartPromptModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QuickStartPromptModel::~QuickStartPromptModel() { clearRows(); }

// The old collection is disconnected first, so its later changes no longer rebuild this list. Null
// is allowed and leaves no prompt rows. The pointer is not owned.
void QuickStartPromptModel::setCollection(tl::SnippetMultiCollection* collection)
{
    if (collection == m_collection)
        return;
    if (m_collection)
        disconnect(m_collection, &tl::SnippetMultiCollection::collectionChanged, this,
                   &QuickStartPromptModel::onCollectionChanged);
    m_collection = collection;
    if (m_collection)
        connect(m_collection, &tl::SnippetMultiCollection::collectionChanged, this,
                &QuickStartPromptModel::onCollectionChanged);
    rebuildFlat();
}

void QuickStartPromptModel::setEditorMode(bool on)
{
    if (on == m_editorMode)
        return;
    m_editorMode = on;
    rebuildFlat();
}

void QuickStartPromptModel::onCollectionChanged() { rebuildFlat(); }

int QuickStartPromptModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

QVariant QuickStartPromptModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = *m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case DescriptionRole:
        return row.description;
    case ThumbnailDataRole:
        return row.thumbnailData;
    case JsonPathRole:
        return row.jsonPath;
    case SeedRole:
        return row.seed;
    case CategoryRole:
        return row.category;
    case CollectionRole:
        // Stored as a plain QObject pointer, null for header and add rows; a reader has to cast it
        // back.
        return QVariant::fromValue(static_cast<QObject*>(row.collection));
    case EntryTypeRole:
        return row.entryType;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> QuickStartPromptModel::roleNames() const
{
    return {{TitleRole, "title"},
            {DescriptionRole, "description"},
            {ThumbnailDataRole, "thumbnailData"},
            {JsonPathRole, "jsonPath"},
            {SeedRole, "seed"},
            {CategoryRole, "category"},
            {CollectionRole, "collection"},
            {EntryTypeRole, "entryType"}};
}

void QuickStartPromptModel::clearRows()
{
    // The list holds raw pointers that the model owns, so they are deleted before the list forgets
    // them.
    qDeleteAll(m_rows);
    m_rows.clear();
}

void QuickStartPromptModel::rebuildFlat()
{
    beginResetModel();
    clearRows();

    const QString fallback = tr("Uncategorized");
    // The category field decides the group, not the folder a prompt lies in.
    QMap<QString, QVector<GroupEntry>> groups;
    if (m_collection) {
        for (const QString& key : m_collection->keys()) {
            tl::SnippetCollection* collection = (*static_cast<const tl::SnippetMultiCollection*>(m_collection))[key];
            if (!collection)
                continue;
            for (const tl::Snippet& prompt : collection->items()) {
                // Trimming puts " Art " and "Art" in one group, but "art" stays a group of its own
                // since the map's keys are case-sensitive.
                QString groupKey = prompt.category.trimmed();
                if (groupKey.isEmpty())
                    groupKey = fallback;
                groups[groupKey].push_back({&prompt, collection});
            }
        }
    }

    QStringList keys = groups.keys();
    // The map yields "Zoo" before "apple"; this sort puts "apple" first. The fallback group is
    // sorted among the others, not placed last.
    std::stable_sort(keys.begin(), keys.end(), lessCaseInsensitive);
    for (const QString& key : keys) {
        QVector<GroupEntry>& group = groups[key];
        std::stable_sort(group.begin(), group.end(), [](const GroupEntry& a, const GroupEntry& b) {
            if (!a.prompt || !b.prompt)
                return a.prompt && !b.prompt;
            return lessCaseInsensitive(a.prompt->name, b.prompt->name);
        });
        auto* header = new Row;
        header->title = key;
        header->category = key;
        header->entryType = CategoryHeaderEntry;
        m_rows.append(header);
        for (const GroupEntry& entry : group) {
            if (!entry.prompt)
                continue;
            auto* row = new Row;
            row->title = entry.prompt->name;
            row->description = entry.prompt->titleDescription;
            row->thumbnailData = entry.prompt->titlePicture;
            row->jsonPath = entry.prompt->filePath;
            row->seed = entry.prompt->seed;
            // The stored field, not the group key: a prompt filed under the header "Art" may carry
            // " Art " here.
            row->category = entry.prompt->category;
            row->collection = entry.collection;
            row->entryType = PromptEntry;
            m_rows.append(row);
        }
    }
    // Added even without a collection, so the list in editor mode has at least this row.
    if (m_editorMode) {
        auto* add = new Row;
        add->entryType = AddEntry;
        m_rows.append(add);
    }

    endResetModel();
}
