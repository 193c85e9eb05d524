#pragma once

#include "system_prompt_widget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSettings>

class QBoxLayout;
class QDialog;

namespace tl {
class SystemPromptFileStore;
}

// One system-prompt set (image generation or the prompt assistant): its file
// store, the settings key of its selection, a cached copy of the selected
// prompt, and one session per open picker so that a dialog's Cancel can undo
// what the user chose or deleted.
//
// A hosting dialog creates its picker with createWidget, calls beginSession
// when shown, and then either commitSession (keeping the dialog open when it
// fails) followed by endSession, or rollbackSession.
class SystemPromptManager : public QObject
{
    Q_OBJECT

public:
    using Item = SystemPromptWidget::SystemPromptItem;

    SystemPromptManager(QSettings* settings, const QString& selectedIdKey, const QString& storeFolder,
                        const QString& legacyItemsKey, QObject* parent = nullptr);

    SystemPromptWidget* createWidget(QWidget* parent);

    // The cached selection; all empty for "None".
    QString systemPrompt() const { return m_cached.text; }
    QString systemPromptName() const { return m_cached.name; }
    QString systemPromptId() const { return m_cached.id; }
    Item selectedItem() const { return m_cached; }

    void beginSession(SystemPromptWidget* widget);
    bool commitSession(SystemPromptWidget* widget);
    void rollbackSession(SystemPromptWidget* widget);
    void endSession(SystemPromptWidget* widget);
    bool hasSession(const SystemPromptWidget* widget) const { return m_sessions.contains(widget); }

    void updateCachedSelectedFromWidget(const SystemPromptWidget* widget);
    void refreshFromSettings();

    tl::SystemPromptFileStore* store() const { return m_store; }

    static void adjustDialogVerticalSizeToSizeHint(QDialog* dialog);
    static void shrinkDialogVerticalSizeToSizeHint(QDialog* dialog);
    static void setEditorStretchInLayout(QBoxLayout* layout, SystemPromptWidget* widget);

private:
    QPointer<QSettings> m_settings;
    QString m_key;
    tl::SystemPromptFileStore* m_store = nullptr;
    Item m_cached;
    QHash<const SystemPromptWidget*, Item> m_sessions;
};
