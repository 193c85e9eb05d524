#pragma once

#include "popup_combos.h"
#include "snippet.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGridLayout;
class QMenu;
class QPushButton;

namespace tl {

class TaggableTextEdit;

// The prompt editor: one text editor in a rounded frame, five action buttons at its
// right edge, the prompt history as the frame's pop-up, and a row of variant tabs
// ("A", "B", ...) below, each tab one PromptVariant. It keeps the variants and the
// editor in step and reports every change; it never saves or sends anything.
class PromptBox : public QWidget
{
    Q_OBJECT

public:
    enum ActionButton
    {
        PromptSettings = 0,
        AiAssistant = 1,
        LoadFromPicture = 2,
        AddToLibrary = 3,
        History = 4,
    };
    enum ActionButtonState
    {
        Normal = 0,
        Dimmed = 1, // any state other than Normal dims
    };
    using ButtonFactory = std::function<QAbstractButton*(ActionButton)>;

    // The variant row is shown until setAllowVariants(false); the flag is kept for
    // the callers and changes nothing.
    PromptBox(QWidget* parent, bool mainEditor, ButtonFactory factory = {});

    // The owner reads these and adds the history rows to combo().
    const QList<PromptVariant>& variants() const { return m_variants; }
    int activeVariantIndex() const { return m_activeVariant; }
    PromptPopupCombo* combo() const { return m_combo; }
    TaggableTextEdit* editor() const { return m_editor; }
    QWidget* variantTabRow() const { return m_tabRow; }
    QWidget* buttonContainer() const { return m_buttonContainer; }
    QAbstractButton* actionButton(ActionButton which) const;
    QList<QPushButton*> tabButtons() const { return m_tabButtons; }

    void setAllowVariants(bool allow);
    void setActionButtonsVisible(bool visible);
    void setActionButtonState(ActionButton which, ActionButtonState state);
    void setValidationBorderColor(const QColor& colour);
    QColor validationBorderColor() const { return m_borderColour; }

    void setPromptText(const QString& text);
    QString promptText() const;
    QStringList extractReferenceTags() const;

    void setActiveVariant(int index);
    void addVariant();
    void removeVariant(int index);
    void duplicateVariant(int index);
    void resetToSingleCleanTab();
    void setVariants(const QList<PromptVariant>& variants);
    void setVariantEnabled(int index, bool enabled);
    QMap<QString, SnippetPictureVariant> getVariantPictureVariants(int index) const;
    void setVariantPictureVariants(int index, const QMap<QString, SnippetPictureVariant>& states);
    void setVariantModelAndRatio(int index, const QString& modelId, const QString& modelName, int w, int h);
    void setActiveVariantModel(const QString& id, const QString& name);
    void setActiveVariantRatio(int w, int h);
    void updateEditorContent();

    // "A" … "Z", "AA" … "ZZ", "AAA" …; empty for a negative index.
    static QString generateVariantLabel(int index);
    QString variantTabStyleSheet(int index) const;
    static QString addButtonStyleSheet();

    // Fills the context menu of tab `index` (what a right click on the tab opens).
    void fillVariantTabMenu(QMenu& menu, int index);

    // History pop-up.
    void showPopup();
    void refreshPopupLayout();
    void configurePopupButton(QAbstractButton* button, const QString& fullText, const QString& seed);
    void removePopupButtons(const QSet<QString>& seeds);

signals:
    void promptTextChanged(const QString& text);
    void promptSettingsButtonClicked();
    void aiChatButtonClicked();
    void backButtonClicked();
    void plusButtonClicked();
    void menuButtonClicked();
    void variantAboutToChange(int oldIndex, int newIndex);
    void variantChanged(int newIndex, int oldIndex);
    void variantAdded(int index);
    void variantsChanged();

public slots:
    void updateReferences(const QStringList& refs);
    void onVariantTabClicked(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fitFrameContents();
    void ensureTagEditor();
    QAbstractButton* createButton(ActionButton which);
    void setupVariantTabs();
    void updateVariantTabs();
    QPushButton* createVariantTabButton(int index);
    void repositionVariantButtons();
    void updateVariantTabStates();
    void syncVariantLabels();
    void adjustLineEditMargins();
    void paintFrame(QPainter& p);
    void showTabMenu(int index, const QPoint& at);
    bool tabButtonsComplete() const;
    static PromptVariant cleanVariant();

    PromptPopupCombo* m_combo = nullptr;
    QPointer<QAbstractButton> m_buttons[5];
    QWidget* m_tabRow = nullptr;
    QWidget* m_buttonContainer = nullptr;
    QGridLayout* m_buttonGrid = nullptr;
    TaggableTextEdit* m_editor = nullptr;
    int m_historyRowWidth = 0;
    ButtonFactory m_factory;
    QList<PromptVariant> m_variants;
    int m_activeVariant = 0;
    QColor m_borderColour{100, 100, 100};
    QList<QPushButton*> m_tabButtons; // one per variant, then the add button
};

} // namespace tl
