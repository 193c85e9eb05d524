/*
 * Keeps a cached copy of the selected prompt in step with the pickers, which share one store and
 * one settings key. A picker's selectedItemChanged signal updates the cache; when that picker
 * shows "None", the cache is read again from the settings. beginSession has to come before
 * rollbackSession, because its snapshot is what a rollback restores, while commitSession leaves
 * the snapshot in place for endSession to drop. The static functions fit a hosting dialog's height
 * and stretch to the open or closed editor.
 */
#include "system_prompt_manager.h"

#include "system_prompt_file_store.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLayout>

SystemPromptManager::SystemPromptManager(QSettings* settings, const QString& selectedIdKey,
                                         const QString& storeFolder, const QString& legacyItemsKey,
                                         QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_key(selectedIdKey)
    , m_store(new tl::SystemPromptFileStore(this))
{
    m_store->setStoragePath(storeFolder);
    m_store->load();
    if (m_settings && !legacyItemsKey.isEmpty())
        m_store->migrateFromLegacyQSettings(m_settings, legacyItemsKey);
    // Comes last because it looks up the saved id among the store's items, which load and the
    // migration must have settled first.
    refreshFromSettings();
}

SystemPromptWidget* SystemPromptManager::createWidget(QWidget* parent)
{
    auto* widget = new SystemPromptWidget(m_settings, parent, m_key, m_store);
    connect(widget, &SystemPromptWidget::selectedItemChanged, this,
            [this, widget] { updateCachedSelectedFromWidget(widget); });
    // Only the address is used: the widget is already half destroyed.
    connect(widget, &QObject::destroyed, this, [this, widget] { m_sessions.remove(widget); });
    // The widget chose its selection in its constructor, before the connection above existed, so
    // the first value is fetched by hand.
    updateCachedSelectedFromWidget(widget);
    return widget;
}

void SystemPromptManager::beginSession(SystemPromptWidget* widget)
{
    if (!widget)
        return;
    // The snapshot holds name and text as well as the id, so that a prompt deleted during the
    // session can be written back. A second call replaces the earlier snapshot.
    m_sessions.insert(widget, widget->selectedItem());
    updateCachedSelectedFromWidget(widget);
}

bool SystemPromptManager::commitSession(SystemPromptWidget* widget)
{
    if (!widget)
        return true;
    if (!widget->commitOpenEditorForDialogAccept())
        return false;
    // Needed because saving in the editor selects the prompt without emitting selectedItemChanged.
    updateCachedSelectedFromWidget(widget);
    return true;
}

void SystemPromptManager::rollbackSession(SystemPromptWidget* widget)
{
    if (!widget)
        return;
    // Unsaved input is dropped first. Edits already saved to a prompt that still exists remain,
    // since the restore below writes back just a missing one.
    widget->collapseEditor();
    const Item snapshot = m_sessions.value(widget);
    // A session that began with "None" restores nothing.
    if (!snapshot.id.isEmpty())
        widget->restoreItemIfMissingAndSelect(snapshot, true);
    updateCachedSelectedFromWidget(widget);
    m_sessions.remove(widget);
}

void SystemPromptManager::endSession(SystemPromptWidget* widget)
{
    // A null widget is accepted here: the cache is then read from the settings.
    updateCachedSelectedFromWidget(widget);
    m_sessions.remove(widget);
}

void SystemPromptManager::updateCachedSelectedFromWidget(const SystemPromptWidget* widget)
{
    const Item item = widget ? widget->selectedItem() : Item{};
    if (item.id.isEmpty()) {
        refreshFromSettings();
        return;
    }
    m_cached = item;
}

void SystemPromptManager::refreshFromSettings()
{
    // Emptied first, so each early return below, and an id the store does not know, leaves "None".
    m_cached = Item{};
    if (!m_store || m_store->items().isEmpty() || !m_settings || m_key.isEmpty())
        return;
    const QString id = m_settings->value(m_key).toString().trimmed();
    if (id.isEmpty())
        return;
    const tl::SystemPromptRecord record = m_store->itemById(id);
    if (!record.id.isEmpty())
        m_cached = {record.id, record.name, record.text};
}

void SystemPromptManager::adjustDialogVerticalSizeToSizeHint(QDialog* dialog)
{
    if (!dialog || !dialog->layout())
        return;
    // Applies pending layout changes, so the hints read next match the widgets now shown.
    dialog->layout()->activate();
    const int h = qMax(dialog->minimumSizeHint().height(), dialog->sizeHint().height());
    dialog->setMinimumHeight(h);
    // Grows but does not shrink: with a hint of 400 a height of 300 becomes 400, while 500 stays.
    if (dialog->height() < h)
        dialog->resize(dialog->width(), h);
}

void SystemPromptManager::shrinkDialogVerticalSizeToSizeHint(QDialog* dialog)
{
    if (!dialog || !dialog->layout())
        return;
    dialog->layout()->activate();
    const int h = qMax(dialog->minimumSizeHint().height(), dialog->sizeHint().height());
    // The old limits are lifted before resizing: a minimum of 600 left by an earlier call would
    // block a resize to 400. The new height then becomes the minimum.
    dialog->setMinimumHeight(0);
    dialog->setMaximumHeight(QWIDGETSIZE_MAX);
    dialog->resize(dialog->width(), h);
    dialog->setMinimumHeight(h);
}

void SystemPromptManager::setEditorStretchInLayout(QBoxLayout* layout, SystemPromptWidget* widget)
{
    if (!widget)
        return;
    const bool open = widget->isEditorOpen();
    widget->setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    if (layout)
        layout->setStretchFactor(widget, open ? 1 : 0);
    widget->updateGeometry();
}
