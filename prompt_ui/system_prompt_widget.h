#pragma once

#include "tl/widgets/button_round_vireo.h"

#include <QList>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class SystemTextEdit;

namespace tl {
class SystemPromptFileStore;
class native_button_combobox;
} // namespace tl

// The picker of one system-prompt set: a drop-down with "None" and every
// stored prompt (each with edit and delete buttons), and an inline editor for
// a new or an existing prompt. The selection is written to the settings at
// once; the hosting dialog undoes it through its manager's session.
class SystemPromptWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxTextLength = 3000;

    // One prompt as the picker holds it; an empty id stands for "None".
    struct SystemPromptItem
    {
        QString id;
        QString name;
        QString text;
    };

    // The round check button that saves the editor.
    class SystemPromptConfirmButton : public button_round_vireo
    {
    public:
        explicit SystemPromptConfirmButton(QWidget* parent = nullptr);

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    // The round plus button; it turns into a cross while the editor is open.
    class SystemPromptToggleButton : public AnimatedPlusButton
    {
    public:
        explicit SystemPromptToggleButton(QWidget* parent = nullptr);
        void setOpen(bool open);
        bool isOpen() const { return cancel_mode; }
    };

    SystemPromptWidget(QSettings* settings, QWidget* parent, const QString& selectedIdKey,
                       tl::SystemPromptFileStore* store);

    QString selectedSystemPrompt() const;
    QString selectedSystemPromptName() const;
    QString selectedSystemPromptId() const;
    // The selected item, or an all-empty item for "None" or an unknown id.
    SystemPromptItem selectedItem() const;

    // An unknown non-empty id changes nothing; the empty id selects "None".
    void setSelectedById(const QString& id, bool saveToSettings);
    void setSelectedSystemPromptId(const QString& id, bool saveToSettings) { setSelectedById(id, saveToSettings); }
    // Writes a prompt deleted meanwhile back into the store, then selects it.
    void restoreItemIfMissingAndSelect(const SystemPromptItem& item, bool saveToSettings);

    // Closes the editor without saving.
    void collapseEditor();
    void discardOpenEditorWithoutSaving() { collapseEditor(); }
    // True when the editor is closed or could be saved (or was empty and is closed now).
    bool commitOpenEditorForDialogAccept();
    bool saveFromEditor(bool showErrors);
    void openEditorForNew();
    void openEditorForEdit(const QString& id);

    int indexForId(const QString& id) const;
    void saveSelectedId();
    // Deletes a stored prompt: its file goes to the trash.
    bool deleteItem(const QString& id);

    // The editor's heading, text field and footer into a hosting dialog's
    // layout at index (so the text grows with the dialog), and back.
    void hostPromptTextEditIn(QBoxLayout* layout, int index);
    void reclaimPromptTextEdit();
    int editorChromeHeightHint() const;

    static QString makeId();

    bool isEditorOpen() const { return m_editorOpen; }
    QString editingId() const { return m_editingId; }
    QList<SystemPromptItem> items() const { return m_items; }

    // The parts, for the hosting dialog and for tests.
    tl::native_button_combobox* comboBox() const { return m_combo; }
    QLineEdit* nameEdit() const { return m_nameEdit; }
    SystemTextEdit* textEdit() const { return m_textEdit; }
    QLabel* nameCounterLabel() const { return m_nameCounter; }
    QLabel* textCounterLabel() const { return m_textCounter; }
    QLabel* textHeadingLabel() const { return m_textHeading; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* footerWidget() const { return m_footer; }
    SystemPromptConfirmButton* confirmButton() const { return m_confirm; }
    SystemPromptToggleButton* toggleButton() const { return m_toggle; }

    static QString lineEditStyleSheet(bool flagged);

signals:
    void selectedItemChanged();
    void editorVisibilityChanged();

private:
    void setupUi();
    void loadItemsFromStore();
    void rebuildComboItems();
    void updateNameSymbolCount();
    void updateSymbolCount();
    void updateEditorValidationUi();
    bool saveEditorToStore(bool showErrors);
    // Shared by both ways of opening the editor.
    void openEditor(const QString& editingId, const QString& name, const QString& text);
    // The editor's name and text as they would be stored.
    QString editorName() const;
    QString editorText() const;
    void showMissingInput();
    // Heading, text field and footer; a move to another parent hides them.
    void showEditorArea(bool visible);

    QPointer<QSettings> m_settings;
    QPointer<tl::SystemPromptFileStore> m_store;
    QString m_key;
    QList<SystemPromptItem> m_items;
    QString m_selectedId;
    QString m_editingId;
    bool m_editorOpen = false;
    bool m_showValidation = false;

    tl::native_button_combobox* m_combo = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    SystemPromptConfirmButton* m_confirm = nullptr;
    SystemPromptToggleButton* m_toggle = nullptr;
    QLabel* m_nameCounter = nullptr;
    QLabel* m_textHeading = nullptr;
    SystemTextEdit* m_textEdit = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_textCounter = nullptr;
    QLabel* m_error = nullptr;
};
