// The system-prompt picker and its manager on the real store in the test's
// temporary data folder.
#include "qt_print.h"
#include "storage_paths.h"
#include "system_prompt_file_store.h"
#include "system_prompt_manager.h"
#include "system_prompt_settings_keys.h"
#include "system_text_edit.h"
#include "trash_files.h"

#include "tl/widgets/native_button_combobox.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace system_prompt_widget_test {

const QString kKey = system_prompt_settings_keys::kSelectedIdImage;
// Counter style below the limit. The tests compare whole style sheet strings, so this and the
// orange one must match the widget's character for character.
const QString kGrey = QStringLiteral("color:rgb(146,152,148);font-size:11px;");
const QString kOrange = QStringLiteral("color:rgb(255,165,0);font-size:11px;");
const QString kMissing = QStringLiteral("Please fill in both name and system prompt text.");

// Gives each test an empty store: the settings and the prompt folder are wiped before and after
// it. The manager and the picker are made on first use and then reused, so every helper in one
// test works on the same pair.
class SystemPrompts : public ::testing::Test
{
protected:
    // The members declared further down are constructed before this body runs, so settings and
    // folder can already be used here.
    SystemPrompts()
    {
        settings.clear();
        QDir(folder).removeRecursively();
    }
    ~SystemPrompts() override
    {
        // Reset by hand rather than left to member destruction, so the manager is gone before the
        // settings and files it was built on are wiped.
        manager.reset();
        settings.clear();
        QDir(folder).removeRecursively();
    }

    // Built on the first call, so a test can put settings in place beforehand and see what the
    // manager makes of them when it starts.
    SystemPromptManager& mgr()
    {
        if (!manager)
            manager = std::make_unique<SystemPromptManager>(&settings, kKey, folder,
                                                            system_prompt_settings_keys::kItemsImage);
        return *manager;
    }

    // Returns the same widget on each call. Sessions are begun, committed and rolled back with the
    // widget as argument, so a new one per call would not match.
    SystemPromptWidget* picker()
    {
        if (!widget)
            widget = mgr().createWidget(&host);
        return widget;
    }

    // Through the editor, as the user does it.
    void create(const QString& name, const QString& text)
    {
        picker()->toggleButton()->click();
        picker()->nameEdit()->setText(name);
        picker()->textEdit()->setPlainText(text);
        picker()->confirmButton()->click();
    }

    // The pop-up's rows: "None", then name, pencil and trash of every prompt.
    QList<QPushButton*> rowButtons() { return picker()->comboBox()->get_buttons(); }
    // Button 0 is "None" and each prompt adds three more. For item 1 the name is button 1 + 3 * 1
    // = 4, the pencil 5 and the trash 6. An index past the end gives a null pointer from value().
    QPushButton* nameButton(int item) { return rowButtons().value(1 + 3 * item); }
    QPushButton* pencilButton(int item) { return rowButtons().value(2 + 3 * item); }
    QPushButton* trashButton(int item) { return rowButtons().value(3 + 3 * item); }

    // Sorted by name, so the result can be compared with a literal list whatever order the file
    // system returns.
    QStringList files() const { return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name); }
    QString storedId() const { return settings.value(kKey).toString(); }

    QSettings settings;
    QString folder = tl::storage_paths::path(tl::storage_paths::kSystemPromptsGeneral);
    std::unique_ptr<SystemPromptManager> manager;
    QWidget host;
    SystemPromptWidget* widget = nullptr;
};

TEST_F(SystemPrompts, AnEmptyStoreOffersOnlyNoneAndIgnoresTheSetting)
{
    // An id that no prompt in the store has, set before the first call that builds the manager and
    // the picker.
    settings.setValue(kKey, "gone");
    ASSERT_EQ(rowButtons().size(), 1);
    EXPECT_EQ(rowButtons().at(0)->text(), "None");
    EXPECT_EQ(picker()->comboBox()->text, "None");
    EXPECT_TRUE(picker()->selectedItem().id.isEmpty());
    EXPECT_TRUE(mgr().systemPrompt().isEmpty());
    EXPECT_EQ(storedId(), "gone") << "left until the user chooses";
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(folder.endsWith("/systemprompts/general"));
    EXPECT_TRUE(folder.startsWith(QDir::homePath())) << "the test's temporary data folder";
}

