#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QString>

class QGridLayout;
class QuickStartPromptModel;
class QuickStartTileWidget;

// The Quick Start start screen: category headers across the full width, each
// followed by its prompts' cards in a grid whose column count follows the
// viewport width. The cards' requests leave as signals carrying the prompt's
// seed; the main window acts on them.
class QuickStartGridWidget : public QScrollArea
{
    Q_OBJECT

public:
    enum Mode { ViewingMode = 0, EditorMode = 1 };

    explicit QuickStartGridWidget(QWidget* parent = nullptr);

    void setModel(QuickStartPromptModel* model);
    QuickStartPromptModel* model() const { return m_model; }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setCountX(int count);
    void setCountY(int count);
    void setVisibleCountX(int count);
    void setVisibleCountY(int count);
    int countX() const { return m_countX; }
    int countY() const { return m_countY; }
    int visibleCountX() const { return m_visibleCountX; }
    int visibleCountY() const { return m_visibleCountY; }

    void relayoutTiles();
    int resolvedColumnCountForViewportWidth(int width) const;
    int tileWidth() const;
    int tileHeight() const;
    void updateTileSizes(bool recomputeColumns);

    // The cards in model order, the add card and placeholders included.
    const QList<QuickStartTileWidget*>& tiles() const { return m_tiles; }
    // The prompt card of a seed, or null.
    QuickStartTileWidget* tileForSeed(const QString& seed) const;
    QGridLayout* gridLayout() const { return m_grid; }
    QWidget* contentWidget() const { return m_content; }

signals:
    void openSnippetRequested(QString seed);
    void editSnippetRequested(QString seed);
    void importNewQuickStartPromptRequested();
    void revealQuickStartFileRequested(QString filePath);
    void saveQuickStartCardTextRequested(QString seed, QString name, QString titleDescription);
    void updateQuickStartThumbnailRequested(QString seed, QImage image);

public slots:
    void rebuildTiles();
    void onAddTileRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader(const QString& category);
    QuickStartTileWidget* makeTile(int row, int rowCount);

    QuickStartPromptModel* m_model = nullptr;
    QWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<QPair<QPointer<QWidget>, bool>> m_items; // (widget, is header) in model order
    QList<QuickStartTileWidget*> m_tiles;
    int m_countX = 2;
    int m_countY = 2;
    int m_visibleCountX = 2;
    int m_visibleCountY = 2;
    Mode m_mode = ViewingMode;
};
