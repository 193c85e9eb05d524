#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSettings>
#include <QString>

#include <functional>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPoint;
class QPushButton;
class SystemPromptManager;
class SystemPromptWidget;
class SystemTextEdit;
class button_round_vireo;

namespace tl {
class native_button_combobox;
namespace api_proxy {
class api_proxy;
class handle;
} // namespace api_proxy
} // namespace tl

// "AI Prompt Assistant": sends an instruction (with the selected assistant
// system prompt appended) to a text model of the AI proxy, to write a new
// image prompt or rewrite one, and hands the answer to the opener through
// applyRequested. One request runs at a time; answers of abandoned or
// superseded requests are dropped. The text-model choice and the system-prompt
// selection persist at Apply and are undone by Cancel.
//
// Opener: build it on the stack, setModelTokenPrices, setPromptToBeEdited with
// the current prompt, connect applyRequested, exec().
class DialogPromptAI : public QDialog
{
    Q_OBJECT

public:
    using ModelList = QList<QPair<QString, QString>>; // (model id, display name)

    DialogPromptAI(tl::api_proxy::api_proxy* proxy, const QString& textModelId, const ModelList& textModels,
                   QSettings* settings, const QString& assistantSystemPromptFolder, QWidget* parent = nullptr);
    ~DialogPromptAI() override;

    void setModelTokenPrices(const QMap<QString, int>& prices);
    void setTokenPrice(int price);
    void setPromptToBeEdited(const QString& prompt);
    QString promptToBeEdited() const { return m_promptToBeEdited; }
    QString originalPrompt() const { return m_originalPrompt; }

    void selectTextModel(const QString& id);
    QString selectedTextModelId() const { return m_selectedModelId; }
    QString displayNameForModelId(const QString& id) const;

    QString commandText() const;
    void setCommandText(const QString& text);
    QString resultText() const;
    void setResultText(const QString& text);

    QString assistantSystemPrompt() const;
    QString assistantSystemPromptName() const;

    bool isPromptRequestInFlight() const { return m_activeRequestId >= 0; }
    bool isUsableResultPrompt() const;

    void onModelSelectionChanged();
    void updateButtonPriceTexts();

    void setPromptRequestBusy(bool busy);
    void setStatusMessage(const QString& text, bool isError);
    void clearStatusMessage();

    void startSendPrompt(const QString& text);
    void startEditPromptWithBase(const QString& base);
    void onPromptRequestFinished(long long requestId, tl::api_proxy::handle* handle);
    void abandonActivePromptRequest();
    void disconnectActivePromptRequest();

    void beginTextModelSession();
    void persistSelectedTextModel();
    void rollbackTextModelSession();
    void persistSystemPromptUiAndEmitApplyRequested();
    void finalizeAppliedSession();

    // The answer without links to the AI proxy: web addresses on serviceHost
    // and "/proxy/<model id>" paths, matched in any letter case. An empty host
    // removes only the paths. Nothing else is touched (no trimming).
    static QString cleanAnswerText(const QString& text, const QString& serviceHost);

    // The parts, for the opener's placement and for tests.
    SystemPromptManager* systemPromptManager() const { return m_manager; }
    SystemPromptWidget* systemPromptWidget() const { return m_picker; }
    SystemTextEdit* instructionEdit() const { return m_instruction; }
    SystemTextEdit* resultEdit() const { return m_result; }
    QLabel* statusLabel() const { return m_status; }
    tl::native_button_combobox* modelComboBox() const { return m_modelCombo; }
    button_round_vireo* newPromptButton() const { return m_newPrompt; }
    button_round_vireo* editPromptButton() const { return m_editPrompt; }
    button_round_vireo* cancelButton() const { return m_cancel; }
    button_round_vireo* applyButton() const { return m_apply; }
    button_round_vireo* applyAndCloseButton() const { return m_applyAndClose; }
    QPushButton* copyButton() const { return m_copy; }

    // Chooses between "Edit result" and "Edit original": given the menu and
    // where it opens, returns the chosen entry (null when dismissed). Empty
    // hook: the menu runs modally. Tests replace it.
    std::function<QAction*(QMenu&, const QPoint&)> choose_edit_base;

signals:
    void applyRequested(QString resultText);

public slots:
    void onCancelClicked();
    void onApplyClicked();
    void onApplyAndCloseClicked();
    void onNewPromptClicked();
    void onEditPromptClicked();
    void onCopyResultClicked();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void setupModelSelector(QBoxLayout* layout);
    void onSystemPromptEditorVisibilityChanged();
    // The host of the proxy's configured service root, empty without one.
    QString serviceHost() const;

    tl::api_proxy::api_proxy* m_proxy = nullptr;
    QString m_selectedModelId;
    ModelList m_models;
    QPointer<QSettings> m_settings;

    SystemPromptManager* m_manager = nullptr;
    SystemPromptWidget* m_picker = nullptr;

    QMap<QString, int> m_prices;
    int m_currentPrice = 0;
    QString m_promptToBeEdited;
    QString m_originalPrompt;

    bool m_textModelSessionBegun = false;
    bool m_sessionHadTextModel = false;
    QString m_sessionTextModel;

    long long m_activeRequestId = -1;
    long long m_requestCounter = 0;
    QPointer<tl::api_proxy::handle> m_activeHandle;

    int m_extraHeight = 0;

    QLabel* m_instructionLabel = nullptr;
    SystemTextEdit* m_instruction = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_copy = nullptr;
    SystemTextEdit* m_result = nullptr;
    button_round_vireo* m_newPrompt = nullptr;
    button_round_vireo* m_editPrompt = nullptr;
    button_round_vireo* m_cancel = nullptr;
    button_round_vireo* m_apply = nullptr;
    button_round_vireo* m_applyAndClose = nullptr;
    tl::native_button_combobox* m_modelCombo = nullptr;
};