TEST_F(SystemPrompts, CreatingSelectsTheNewPromptAndWritesItsId)
{
    // The session starts before the spies are attached, so the counts below cover only what the
    // editor does.
    mgr().beginSession(picker());
    QSignalSpy changed(picker(), &SystemPromptWidget::selectedItemChanged);
    QSignalSpy editor(picker(), &SystemPromptWidget::editorVisibilityChanged);

    picker()->toggleButton()->click();
    EXPECT_TRUE(picker()->isEditorOpen());
    EXPECT_TRUE(picker()->comboBox()->isHidden());
    EXPECT_FALSE(picker()->nameEdit()->isHidden());
    EXPECT_FALSE(picker()->textEdit()->isHidden());
    EXPECT_FALSE(picker()->confirmButton()->isHidden());
    EXPECT_EQ(picker()->toggleButton()->toolTip(), "Close system prompt editor");
    EXPECT_EQ(editor.count(), 1);

    // The counter takes the raw input: two leading blanks, nine characters and one trailing blank
    // make 12. The saved name and text are trimmed, as the checks after the save show.
    picker()->nameEdit()->setText("  Film look ");
    picker()->textEdit()->setPlainText("  Shot on 35 mm film.\n");
    EXPECT_EQ(picker()->nameCounterLabel()->text(), "12/40");
    picker()->confirmButton()->click();

    EXPECT_FALSE(picker()->isEditorOpen());
    EXPECT_EQ(editor.count(), 2);
    EXPECT_EQ(picker()->toggleButton()->toolTip(), "Create system prompt");
    EXPECT_EQ(picker()->comboBox()->text, "Film look");
    const SystemPromptWidget::SystemPromptItem item = picker()->selectedItem();
    // The id is a lower-case UUID without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(item.id)
                    .hasMatch())
        << item.id.toStdString();
    EXPECT_EQ(item.name, "Film look");
    EXPECT_EQ(item.text, "Shot on 35 mm film.");
    EXPECT_EQ(storedId(), item.id);
    EXPECT_EQ(changed.count(), 0) << "a save selects quietly";
    EXPECT_EQ(files(), QStringList{"Film look.json"});
    // One button for "None" and three for the new prompt.
    EXPECT_EQ(rowButtons().size(), 4);

    // Saving updates the picker and the stored setting, but the manager's cached prompt stays
    // empty until commitSession reads the picker.
    EXPECT_TRUE(mgr().systemPromptId().isEmpty()) << "the manager hears of it at commit";
    EXPECT_TRUE(mgr().commitSession(picker()));
    mgr().endSession(picker());
    EXPECT_EQ(mgr().systemPromptId(), item.id);
    EXPECT_EQ(mgr().systemPrompt(), "Shot on 35 mm film.");
    EXPECT_EQ(mgr().systemPromptName(), "Film look");
}

TEST_F(SystemPrompts, CountersHoldTheLimitsAndTurnOrange)
{
    picker()->toggleButton()->click();
    // One character over the limit: the 41st is dropped, and the counter is orange because the
    // limit is reached, not because it was exceeded.
    picker()->nameEdit()->setText(QString(41, 'n'));
    EXPECT_EQ(picker()->nameEdit()->text().size(), 40);
    EXPECT_EQ(picker()->nameCounterLabel()->text(), "40/40");
    EXPECT_EQ(picker()->nameCounterLabel()->styleSheet(), kOrange);

    picker()->textEdit()->setPlainText(QString(3001, 't'));
    EXPECT_EQ(picker()->textEdit()->toPlainText().size(), 3000);
    EXPECT_EQ(picker()->textEdit()->textCursor().position(), 3000) << "the cursor moves to the end";
    EXPECT_EQ(picker()->textCounterLabel()->text(), "3000/3000");
    EXPECT_EQ(picker()->textCounterLabel()->styleSheet(), kOrange);

    // One below the limit is enough to turn the counter grey again.
    picker()->textEdit()->setPlainText(QString(2999, 't'));
    EXPECT_EQ(picker()->textCounterLabel()->text(), "2999/3000");
    EXPECT_EQ(picker()->textCounterLabel()->styleSheet(), kGrey);

    // The name is still at its full 40 characters here, so this also shows that input exactly at
    // the limit can be saved.
    picker()->confirmButton()->click();
    ASSERT_EQ(picker()->items().size(), 1);
    EXPECT_EQ(picker()->items().at(0).name.size(), 40);
    EXPECT_EQ(picker()->items().at(0).text.size(), 2999);
}

