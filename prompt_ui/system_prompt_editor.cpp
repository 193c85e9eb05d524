// The picker's inline editor: opening and closing, the character counters,
// the missing-input marks and saving into the store.
#include "system_prompt_widget.h"

#include "prompt_styles.h"
#include "system_prompt_file_store.h"
#include "system_text_edit.h"

#include "tl/widgets/native_button_combobox.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {

// Setting a style sheet makes Qt polish the widget again even when the text is the same, and the
// callers here run on each text change, so an equal sheet is skipped.
void setStyleSheetIfChanged(QWidget* w, const QString& sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

} // namespace

QString SystemPromptWidget::lineEditStyleSheet(bool flagged)
{
    return QStringLiteral("QLineEdit{background-color:rgb(52,52,52);border:2px solid %1;border-radius:5px;"
                          "font-size:14px;color:rgb(255,255,255);padding:5px;}")
        .arg(flagged ? QStringLiteral("rgb(255,100,100)") : QStringLiteral("rgb(100,100,100)"));
}

// The empty id marks a new prompt: saveEditorToStore then makes an id instead of reusing one.
void SystemPromptWidget::openEditorForNew()
{
    openEditor(QString(), QString(), QString());
}

void SystemPromptWidget::openEditorForEdit(const QString& id)
{
    const int index = indexForId(id);
    if (index < 0)
        return;
    const SystemPromptItem item = m_items.at(index);
    openEditor(item.id, item.name, item.text);
    // Comes after openEditor, which sets the name and the focus, so that typing replaces the old
    // name.
    m_nameEdit->selectAll();
}

void SystemPromptWidget::openEditor(const QString& editingId, const QString& name, const QString& text)
{
    // Selecting "None" disables the text field, and a new prompt can be opened from that state.
    m_textEdit->setEnabled(true);
    m_combo->hide();
    m_nameEdit->show();
    m_nameCounter->show();
    m_confirm->show();
    m_editingId = editingId;
    // Cleared before the fields are filled: their textChanged handlers call
    // updateEditorValidationUi, which would otherwise mark a field that is still empty.
    m_showValidation = false;
    m_nameEdit->setText(name);
    m_textEdit->setPlainText(text);
    m_error->hide();
    // Called by hand because setText emits no textChanged when the text stays the same, as with a
    // new prompt after collapseEditor has cleared the name.
    updateEditorValidationUi();
    updateNameSymbolCount();
    updateSymbolCount();
    m_editorOpen = true;
    showEditorArea(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    updateGeometry();
    m_toggle->setOpen(true);
    m_nameEdit->setFocus();
    emit editorVisibilityChanged();
}

void SystemPromptWidget::collapseEditor()
{
    // setSelectedById calls this whenever "None" is applied, so a closed editor must return
    // without announcing a change of visibility.
    if (!m_editorOpen)
        return;
    // Cleared first, so a nested call made during the steps below returns at once. The text field
    // keeps its content; the next openEditor replaces it.
    m_editorOpen = false;
    showEditorArea(false);
    m_showValidation = false;
    m_editingId.clear();
    m_error->hide();
    m_nameEdit->hide();
    m_nameEdit->clear();
    m_nameCounter->hide();
    m_nameCounter->setText(QStringLiteral("0/%1").arg(kMaxNameLength));
    m_nameCounter->setStyleSheet(prompt_styles::kCounterGrey);
    m_combo->show();
    m_confirm->hide();
    updateEditorValidationUi();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    updateGeometry();
    m_toggle->setOpen(false);
    emit editorVisibilityChanged();
}

void SystemPromptWidget::showEditorArea(bool visible)
{
    m_textHeading->setVisible(visible);
    m_textEdit->setVisible(visible);
    m_footer->setVisible(visible);
}

void SystemPromptWidget::updateNameSymbolCount()
{
    // The field's maximum length already holds this to kMaxNameLength, so no cutting is needed.
    // The counter is grey at 39 and orange at 40.
    const int length = m_nameEdit->text().size();
    m_nameCounter->setText(QStringLiteral("%1/%2").arg(length).arg(kMaxNameLength));
    setStyleSheetIfChanged(m_nameCounter, length < kMaxNameLength ? prompt_styles::kCounterGrey : prompt_styles::kCounterOrange);
    updateEditorValidationUi();
}

void SystemPromptWidget::updateSymbolCount()
{
    QString text = m_textEdit->toPlainText();
    // QTextEdit has no length limit of its own, so a paste is cut here: 3005 characters become
    // 3000 and the counter shows "3000/3000" in orange.
    if (text.size() > kMaxTextLength) {
        text.truncate(kMaxTextLength);
        // Without the blocker setPlainText would emit textChanged and enter this method again. It
        // also puts the cursor at the start, hence the move to the end.
        const QSignalBlocker quiet(m_textEdit);
        m_textEdit->setPlainText(text);
        m_textEdit->moveCursor(QTextCursor::End);
    }
    m_textCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxTextLength));
    setStyleSheetIfChanged(m_textCounter, text.size() < kMaxTextLength ? prompt_styles::kCounterGrey : prompt_styles::kCounterOrange);
    updateEditorValidationUi();
}

