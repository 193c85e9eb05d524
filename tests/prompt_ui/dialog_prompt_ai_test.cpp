// The AI prompt assistant against the fake AI proxy: what it sends, what it
// takes from the answers, and what Apply keeps and Cancel undoes.
#include "api_proxy/proxy_fixture.h"
#include "dialog_prompt_ai.h"
#include "qt_print.h"
#include "storage_paths.h"
#include "system_prompt_manager.h"
#include "system_prompt_settings_keys.h"
#include "system_text_edit.h"
#include "wait_until.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/native_button_combobox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// Named, not anonymous: test sources are compiled together in batches.
namespace dialog_prompt_ai_test {

const QString kGpt = vireo_test::text_model_id;
const QString kClaude = QStringLiteral("a485b3ff1a3fa504a5a9153b2890f0cca8a828ca");
const DialogPromptAI::ModelList kModels{{kGpt, "Chat GPT 4.1"}, {kClaude, "Claude Opus 4.8 Standard"}};
const QString kModelKey = prompt_assistant_settings_keys::kTextModelId;

// Gives each test a clean settings store, an empty prompt folder and a dialog talking to the fake
// proxy. Tests call open first, press the dialog's buttons, call settle to let the answer come in,
// and then compare what the proxy received with what the dialog shows.
class Assistant : public vireo_test::ProxyTest
{
protected:
    Assistant()
    {
        // The settings and the prompt folder live outside the fixture object, so leftovers of an
        // aborted run would reach this test; they are cleared at both ends.
        settings.clear();
        QDir(folder).removeRecursively();
        proxy.texts = QStringList{"A red fox in the snow."};
    }
    ~Assistant() override
    {
        // The dialog works on the settings and the folder, so it has to be gone before they are
        // wiped.
        dialog.reset();
        settings.clear();
        QDir(folder).removeRecursively();
    }

    // Shown (which begins its sessions), signed in at the fake.
    DialogPromptAI& open(const DialogPromptAI::ModelList& models = kModels, QString const& model = kGpt)
    {
        // Signing in is needed only once per test, even when a test opens several dialogs one
        // after another.
        if (!signed_in) {
            ready();
            signed_in = true;
        }
        // The old dialog is destroyed first. make_unique alone would build the new one while the
        // old one still shared its settings and folder.
        dialog.reset();
        dialog = std::make_unique<DialogPromptAI>(&service, model, models, &settings, folder);
        dialog->show();
        return *dialog;
    }

    // Adds an assistant system prompt through the dialog's picker and selects it.
    void addSystemPrompt(QString const& name, QString const& text)
    {
        // Goes through the picker's own editor, so the file and the selection are stored by the
        // same code a user would trigger.
        SystemPromptWidget* picker = dialog->systemPromptWidget();
        picker->openEditorForNew();
        picker->nameEdit()->setText(name);
        picker->textEdit()->setPlainText(text);
        ASSERT_TRUE(picker->saveFromEditor(true));
    }

    // Waits for the request to be answered and taken.
    void settle()
    {
        // click() returns before the answer is there; the request ends only once the event loop
        // has delivered it.
        EXPECT_EVENTUALLY(!dialog->isPromptRequestInFlight(), 10000);
    }

    QStringList sentPrompts(QString const& model = kGpt) const
    {
        // Collects the prompt field of each request body sent to one model, so a test can compare
        // the whole list and notice any request too many.
        QStringList prompts;
        for (QJsonObject const& body : proxy.bodies("/proxy/" + model))
            prompts << body.value("prompt").toString();
        return prompts;
    }

