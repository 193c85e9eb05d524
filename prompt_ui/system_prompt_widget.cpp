// The picker: construction, the drop-down with its rows, selecting, deleting,
// and lending the editor's text area to a hosting dialog.
#include "system_prompt_widget.h"

#include "dropdown_face.h"
#include "prompt_styles.h"
#include "system_prompt_file_store.h"
#include "system_text_edit.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/clear_layout.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/style_scrollbars.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUuid>

namespace {

const tl::pixel_argb kIconHighlight(0xFFF0F0F0);
const tl::pixel_argb kIconNormal(0xFF818885);

tl::button_dark_flat* makeRowTextButton(const QString& text)
{
    auto* button = new tl::button_dark_flat(text);
    button->set_type(QStringLiteral("blank"));
    // Appended to the sheet the button already has, so its other rules are kept.
    button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton{text-align:left;}"));
    return button;
}

tl::button_dark* makeRowIconButton(const QString& icon, const QString& toolTip)
{
    auto* button = new tl::button_dark(QString());
    button->set_type(QStringLiteral("blank"));
    button->setFixedSize(17, 16);
    button->scale_icon = true;
    button->set_icon(icon, -1, -1, kIconHighlight, kIconNormal);
    button->setToolTip(toolTip);
    return button;
}

QHBoxLayout* makeRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    return row;
}

} // namespace

SystemPromptWidget::SystemPromptWidget(QSettings* settings, QWidget* parent, const QString& selectedIdKey,
                                       tl::SystemPromptFileStore* store)
    : QWidget(parent)
    , m_settings(settings)
    , m_store(store)
    , m_key(selectedIdKey)
{
    // The order matters: rebuildComboItems writes to widgets made by setupUi, and the saved id can
    // be checked only once the items are loaded.
    setupUi();
    loadItemsFromStore();
    if (m_settings)
        m_selectedId = m_settings->value(m_key).toString().trimmed();
    // A stale setting shows "None" but stays until the user chooses.
    if (indexForId(m_selectedId) < 0)
        m_selectedId.clear();
    // Ends in setSelectedById with the id already held, so the drop-down gets its text without a
    // write to the settings or a signal.
    rebuildComboItems();
}

void SystemPromptWidget::setupUi()
{
    // Keeps the closed picker from growing past its size hint; openEditor switches to Expanding
    // and collapseEditor back.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_combo = new tl::native_button_combobox(tr("Select system prompt"), this);
    m_combo->setFixedHeight(31);
    // Reads the text at paint time, so setSelectedById just assigns m_combo->text and calls
    // update().
    m_combo->custom_paint = [this](QPainter& p) { tl::paintDropdownFace(p, m_combo, m_combo->text); };
    row->addWidget(m_combo, 1);

    // Shares the row and the stretch with the drop-down. One of the two is hidden at a time and a
    // hidden widget takes no room, so they swap places without a layout change.
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->hide();
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_nameEdit->setFixedHeight(30);
    m_nameEdit->setPlaceholderText(tr("System Prompt Name"));
    m_nameEdit->setStyleSheet(lineEditStyleSheet(false));
    row->addWidget(m_nameEdit, 1);

    m_confirm = new SystemPromptConfirmButton(this);
    m_confirm->hide();
    m_confirm->setFixedSize(29, 29);
    m_confirm->setToolTip(tr("Save system prompt"));
    row->addWidget(m_confirm);
    row->addSpacing(6);

    m_toggle = new SystemPromptToggleButton(this);
    m_toggle->setFixedSize(29, 29);
    row->addWidget(m_toggle);
    layout->addLayout(row);

    m_nameCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxNameLength), this);
    m_nameCounter->setStyleSheet(prompt_styles::kCounterGrey);
    m_nameCounter->setAlignment(Qt::AlignLeft);
    m_nameCounter->hide();
    layout->addWidget(m_nameCounter);

    m_textHeading = new QLabel(tr("System Prompt Text:"), this);
    m_textHeading->setStyleSheet(QStringLiteral("color:rgb(148,148,148); padding-top: 15px; padding-bottom: 5px;"));
    m_textHeading->hide();
    layout->addWidget(m_textHeading);

    m_textEdit = new SystemTextEdit(this);
    m_textEdit->setStyleSheet(systemTextEditStyleSheet());
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tl::style_scrollbars(m_textEdit);
    m_textEdit->document()->setDocumentMargin(4);
    m_textEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_textEdit->hide();
    layout->addWidget(m_textEdit, 1);

    // Counter and error message sit in one widget, so they move to a hosting dialog and back
    // together. The message is visible only while this footer is.
    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(5);
    auto* counterRow = new QHBoxLayout;
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(10);
    m_textCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxTextLength), m_footer);
    m_textCounter->setStyleSheet(prompt_styles::kCounterGrey);
    counterRow->addWidget(m_textCounter, 0, Qt::AlignVCenter);
    counterRow->addStretch(1);
    footer->addLayout(counterRow);
    m_error = new QLabel(m_footer);
    m_error->setStyleSheet(QStringLiteral("color:rgb(255,100,100);font-size:12px;"));
    m_error->setWordWrap(true);
    m_error->hide();
    footer->addWidget(m_error);
    m_footer->hide();
    layout->addWidget(m_footer);

    connect(m_toggle, &QPushButton::clicked, this, [this] {
        if (m_editorOpen)
            collapseEditor();
        else
            openEditorForNew();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] { saveFromEditor(true); });
    // Connected after the labels exist, since both handlers write to the counters and may hide
    // m_error.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &SystemPromptWidget::updateNameSymbolCount);
    connect(m_textEdit, &QTextEdit::textChanged, this, &SystemPromptWidget::updateSymbolCount);
}