TEST_F(SystemPrompts, MissingInputIsMarkedUntilBothFieldsHaveContent)
{
    picker()->toggleButton()->click();
    // Blanks alone count as a missing name, so only the name field is outlined while the text
    // field keeps its normal style.
    picker()->nameEdit()->setText("   ");
    picker()->textEdit()->setPlainText("Some text");
    EXPECT_FALSE(picker()->saveFromEditor(true));
    EXPECT_TRUE(picker()->isEditorOpen());
    EXPECT_FALSE(picker()->errorLabel()->isHidden());
    EXPECT_EQ(picker()->errorLabel()->text(), kMissing);
    EXPECT_EQ(picker()->nameEdit()->styleSheet(), SystemPromptWidget::lineEditStyleSheet(true));
    EXPECT_EQ(picker()->textEdit()->styleSheet(), systemTextEditStyleSheet(false));

    // Typing a name removes the outline and the message at once, without another attempt to save.
    picker()->nameEdit()->setText("N");
    EXPECT_EQ(picker()->nameEdit()->styleSheet(), SystemPromptWidget::lineEditStyleSheet(false));
    EXPECT_TRUE(picker()->errorLabel()->isHidden());

    // Both empty: both outlined.
    picker()->nameEdit()->clear();
    picker()->textEdit()->clear();
    EXPECT_FALSE(picker()->saveFromEditor(true));
    EXPECT_EQ(picker()->nameEdit()->styleSheet(), SystemPromptWidget::lineEditStyleSheet(true));
    EXPECT_EQ(picker()->textEdit()->styleSheet(), systemTextEditStyleSheet(true));
    // Neither refused save has left a file behind.
    EXPECT_TRUE(files().isEmpty());
}

// Confirming the dialog also saves an open editor. Blank input is dropped and confirmed,
// half-filled input refuses the confirmation, and complete input is saved.
TEST_F(SystemPrompts, ConfirmingWithTheEditorOpen)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool confirmed;
        bool open_after;
    };
    const Case cases[] = {
        {"", "", true, false},          // nothing written: closed and confirmed
        {" ", "\n", true, false},       // blanks count as nothing
        {"Name only", "", false, true}, // the dialog stays open with the message
        {"", "Text only", false, true},
        {"Both", "Text", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.text);
        // The half-filled rows leave the editor open. Without closing it first, the click on the
        // toggle button below would close it instead of opening it for the next row.
        picker()->collapseEditor();
        mgr().beginSession(picker());
        picker()->toggleButton()->click();
        picker()->nameEdit()->setText(c.name);
        picker()->textEdit()->setPlainText(c.text);
        EXPECT_EQ(mgr().commitSession(picker()), c.confirmed);
        EXPECT_EQ(picker()->isEditorOpen(), c.open_after);
        // The message is shown exactly when the editor stayed open, so the blank rows must leave
        // it hidden.
        EXPECT_EQ(picker()->errorLabel()->isHidden(), !c.open_after);
    }
    // The two blank rows were confirmed without writing anything; only the last row makes a file.
    EXPECT_EQ(files(), QStringList{"Both.json"});
    EXPECT_EQ(mgr().systemPromptName(), "Both");
}

