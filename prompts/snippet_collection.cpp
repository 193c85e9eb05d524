#include "snippet_collection.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tl {

SnippetCollection::SnippetCollection(QObject* parent)
    : QObject(parent)
{
}

void SnippetCollection::setStoragePath(const QString& folder)
{
    m_storagePath = folder;
    ensureStorageDirectory();
}

bool SnippetCollection::ensureStorageDirectory()
{
    if (m_storagePath.isEmpty())
        return false;
    if (QDir().exists(m_storagePath))
        return true;
    return QDir().mkpath(m_storagePath);
}

int SnippetCollection::rowOfSeed(const QString& seed) const
{
    const int row = m_seedToRow.value(seed, -1);
    return row >= 0 && row < m_items.size() ? row : -1;
}

} // namespace tl