    QSettings settings;
    QString folder = tl::storage_paths::path(tl::storage_paths::kSystemPromptsAssistant);
    // Declared after the settings and the folder it uses, so it would also be destroyed before
    // them.
    std::unique_ptr<DialogPromptAI> dialog;
    bool signed_in = false;
};

TEST_F(Assistant, TheSystemPromptIsAppendedTrimmedAfterABlankLine)
{
    open().setCommandText("  A fox  ");
    // The first request goes out without a system prompt: the instruction alone, trimmed to "A
    // fox".
    dialog->newPromptButton()->click();
    settle();
    addSystemPrompt("One line", "  Answer in one line.  \n");
    dialog->newPromptButton()->click();
    settle();
    // Edit Prompt without an instruction sends the placeholder and the base.
    dialog->setCommandText("");
    // Clears the earlier answer: a result that differs from the original would bring up the menu
    // asking which of the two to edit.
    dialog->setResultText("");
    dialog->setPromptToBeEdited(" Cat on a sofa ");
    dialog->editPromptButton()->click();
    settle();
    EXPECT_EQ(sentPrompts(), (QStringList{"A fox", "A fox\n\nAnswer in one line.",
                                          "Please improve my prompt.: Cat on a sofa\n\nAnswer in one line."}));
    // An answer becomes the result and also the text the next edit starts from, replacing " Cat on
    // a sofa ".
    EXPECT_EQ(dialog->promptToBeEdited(), "A red fox in the snow.");
    EXPECT_EQ(dialog->resultText(), "A red fox in the snow.");
    EXPECT_TRUE(dialog->statusLabel()->isHidden());
    // The assistant's prompts are files of their own folder and key.
    EXPECT_TRUE(folder.startsWith(QDir::homePath()));
    EXPECT_TRUE(folder.endsWith("/systemprompts/assistant"));
    // The file takes its name from the prompt's name, not from its id.
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files), QStringList{"One line.json"});
    EXPECT_EQ(settings.value(system_prompt_settings_keys::kSelectedIdAssistant).toString(),
              dialog->systemPromptManager()->systemPromptId());
    // Image prompts keep their selection under a key of their own, which choosing an assistant
    // prompt must not create.
    EXPECT_FALSE(settings.contains(system_prompt_settings_keys::kSelectedIdImage));
}