// Marks appear once showMissingInput has set m_showValidation. From then on a field loses its red
// border as soon as it holds something other than spaces, and when both do, the marking ends and
// the message goes.
void SystemPromptWidget::updateEditorValidationUi()
{
    const bool nameOk = !m_nameEdit->text().trimmed().isEmpty();
    const bool textOk = !m_textEdit->toPlainText().trimmed().isEmpty();
    if (m_showValidation && nameOk && textOk) {
        m_showValidation = false;
        m_error->hide();
    }
    setStyleSheetIfChanged(m_nameEdit, lineEditStyleSheet(m_showValidation && !nameOk));
    setStyleSheetIfChanged(m_textEdit, systemTextEditStyleSheet(m_showValidation && !textOk));
}

QString SystemPromptWidget::editorName() const
{
    return m_nameEdit->text().trimmed();
}

QString SystemPromptWidget::editorText() const
{
    // Cut before trimming, so the result stays within the limit and has no spaces at its ends even
    // when the cut falls next to one.
    return m_textEdit->toPlainText().left(kMaxTextLength).trimmed();
}

void SystemPromptWidget::showMissingInput()
{
    m_showValidation = true;
    updateEditorValidationUi();
    m_error->setText(tr("Please fill in both name and system prompt text."));
    m_error->show();
}

// True means that a prompt was stored and the editor closed. With both fields empty and showErrors
// false the editor closes too, but the result is false, so false alone does not mean that it is
// still open.
bool SystemPromptWidget::saveFromEditor(bool showErrors)
{
    if (!editorName().isEmpty() || !editorText().isEmpty()) {
        if (!saveEditorToStore(showErrors))
            return false;
        m_showValidation = false;
        updateEditorValidationUi();
        collapseEditor();
        return true;
    }
    if (showErrors) {
        showMissingInput();
        return false;
    }
    m_error->hide();
    collapseEditor();
    return false;
}

bool SystemPromptWidget::saveEditorToStore(bool showErrors)
{
    const QString name = editorName();
    const QString text = editorText();
    // True when exactly one of the two is filled. Past this check both are empty or both are
    // filled, so testing the name alone is enough below.
    if (name.isEmpty() != text.isEmpty()) {
        if (showErrors)
            showMissingInput();
        return false;
    }
    if (name.isEmpty()) {
        if (showErrors)
            m_error->hide();
        return false;
    }
    const tl::SystemPromptRecord record{m_editingId.isEmpty() ? makeId() : m_editingId, name.left(kMaxNameLength),
                                        text.left(kMaxTextLength)};
    // On failure the list, the selection and the editor's content stay as they were, so the user
    // can try again.
    if (!m_store || !m_store->upsert(record)) {
        if (showErrors && m_store) {
            const QString why = m_store->lastError();
            m_error->setText(why.isEmpty() ? tr("The system prompt could not be saved.") : why);
            m_error->show();
        }
        return false;
    }
    // Reloaded before the rows are rebuilt, because rebuildComboItems looks up the new selection
    // in m_items.
    loadItemsFromStore();
    // Set before the rebuild: the save selects without announcing a change.
    m_selectedId = record.id;
    m_editingId = record.id;
    saveSelectedId();
    rebuildComboItems();
    return true;
}

// True lets the dialog close. An editor with both fields empty counts as abandoned and is closed
// here, before saveFromEditor could report it as missing input; with one field filled the result
// is false and the marks show.
bool SystemPromptWidget::commitOpenEditorForDialogAccept()
{
    if (!m_editorOpen)
        return true;
    if (!editorName().isEmpty() || !editorText().isEmpty())
        return saveFromEditor(true);
    collapseEditor();
    return true;
}
