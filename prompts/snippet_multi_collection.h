/*
 * Keeps SnippetCollection pointers in one map under string keys and declares the operations that
 * work across them. The inline accessors go straight to that map, so an entry whose pointer is
 * null counts in size(), contains() and keys() just like one that holds a collection.
 */
#pragma once

#include "snippet_collection.h"

#include <QMap>
#include <QObject>

namespace tl {

// A root folder with one collection per category sub-folder.
class SnippetMultiCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetMultiCollection(QObject* parent = nullptr);

    // Looking up an absent key here inserts a null pointer under it, after which contains(key) is
    // true. A non-const object picks this overload even for a plain read, so check contains()
    // first or read through a const reference.
    SnippetCollection*& operator[](const QString& key) { return m_collections[key]; }
    SnippetCollection* operator[](const QString& key) const { return m_collections.value(key, nullptr); }
    bool contains(const QString& key) const { return m_collections.contains(key); }
    bool isEmpty() const { return m_collections.isEmpty(); }
    int size() const { return m_collections.size(); }
    QStringList keys() const { return m_collections.keys(); }

    void insert(const QString& key, SnippetCollection* collection);
    void connectChildSignals(SnippetCollection* collection);
    void scheduleCollectionChangedEmit();
    void remove(const QString& key);
    bool renameKey(const QString& oldKey, const QString& newKey);
    QString renameCategory(const QString& oldKey, const QString& newKey, const QString& rootPath);

    void loadFromDirectoryLayout(const QString& rootPath, unsigned int option, SnippetLoadDepth depth);
    void reloadCategoryFromDirectoryLayout(const QString& rootPath, const QString& category, unsigned int option,
                                           SnippetLoadDepth depth);

    int totalCount() const;
    QList<Snippet> asSnippetList() const;
    bool tryGetBySeed(const QString& categoryHint, const QString& seed, SnippetCollection** outCollection,
                      Snippet* outSnippet);
    bool tryGetBySeed(const QString& seed, SnippetCollection** outCollection, Snippet* outSnippet);
    QString keyForCollection(const SnippetCollection* collection) const;
    // The key whose collection lives in folder; empty when none does.
    QString keyForFolder(const QString& folder) const;

signals:
    void collectionChanged();

private:
    void emitPending();

    // QMap keeps its keys sorted, so keys() returns them in ascending order. The values are raw
    // pointers: dropping or overwriting an entry does not by itself delete the collection.
    QMap<QString, SnippetCollection*> m_collections;
    bool m_pending = false;
};

} // namespace tl