TEST_F(Assistant, AnswerCleaningRemovesProxyLinksInAnyCase)
{
    // An id counts only at its full length of 40 characters; the case with 39 stays in the text.
    const QString id40 = QString(40, 'a');
    // Each case gives the answer, the service host and the expected text. A link runs up to the
    // next blank, so port, path and "a,b." go with it, while the blanks on both sides stay: "See",
    // two spaces, "now". With an empty host only the bare /proxy/ paths are removed. An answer
    // with nothing to remove is not even trimmed.
    const struct
    {
        QString text;
        QString host;
        QString cleaned;
    } cases[] = {
        {"See https://api.corvane.example/proxy/x?a=1 now", "api.corvane.example", "See  now"},
        {"See HTTPS://API.Corvane.Example/X now", "api.corvane.example", "See  now"},
        {"at http://api.corvane.example:8080/a,b.", "api.corvane.example", "at "},
        {"https://apixcorvane.example/x", "api.corvane.example", "https://apixcorvane.example/x"}, // dots are literal
        {"https://other.example/x stays", "api.corvane.example", "https://other.example/x stays"},
        {"model /PROXY/" + id40 + " end", "api.corvane.example", "model  end"},
        {"short /proxy/" + QString(39, 'b') + " kept", "api.corvane.example",
         "short /proxy/" + QString(39, 'b') + " kept"},
        {"no host /proxy/" + id40 + " https://api.corvane.example/x", "", "no host  https://api.corvane.example/x"},
        {"  untouched  \n", "api.corvane.example", "  untouched  \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogPromptAI::cleanAnswerText(c.text, c.host), c.cleaned) << c.text.toStdString();
}

TEST_F(Assistant, AnswersLoseLinksOnTheConfiguredServiceHost)
{
    open();
    // The fake's root is "http://127.0.0.1:<port>".
    QString const host_link = "HTTP" + proxy.root().mid(4) + "/proxy/" + kGpt + "?x=1";
    proxy.texts = QStringList{"Fox. " + host_link + " /Proxy/" + QString(kGpt).toUpper() + " done"};
    dialog->setCommandText("fox");
    dialog->newPromptButton()->click();
    settle();
    // Three spaces remain: the one before the link, the one between the link and the path, and the
    // one after the path.
    EXPECT_EQ(dialog->resultText(), "Fox.   done");
}

TEST_F(Assistant, AStaleAnswerIsDropped)
{
    open().setCommandText("fox");
    dialog->newPromptButton()->click();
    settle();
    ASSERT_EQ(dialog->resultText(), "A red fox in the snow.");

    // The old result stays on show while the second request runs, which lets the checks below tell
    // whether the stale text replaced it.
    proxy.texts = QStringList{"Second answer."};
    dialog->newPromptButton()->click();
    ASSERT_TRUE(dialog->isPromptRequestInFlight());
    // A handle that the dialog did not start. QPointer turns null when the object is deleted,
    // which is how its release is noticed further down.
    QPointer<tl::api_proxy::handle> stale = new tl::api_proxy::handle(&service);
    stale->result_text = QStringLiteral("Stale answer.");
    // Delivers the foreign handle directly, as a late answer would arrive. The dialog has to
    // compare it with the handle it is waiting for, and neither end the running request nor take
    // the text.
    dialog->onPromptRequestFinished(0, stale);
    EXPECT_TRUE(dialog->isPromptRequestInFlight());
    EXPECT_EQ(dialog->resultText(), "A red fox in the snow.");
    // Even a dropped handle is released by the dialog; otherwise it would live on as a child of
    // the service.
    EXPECT_EVENTUALLY(stale.isNull(), 5000);
    settle();
    EXPECT_EQ(dialog->resultText(), "Second answer.");
}

TEST_F(Assistant, CancellingARunningRequestDropsItsAnswer)
{
    // A message box would block the test, so one that does appear is answered and reported as a
    // failure: cancelling must stay silent.
    tl::scoped_message_box_answerer none([](QMessageBox& box) {
        ADD_FAILURE() << "unexpected box: " << box.text().toStdString();
        return QMessageBox::Ok;
    });
    open().setCommandText("fox");
    dialog->newPromptButton()->click();
    dialog->newPromptButton()->click(); // ignored while the first runs
    EXPECT_FALSE(dialog->newPromptButton()->isEnabled());
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->instructionEdit()->isReadOnly());
    EXPECT_EQ(dialog->statusLabel()->text(), "Processing...");
    // The running handle is a child of the service, not of the dialog. It is fetched now because
    // the dialog forgets it on cancel.
    QPointer<tl::api_proxy::handle> running = service.findChild<tl::api_proxy::handle*>();
    ASSERT_TRUE(running);

    // Cancel closes the dialog and ends its waiting at once, but the handle itself lives on until
    // the reply is in.
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isPromptRequestInFlight());
    EXPECT_TRUE(dialog->statusLabel()->isHidden());
    EXPECT_TRUE(running->is_cancelled);
    EXPECT_EVENTUALLY(running.isNull(), 10000); // answered, then freed unread
    // One request in all: the second click above sent nothing.
    EXPECT_EQ(sentPrompts().size(), 1);
    EXPECT_TRUE(dialog->resultText().isEmpty());
}

TEST_F(Assistant, CancelRestoresTheTextModelSetting)
{
    const struct
    {
        bool stored;
        QString value;
    } cases[] = {{false, ""}, {true, kGpt}, {true, "someone-else"}};
    // Covers a setting that was absent, one that names a known model, and one that names a model
    // not on the list. Each must come back as it was, including the unknown id.
    for (const auto& c : cases) {
        settings.clear();
        if (c.stored)
            settings.setValue(kModelKey, c.value);
        open();
        ASSERT_NE(dialog->modelComboBox(), nullptr);
        // The buttons follow the order of the model list, so index 1 is the second model.
        QList<QPushButton*> choices = dialog->modelComboBox()->get_buttons();
        ASSERT_EQ(choices.size(), 2);
        EXPECT_EQ(choices.at(1)->text(), "Claude Opus 4.8 Standard");
        choices.at(1)->click();
        EXPECT_EQ(dialog->selectedTextModelId(), kClaude);
        EXPECT_EQ(dialog->modelComboBox()->text, "Claude Opus 4.8 Standard");
        dialog->reject();
        // Checked apart from the value, since a missing key and an empty string both read as "".
        // Cancel has to remove a key that did not exist before.
        EXPECT_EQ(settings.contains(kModelKey), c.stored);
        EXPECT_EQ(settings.value(kModelKey).toString(), c.value);
    }

    // A dialog closed before it was ever shown has no session to undo.
    {
        // The store still holds "someone-else" from the last round above. Rejecting a dialog that
        // began no session must not write its own model or remove the key.
        DialogPromptAI unshown(&service, kClaude, kModels, &settings, folder);
        unshown.reject();
        EXPECT_EQ(settings.value(kModelKey).toString(), "someone-else");
    }

    // Apply stores the choice; a later Cancel keeps it.
    settings.clear();
    open();
    dialog->selectTextModel(kClaude);
    // Apply also moves the point that Cancel returns to, so the later switch to the other model is
    // undone only as far as this choice.
    dialog->onApplyClicked();
    EXPECT_EQ(settings.value(kModelKey).toString(), kClaude);
    dialog->selectTextModel(kGpt);
    dialog->reject();
    EXPECT_EQ(settings.value(kModelKey).toString(), kClaude);
}

