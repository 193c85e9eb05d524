#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace tl {
class background_picture_reader;
}

// One card of the Quick Start grid: thumbnail, name and a two-line
// description. It only reports what the user did; the grid adds the prompt's
// seed. The same class draws the add card ("+") and the disabled placeholders.
class QuickStartTileWidget : public QFrame
{
    Q_OBJECT

public:
    enum VisualState { NormalCard = 0, AddCard = 1 };
    enum InlineTextField { NoInlineField = 0, TitleField = 1, DescriptionField = 2 };

    explicit QuickStartTileWidget(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    void setImagePath(const QString& path);
    void setJsonPath(const QString& path);
    void setVisualState(VisualState state);
    void setEditingEnabled(bool enabled);
    void setEditorActionButtonsVisible(bool visible);

    void refreshTextEditingUi();
    void applyInlineFieldVisibility();
    void onEditableTextChanged();
    void switchToInlineEdit(InlineTextField field);
    void cancelInlineEdit();
    void abandonInlineEditingIfAny();
    void updateImage();
    void updateImagePixmapIfNeeded();

    // The prompt's identity inside its collection; set and read by the grid.
    void setSeed(const QString& seed) { m_seed = seed; }
    QString seed() const { return m_seed; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QString imagePath() const { return m_imagePath; }
    QString jsonPath() const { return m_jsonPath; }
    VisualState visualState() const { return m_visualState; }
    bool editingEnabled() const { return m_editingEnabled; }
    bool isEditable() const { return m_editingEnabled && m_visualState == NormalCard; }
    InlineTextField inlineField() const { return m_inlineField; }
    // The text in the open inline editor (empty without one).
    QString inlineEditorText() const;
    // Reopens an inline editor with text typed earlier (a rebuilt card takes
    // over its predecessor's unsaved edit); nothing when not editable.
    void restoreInlineEdit(InlineTextField field, const QString& text, bool focus);

    QLabel* thumbnailLabel() const { return m_thumbnail; }
    // Decodes the card's picture; busy while it is read.
    tl::background_picture_reader* pictureReader() const { return m_pictureReader; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QLineEdit* titleEditor() const { return m_titleEdit; }
    QLineEdit* descriptionEditor() const { return m_descriptionEdit; }
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* revealButton() const { return m_revealButton; }
    QToolButton* saveNameButton() const { return m_saveNameButton; }
    QToolButton* saveDescriptionButton() const { return m_saveDescriptionButton; }

    // Whether a drag carries a picture the card takes (image data or a local
    // file with a picture suffix, compared case-insensitively).
    static bool mimeCarriesImage(const QMimeData* mime);
    // The picture a drop carries: its image data, else the first local file that loads.
    static QImage imageFromMime(const QMimeData* mime);

signals:
    void loadRequested();
    void addRequested();
    void editRequested();
    void revealInFileBrowserRequested(QString filePath);
    void cardTextSaveRequested(QString name, QString titleDescription);
    void thumbnailChangeRequested(QImage image);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The thumbnail label's own look (without a drop highlight).
    static QString thumbnailSheet();
    void fitDescription();
    void placeActionButtons();
    void saveTitle();
    void saveDescription();
    void closeInlineEdit();
    void setDropHighlight(bool on);
    bool acceptsDrag(const QMimeData* mime) const;
    void onPictureRead(quint64 request, const QImage& picture);

    QLabel* m_thumbnail = nullptr;
    QToolButton* m_editButton = nullptr;
    QToolButton* m_revealButton = nullptr;
    QWidget* m_titleRow = nullptr;
    QWidget* m_descriptionRow = nullptr;
    QToolButton* m_saveNameButton = nullptr;
    QToolButton* m_saveDescriptionButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    tl::background_picture_reader* m_pictureReader = nullptr;
    quint64 m_pictureRequest = 0;

    QString m_title;
    QString m_description;
    QString m_imagePath;
    QString m_jsonPath;
    QString m_seed;
    QPixmap m_source;
    int m_cachedThumbWidth = -1;
    int m_cachedThumbHeight = -1;
    int m_cachedDescriptionWidth = -1;
    bool m_pressed = false;
    VisualState m_visualState = NormalCard;
    bool m_editingEnabled = false;
    bool m_dropHighlight = false;
    InlineTextField m_inlineField = NoInlineField;
};