// m_items is a copy and does not follow the store by itself: after a change to the store, call
// this and then rebuildComboItems. Without a store the list is empty.
void SystemPromptWidget::loadItemsFromStore()
{
    m_items.clear();
    if (!m_store)
        return;
    for (const tl::SystemPromptRecord& record : m_store->items())
        m_items.append({record.id, record.name, record.text});
}

void SystemPromptWidget::rebuildComboItems()
{
    tl::clear_layout(m_combo->container_layout);

    auto* none = makeRow();
    tl::button_dark_flat* noneButton = makeRowTextButton(tr("None"));
    connect(noneButton, &QPushButton::clicked, this, [this] {
        // Besides clearing the selection this closes an open editor and drops its unsaved input.
        setSelectedById(QString(), true);
        m_combo->hidePopup();
    });
    none->addWidget(noneButton);
    m_combo->add_layout(none);

    for (const SystemPromptItem& item : qAsConst(m_items)) {
        // The click handlers run long after this loop, when m_items may have been reloaded, so
        // they capture the id by value rather than the item or its index.
        const QString id = item.id;
        auto* row = makeRow();
        tl::button_dark_flat* name = makeRowTextButton(item.name);
        connect(name, &QPushButton::clicked, this, [this, id] {
            setSelectedById(id, true);
            m_combo->hidePopup();
        });
        row->addWidget(name);
        tl::button_dark* edit = makeRowIconButton(QStringLiteral(":/images/icon_pencil.png"), tr("Edit System Prompt"));
        connect(edit, &QPushButton::clicked, this, [this, id] {
            openEditorForEdit(id);
            m_combo->hidePopup();
        });
        row->addWidget(edit);
        tl::button_dark* trash =
            makeRowIconButton(QStringLiteral(":/images/icon_trash.png"), tr("Delete System Prompt"));
        connect(trash, &QPushButton::clicked, this, [this, id] { deleteItem(id); });
        row->addWidget(trash);
        m_combo->add_layout(row);
    }
    // Shows the selection again, because the prompt may have been renamed or removed since the
    // last build. An empty m_selectedId takes the "None" path and closes an open editor.
    setSelectedById(m_selectedId, false);
}

QString SystemPromptWidget::selectedSystemPrompt() const
{
    return selectedItem().text;
}

QString SystemPromptWidget::selectedSystemPromptName() const
{
    return selectedItem().name;
}

QString SystemPromptWidget::selectedSystemPromptId() const
{
    return selectedItem().id;
}

SystemPromptWidget::SystemPromptItem SystemPromptWidget::selectedItem() const
{
    // The empty id means "None" and is not looked up, so it cannot match an item.
    const int index = m_selectedId.isEmpty() ? -1 : indexForId(m_selectedId);
    return index < 0 ? SystemPromptItem{} : m_items.at(index);
}

// Returns the first exact match or -1. The index holds only until the next loadItemsFromStore.
int SystemPromptWidget::indexForId(const QString& id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return i;
    return -1;
}

void SystemPromptWidget::saveSelectedId()
{
    // "None" is stored as an empty string, which refreshFromSettings in the manager reads as no
    // selection.
    if (m_settings)
        m_settings->setValue(m_key, m_selectedId);
}