TEST_F(Assistant, CancelUndoesTheSystemPromptChoiceOfTheSession)
{
    open();
    addSystemPrompt("Terse", "Be terse.");
    dialog->onApplyClicked(); // confirmed: the session ends
    // Selects "None" after the session has ended, so that the next show begins with no selection
    // to remember.
    dialog->systemPromptWidget()->setSelectedById(QString(), true);
    dialog->hide();
    dialog->show(); // a new session with "None"
    addSystemPrompt("Lyrical", "Be lyrical.");
    // The session began without a selection, and Cancel leaves the newer choice standing instead
    // of clearing it.
    dialog->reject();
    EXPECT_EQ(dialog->assistantSystemPromptName(), "Lyrical") << "a None snapshot is not restored";

    dialog->show();
    SystemPromptWidget* picker = dialog->systemPromptWidget();
    const QString lyrical = picker->selectedItem().id;
    // This session began with "Lyrical" selected, so its snapshot is not empty. Deleting the
    // prompt clears the selection, and Cancel has to bring back both the item with its old id and
    // its text.
    picker->deleteItem(lyrical);
    EXPECT_TRUE(picker->selectedItem().id.isEmpty());
    dialog->reject();
    EXPECT_EQ(picker->selectedItem().id, lyrical) << "the deleted selection comes back";
    EXPECT_EQ(dialog->assistantSystemPrompt(), "Be lyrical.");
}

TEST_F(Assistant, ApplyHandsOverTheResultWhichBecomesTheOriginal)
{
    open();
    // Records what the dialog hands to its user through the signal; the count also shows that one
    // press emits once.
    QSignalSpy applied(dialog.get(), &DialogPromptAI::applyRequested);
    dialog->setPromptToBeEdited("A cat");
    dialog->setResultText("  A cat on a roof \n");
    // A known clipboard text, so the press on Copy below can show that an empty result does not
    // overwrite it.
    QGuiApplication::clipboard()->setText("before");
    dialog->onApplyClicked();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).at(0).toString(), "A cat on a roof");
    EXPECT_EQ(dialog->originalPrompt(), "A cat on a roof");
    // Apply moves the trimmed text to the original and empties the result, and the dialog stays
    // open for another round.
    EXPECT_TRUE(dialog->resultText().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    dialog->setCommandText("Make it night");
    dialog->editPromptButton()->click();
    settle();
    // With no result to edit, the original is taken without asking: the instruction, a colon and a
    // space, then the text just applied.
    EXPECT_EQ(sentPrompts().value(0), "Make it night: A cat on a roof");
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A red fox in the snow.");

    dialog->onApplyAndCloseClicked();
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Unlike plain Apply, applying and closing leaves the result text in place.
    EXPECT_EQ(dialog->resultText(), "A red fox in the snow.");
}

