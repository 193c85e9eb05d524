#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace tl {
class SnippetCollection;
class SnippetMultiCollection;
} // namespace tl

// The Quick Start prompts as one flat list: a header row per category, then
// that category's prompts, and in editor mode an add row at the end. Every
// rebuild is a full model reset; the grid rebuilds its cards on it.
class QuickStartPromptModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        ThumbnailDataRole,
        JsonPathRole,
        SeedRole,
        CategoryRole,
        CollectionRole,
        EntryTypeRole,
    };

    enum EntryType { PromptEntry = 0, CategoryHeaderEntry = 1, AddEntry = 2 };

    struct Row
    {
        QString title;
        QString description;
        QString thumbnailData; // a file path or a "data:image/" URL
        QString jsonPath;
        QString seed;
        QString category; // headers: the group key; prompts: the field as stored
        tl::SnippetCollection* collection = nullptr;
        int entryType = PromptEntry;
    };

    explicit QuickStartPromptModel(QObject* parent = nullptr);
    ~QuickStartPromptModel() override;

    void setCollection(tl::SnippetMultiCollection* collection);
    tl::SnippetMultiCollection* collection() const { return m_collection; }
    void setEditorMode(bool on);
    bool editorMode() const { return m_editorMode; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onCollectionChanged();

private:
    void rebuildFlat();
    void clearRows();

    tl::SnippetMultiCollection* m_collection = nullptr;
    QList<Row*> m_rows;
    bool m_editorMode = false;
};