TEST_F(SystemPrompts, EditingKeepsTheIdAndTheFileFollowsTheName)
{
    create("Warm", "Use warm colours.");
    const QString id = picker()->selectedItem().id;
    pencilButton(0)->click();
    EXPECT_TRUE(picker()->isEditorOpen());
    EXPECT_EQ(picker()->editingId(), id);
    EXPECT_EQ(picker()->nameEdit()->text(), "Warm");
    // The name is preselected, so typing replaces it.
    EXPECT_EQ(picker()->nameEdit()->selectedText(), "Warm");
    EXPECT_EQ(picker()->textEdit()->toPlainText(), "Use warm colours.");
    picker()->nameEdit()->setText("Golden");
    picker()->confirmButton()->click();
    ASSERT_EQ(picker()->items().size(), 1);
    // The id is what the selection is stored by, so a rename must not change it.
    EXPECT_EQ(picker()->items().at(0).id, id);
    EXPECT_EQ(picker()->items().at(0).name, "Golden");
    // The old Warm.json is gone; a rename must not leave two files for one prompt.
    EXPECT_EQ(files(), QStringList{"Golden.json"});
}

TEST_F(SystemPrompts, DeletingTheSelectedPromptSelectsNoneQuietlyAndTrashesItsFile)
{
    create("Alpha", "First text.");
    create("Beta", "Second text.");
    // Creating Beta has selected it, so Alpha is chosen again to make the deletion hit the
    // selected prompt.
    nameButton(0)->click();
    const QString alpha = picker()->selectedItem().id;
    ASSERT_EQ(picker()->selectedItem().name, "Alpha");
    ASSERT_EQ(storedId(), alpha);
    // The trash may already hold files, so the list from before the deletion is kept and only the
    // difference is examined.
    const QStringList trashedBefore = vireo_test::trashed_files();
    QSignalSpy changed(picker(), &SystemPromptWidget::selectedItemChanged);

    ASSERT_EQ(trashButton(0)->toolTip(), "Delete System Prompt");
    trashButton(0)->click();

    EXPECT_EQ(picker()->comboBox()->text, "None");
    EXPECT_TRUE(picker()->selectedItem().id.isEmpty());
    // Checked apart from the value, because storedId() is empty for a removed key as well.
    // Selecting "None" stores an empty id and keeps the key.
    EXPECT_TRUE(settings.contains(kKey));
    EXPECT_EQ(storedId(), "");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(files(), QStringList{"Beta.json"});
    EXPECT_EQ(rowButtons().size(), 4) << "None and Beta";

    const QStringList added = vireo_test::trashed_since(trashedBefore);
    ASSERT_EQ(added.size(), 1);
    tl::SystemPromptRecord trashed;
    // The trashed file can still be read as a full record, with its id and text, so the prompt
    // could be recovered from it.
    ASSERT_TRUE(tl::SystemPromptFileStore::deserializeFromFile(added.first(), trashed));
    EXPECT_EQ(trashed.id, alpha);
    EXPECT_EQ(trashed.text, "First text.");
}

// The session start must remember the whole prompt and not just its id, since the file is gone by
// the time of the rollback and has to be written again.
TEST_F(SystemPrompts, RollbackBringsBackADeletedSelection)
{
    create("Alpha", "First text.");
    const SystemPromptWidget::SystemPromptItem alpha = picker()->selectedItem();
    mgr().beginSession(picker());
    trashButton(0)->click();
    ASSERT_TRUE(files().isEmpty());
    // A new prompt is left half written in the open editor. The rollback closes the editor and
    // drops the input, so only Alpha.json exists afterwards.
    picker()->toggleButton()->click();
    picker()->nameEdit()->setText("Unsaved");

    mgr().rollbackSession(picker());

    EXPECT_FALSE(picker()->isEditorOpen());
    EXPECT_EQ(files(), QStringList{"Alpha.json"});
    const SystemPromptWidget::SystemPromptItem back = picker()->selectedItem();
    EXPECT_EQ(back.id, alpha.id);
    EXPECT_EQ(back.name, alpha.name);
    EXPECT_EQ(back.text, alpha.text);
    EXPECT_EQ(storedId(), alpha.id);
    EXPECT_EQ(mgr().systemPromptId(), alpha.id);
    // A rollback also ends the session, without a call to endSession.
    EXPECT_FALSE(mgr().hasSession(picker()));
}