TEST_F(Assistant, EditPromptAsksWhichTextWhenResultAndOriginalDiffer)
{
    open().setCommandText("Warmer");
    dialog->setPromptToBeEdited("Original text");
    dialog->setResultText("Result text");
    QStringList offered;
    QString choice = "Edit original";
    // Stands in for showing the menu: it notes the entries offered and returns the one named in
    // choice, or null as if the menu had been dismissed.
    dialog->choose_edit_base = [&](QMenu& menu, QPoint const&) -> QAction* {
        offered.clear();
        for (QAction* a : menu.actions())
            offered << a->text();
        for (QAction* a : menu.actions())
            if (a->text() == choice)
                return a;
        return nullptr;
    };
    dialog->editPromptButton()->click();
    settle();
    EXPECT_EQ(offered, (QStringList{"Edit result", "Edit original"}));
    // The answer has just replaced both the result and the original; this makes them differ again
    // so that the menu comes up.
    dialog->setResultText("Result text");
    choice = "Edit result";
    dialog->editPromptButton()->click();
    settle();
    // An empty choice matches no entry, so the chooser returns null.
    choice.clear(); // dismissed: nothing is sent
    dialog->setResultText("Result text");
    dialog->editPromptButton()->click();
    EXPECT_FALSE(dialog->isPromptRequestInFlight());
    // Two requests for three presses, and each carries the text that was picked for it.
    EXPECT_EQ(sentPrompts(), (QStringList{"Warmer: Original text", "Warmer: Result text"}));
}

TEST_F(Assistant, RefusalsAndFailuresAreReported)
{
    QStringList boxes;
    // Answers each box and keeps its title and text joined by a bar, so the tests can compare both
    // at once and also the number of boxes.
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    open();
    // Both presses are refused before anything is sent, so there is no answer to wait for, only a
    // box for each.
    dialog->newPromptButton()->click(); // no instruction
    dialog->setPromptToBeEdited("");
    dialog->editPromptButton()->click(); // nothing to edit
    EXPECT_EQ(boxes, (QStringList{"AI Prompt Assistant|Please enter specific instructions in the command field.",
                                  "AI Prompt Assistant|Result prompt is empty, please use the buttons to generate "
                                  "Result first."}));
    boxes.clear();

    // The service refuses.
    proxy.push_service_error("/proxy/" + kGpt, 3, "Out of tokens");
    dialog->setCommandText("fox");
    dialog->newPromptButton()->click();
    settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(dialog->statusLabel()->isHidden());
    EXPECT_EQ(dialog->statusLabel()->styleSheet(), "color:rgb(255,120,120);");
    // For a refusal by the service, the box and the status line carry the same text.
    EXPECT_EQ(boxes.at(0), "AI Prompt Assistant|" + dialog->statusLabel()->text());
    // A failed request must release the buttons, or the user could not try again.
    EXPECT_TRUE(dialog->newPromptButton()->isEnabled());
    boxes.clear();

    // A model the client does not know.
    dialog->selectTextModel("unknown-model");
    dialog->newPromptButton()->click();
    // Here the status line adds "Error: ", while the box has the bare message. The failure is
    // known at once, without waiting for the service.
    EXPECT_EQ(dialog->statusLabel()->text(), "Error: Text model not available. Please try again later.");
    EXPECT_EQ(boxes, QStringList{"AI Prompt Assistant|Text model not available. Please try again later."});
    EXPECT_FALSE(dialog->isPromptRequestInFlight());

    // No client at all.
    DialogPromptAI offline(nullptr, kGpt, kModels, &settings, folder);
    // A dialog without a service can still be built and used; pressing the button reports the
    // problem instead of reaching through the null pointer.
    offline.setCommandText("fox");
    offline.newPromptButton()->click();
    EXPECT_EQ(offline.statusLabel()->text(), "Error: API proxy or text model not available.");
}