void SystemPromptWidget::setSelectedById(const QString& id, bool saveToSettings)
{
    // Kept to tell a real change from choosing the same prompt again, which may write the setting
    // but emits no signal.
    const QString previous = m_selectedId;
    if (!id.isEmpty()) {
        const int index = indexForId(id);
        if (index < 0)
            return;
        m_selectedId = id;
        m_combo->text = m_items.at(index).name;
        m_combo->update();
        // Undoes the disabling done by the "None" path below.
        m_textEdit->setEnabled(true);
        if (saveToSettings)
            saveSelectedId();
        if (m_selectedId != previous)
            emit selectedItemChanged();
        return;
    }
    m_selectedId.clear();
    m_combo->text = tr("None");
    m_combo->update();
    m_textEdit->setEnabled(false);
    collapseEditor();
    // Must come before the signal. The manager answers a "None" selection by reading the settings
    // again; with prompt "a" selected before, it would still find "a" there and cache it as
    // selected.
    if (saveToSettings)
        saveSelectedId();
    if (!previous.isEmpty())
        emit selectedItemChanged();
}

bool SystemPromptWidget::deleteItem(const QString& id)
{
    // When the file cannot be moved, the list and the selection stay untouched.
    if (!m_store || !m_store->moveToTrash(id))
        return false;
    loadItemsFromStore();
    // Cleared before the rebuild, so no change is announced.
    if (m_selectedId == id)
        m_selectedId.clear();
    // No signal follows a deletion, so the manager's cached prompt changes at its next update, for
    // example in commitSession.
    saveSelectedId();
    rebuildComboItems();
    return true;
}

void SystemPromptWidget::restoreItemIfMissingAndSelect(const SystemPromptItem& item, bool saveToSettings)
{
    if (item.id.isEmpty())
        return;
    // An item still in the list is left as it is, including edits saved since the snapshot; only a
    // missing one is written back, under its old id.
    if (indexForId(item.id) < 0) {
        if (m_store)
            m_store->upsert({item.id, item.name, item.text});
        loadItemsFromStore();
        rebuildComboItems();
    }
    // If the item did not reach the store, the reloaded list lacks its id and this call leaves the
    // selection unchanged.
    setSelectedById(item.id, saveToSettings);
}

QString SystemPromptWidget::makeId()
{
    // A random UUID of 36 characters, hyphens included, so new prompts need no check against the
    // ids in use.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void SystemPromptWidget::hostPromptTextEditIn(QBoxLayout* layout, int index)
{
    if (!layout)
        return;
    // Already in this layout: only the stretch is set again, so repeated calls do not move the
    // widgets.
    if (m_textEdit->parentWidget() == layout->parentWidget() && layout->indexOf(m_textEdit) >= 0) {
        layout->setStretchFactor(m_textEdit, 1);
        return;
    }
    // Inserting also takes a widget out of its former layout. With index 3 the heading lands at 3,
    // the text at 4 and the footer at 5. The index must not be negative: -1 would append the
    // heading but put the text at 0.
    layout->insertWidget(index, m_textHeading);
    layout->insertWidget(index + 1, m_textEdit, 1);
    layout->insertWidget(index + 2, m_footer);
    // Comes after the moves, since a change of parent affects visibility; the three must match the
    // editor's state again.
    showEditorArea(m_editorOpen);
}

void SystemPromptWidget::reclaimPromptTextEdit()
{
    auto* own = qobject_cast<QVBoxLayout*>(layout());
    // Nothing to do while the text field is still in the picker's own layout, so this may be
    // called without a prior hostPromptTextEditIn.
    if (!own || own->indexOf(m_textEdit) >= 0)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_textHeading, m_textEdit, m_footer})
        if (w->parentWidget() && w->parentWidget()->layout())
            w->parentWidget()->layout()->removeWidget(w);
    // Appended in the order used by setupUi, which puts them back below the name counter.
    own->addWidget(m_textHeading);
    own->addWidget(m_textEdit, 1);
    own->addWidget(m_footer);
    showEditorArea(m_editorOpen);
}

int SystemPromptWidget::editorChromeHeightHint() const
{
    // The height the editor needs besides the text field: 35 for the heading and 20 for the footer
    // give 55. A hint of zero or below counts as 1.
    return qMax(1, m_textHeading->sizeHint().height()) + qMax(1, m_footer->sizeHint().height());
}