TEST_F(SystemPrompts, ANoneSnapshotIsNotRestored)
{
    create("Alpha", "First text.");
    // "None" is selected before the session begins, so there is no prompt to go back to and the
    // later choice of Alpha survives the rollback.
    picker()->setSelectedById(QString(), true);
    mgr().beginSession(picker());
    nameButton(0)->click();
    mgr().rollbackSession(picker());
    EXPECT_EQ(picker()->selectedItem().name, "Alpha");
    EXPECT_EQ(storedId(), picker()->selectedItem().id);
    EXPECT_EQ(mgr().systemPromptName(), "Alpha");
}

TEST_F(SystemPrompts, RollbackRestoresTheSelectionOfTheSessionStart)
{
    create("Alpha", "First text.");
    create("Beta", "Second text.");
    nameButton(0)->click();
    mgr().beginSession(picker());
    nameButton(1)->click();
    // Choosing a row updates the manager at once, unlike a save from the editor, which waits for
    // the commit.
    EXPECT_EQ(mgr().systemPromptName(), "Beta") << "the cache follows the picker";
    mgr().rollbackSession(picker());
    EXPECT_EQ(picker()->selectedItem().name, "Alpha");
    EXPECT_EQ(mgr().systemPromptName(), "Alpha");

    // After a confirmed session nothing is rolled back.
    mgr().beginSession(picker());
    nameButton(1)->click();
    EXPECT_TRUE(mgr().commitSession(picker()));
    mgr().endSession(picker());
    // With the session ended there is no snapshot left, so this call must leave Beta selected.
    mgr().rollbackSession(picker());
    EXPECT_EQ(mgr().systemPromptName(), "Beta");
}

TEST_F(SystemPrompts, TheManagerReadsTheSelectionAndTakesOverLegacySettings)
{
    QVariantList legacy;
    // The older form kept all prompts as a list in the settings. It is written before the first
    // mgr() call, because the manager takes it over when it is created.
    legacy << QVariantMap{{"id", "g1"}, {"name", "Warm"}, {"text", " Use warm colours. "}};
    settings.setValue(system_prompt_settings_keys::kItemsImage, legacy);
    // The padded id still finds the prompt "g1", and the padded text comes back trimmed.
    settings.setValue(kKey, " g1 ");
    EXPECT_EQ(mgr().systemPrompt(), "Use warm colours.");
    EXPECT_EQ(mgr().systemPromptId(), "g1");
    // The list is removed once its prompts are files, so it is not taken over a second time.
    EXPECT_FALSE(settings.contains(system_prompt_settings_keys::kItemsImage));
    EXPECT_EQ(files(), QStringList{"Warm.json"});
    EXPECT_EQ(picker()->comboBox()->text, "Warm");

    // A widget showing "None" lets the setting decide.
    settings.setValue(kKey, "unknown");
    // No widget is given, so the id in the settings is looked up; no prompt has it, and the cached
    // selection becomes empty.
    mgr().updateCachedSelectedFromWidget(nullptr);
    EXPECT_TRUE(mgr().systemPromptId().isEmpty());
}

TEST_F(SystemPrompts, TheEditorAreaMovesIntoTheHostingDialogAndBack)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* p = mgr().createWidget(&dialog);
    layout->addWidget(p);
    layout->addStretch(1);
    dialog.show();
    p->openEditorForNew();
    p->hostPromptTextEditIn(layout, 1);
    // The picker and the stretch already fill places 0 and 1, so the text edit lands after both.
    EXPECT_EQ(layout->indexOf(p->textEdit()), 2);
    EXPECT_EQ(p->textEdit()->parentWidget(), &dialog);
    EXPECT_TRUE(p->textEdit()->isVisibleTo(&dialog));
    EXPECT_GT(p->editorChromeHeightHint(), 2);
    // The editor is closed while its text edit still sits in the dialog, and only then is the text
    // edit taken back.
    p->collapseEditor();
    p->reclaimPromptTextEdit();
    EXPECT_EQ(p->textEdit()->parentWidget(), p);
    // An index of -1 means the layout no longer holds the text edit; a new parent alone would not
    // prove that.
    EXPECT_EQ(layout->indexOf(p->textEdit()), -1);
    EXPECT_FALSE(p->textEdit()->isVisibleTo(&dialog));
}

} // namespace system_prompt_widget_test