TEST_F(Assistant, AFailureShowsTheServiceTextAsItCameAndMovesNothingUnderIt)
{
    QList<Qt::TextFormat> formats;
    QStringList texts;
    // The format is recorded along with the text, because with automatic detection Qt would take
    // these tags for rich text.
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        formats << box.textFormat();
        texts << box.text();
        return QMessageBox::Ok;
    });
    open();
    // Lets the first layout finish, so that the error arrives in a dialog with settled sizes.
    QApplication::processEvents();
    // Holds markup, to show that it is not rendered, and enough words to need more height when the
    // label is narrow.
    const QString error = "<b>Service</b> stopped <img src=\"x.png\"> a long explanation that wraps onto a second "
                          "line of the status label, or it would if the dialog were narrow enough for it";
    proxy.push_service_error("/proxy/" + kGpt, 3, error);
    dialog->setCommandText("fox");
    dialog->newPromptButton()->click();
    settle();
    // Showing the status line only requests a new layout; the pending events have to run before
    // geometries mean anything.
    QApplication::processEvents();

    // Markup in a service's text is shown as the characters it is.
    QLabel* status = dialog->statusLabel();
    ASSERT_FALSE(status->isHidden());
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.at(0), Qt::PlainText);
    EXPECT_TRUE(texts.at(0).contains("<b>Service</b>"));

    // The status line takes room of its own: the "Prompt:" label and "Copy"
    // keep their height below it.
    QPushButton* copy = dialog->copyButton();
    QLabel* prompt = nullptr;
    // The label is found by its caption.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == "Prompt:")
            prompt = label;
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(status->geometry().intersects(prompt->geometry()));
    EXPECT_FALSE(status->geometry().intersects(copy->geometry()));
    // A layout short of room would squeeze the widgets below their minimum hint instead of
    // overlapping them, so the heights are checked as well.
    EXPECT_GE(copy->height(), copy->minimumSizeHint().height());
    EXPECT_GE(prompt->height(), prompt->minimumSizeHint().height());
    EXPECT_GE(dialog->height(), dialog->minimumSizeHint().height());
}

TEST_F(Assistant, CaptionsShowThePriceOfTheSelectedModel)
{
    open();
    // Only the first model gets a price. The captions show it while that model is selected and
    // drop the brackets altogether for the one without.
    dialog->setModelTokenPrices({{kGpt, 3}});
    EXPECT_EQ(dialog->newPromptButton()->text(), QString::fromUtf8("New Prompt (★3)"));
    EXPECT_EQ(dialog->editPromptButton()->text(), QString::fromUtf8("Edit Prompt (★3)"));
    dialog->selectTextModel(kClaude);
    EXPECT_EQ(dialog->newPromptButton()->text(), "New Prompt");
    EXPECT_EQ(dialog->editPromptButton()->text(), "Edit Prompt");

    // One model: no model row, and requests still go to it.
    DialogPromptAI single(&service, kGpt, {{kGpt, "Chat GPT 4.1"}}, &settings, folder);
    // With nothing to choose from, the accessor returns null, so callers have to check it before
    // use.
    EXPECT_EQ(single.modelComboBox(), nullptr);
    EXPECT_EQ(single.windowTitle(), "AI Prompt Assistant");
    EXPECT_FALSE(single.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(Assistant, TheDialogGrowsWithTheSystemPromptEditor)
{
    open();
    // The height before opening is the floor for the check after closing.
    const int before = dialog->height();
    SystemPromptWidget* picker = dialog->systemPromptWidget();
    picker->toggleButton()->click();
    EXPECT_EQ(picker->textEdit()->parentWidget(), dialog.get()) << "the text area grows with the dialog";
    EXPECT_TRUE(picker->textEdit()->isVisible());
    const int opened = dialog->height();
    // The growth exceeds the editor's own controls because the text area, now part of the dialog,
    // adds its height too.
    EXPECT_GT(opened, before + picker->editorChromeHeightHint());
    picker->toggleButton()->click();
    // Closing returns the text area to the picker and hides it, undoing the move made when it
    // opened.
    EXPECT_EQ(picker->textEdit()->parentWidget(), picker);
    EXPECT_FALSE(picker->textEdit()->isVisible());
    // Back by the height it grew, never below what the layout needs.
    EXPECT_LT(dialog->height(), opened - picker->editorChromeHeightHint());
    // With 400 before, a hint of 100 and 650 when open, the closed dialog must end up under 550
    // and not below 400.
    EXPECT_GE(dialog->height(), before);
    EXPECT_GE(dialog->height(), dialog->minimumSizeHint().height());
}

} // namespace
