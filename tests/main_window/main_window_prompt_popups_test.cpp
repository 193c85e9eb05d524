/*
 * Checks the two dialogs opened from the prompt box, the system prompt chooser and the AI
 * assistant, and the rules for listing and preselecting text models. The dialogs are modal, so
 * their handlers are queued on a modal_driver before the click or call that opens them, and that
 * call returns once the handler has ended the dialog. The results are then read from the manager,
 * the settings or the prompt box's variants.
 */
#include "prompt_library_fixture.h"

#include "dialog_prompt_ai.h"
#include "fake_ai_proxy.h"
#include "prompt_assistant_models.h"
#include "signed_in_window.h"
#include "system_prompt_file_store.h"
#include "system_prompt_manager.h"
#include "system_prompt_widget.h"

#include <QKeyEvent>
#include <QTest>

namespace main_window_prompt_popups_test {

using PromptPopups = PromptLibraryTest;

// Finds a button by its exact label. A missing one is recorded as a failure and gives null, and
// the callers click the result directly.
QPushButton* button_of(QDialog& d, QString const& text)
{
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The same choice is made three times and differs only in how the dialog ends, so the stored id
// can change only through OK.
TEST_F(PromptPopups, the_system_prompt_dialog_keeps_a_choice_on_ok_and_restores_it_otherwise)
{
    SystemPromptManager& manager = *w->image_system_prompt_manager;
    ASSERT_TRUE(manager.store()->upsert({"id-alpha", "Alpha", "First text."}));
    ASSERT_TRUE(manager.store()->upsert({"id-beta", "Beta", "Second text."}));
    w->settings.setValue(vireo::settings::image_system_prompts_selected_id.name, "id-alpha");
    manager.refreshFromSettings();
    ASSERT_EQ(manager.systemPromptId(), "id-alpha");

    // Picks Beta, then ends the dialog with how.
    auto pick_beta_and = [](std::function<void(QDialog&)> how) {
        return [how](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Image System Prompt");
            EXPECT_EQ(d.minimumWidth(), 480);
            auto* widget = d.findChild<SystemPromptWidget*>();
            ASSERT_TRUE(widget);
            widget->setSelectedById("id-beta", true);
            how(d);
        };
    };
    vireo_test::modal_driver driver;
    driver.then(pick_beta_and([](QDialog& d) { button_of(d, "Cancel")->click(); }))
        .then(pick_beta_and([](QDialog& d) {
            // QDialog turns an Escape key press into a reject, so sending the event takes the same
            // way out as a user's key.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &escape);
        }))
        .then(pick_beta_and([](QDialog& d) { button_of(d, "OK")->click(); }));

    w->prompt_box->actionButton(tl::PromptBox::PromptSettings)->click();
    EXPECT_EQ(manager.systemPromptId(), "id-alpha") << "Cancel";
    // The saved setting is checked besides the manager, since a cancelled choice could otherwise
    // come back at the next start.
    EXPECT_EQ(w->settings.value(vireo::settings::image_system_prompts_selected_id.name).toString(), "id-alpha");
    w->show_image_system_prompt_dialog();
    EXPECT_EQ(manager.systemPromptId(), "id-alpha") << "Escape";
    w->show_image_system_prompt_dialog();
    EXPECT_EQ(manager.systemPromptId(), "id-beta") << "OK";
    EXPECT_EQ(w->settings.value(vireo::settings::image_system_prompts_selected_id.name).toString(), "id-beta");
    // Three openings, three titles: no handler was left waiting and no further dialog appeared.
    EXPECT_EQ(driver.titles.size(), 3);
}

TEST(PromptAssistantModels, sorted_by_name_without_case_and_the_first_model_rule)
{
    // The map is ordered by id, so "id2" coming out ahead of "id1" has to be the work of the sort
    // by name.
    QMap<QString, tl::api_proxy::ai_model_info> models;
    models["id1"].name = "b-model";
    models["id2"].name = "A-Model";
    models["id3"].name = "c";
    QList<QPair<QString, QString>> const pairs = vireo::assistant_text_models(models);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0], qMakePair(QString("id2"), QString("A-Model")));
    EXPECT_EQ(pairs[1].second, "b-model");
    EXPECT_EQ(pairs[2].second, "c");

    QStringList const ids{"id2", "id1", "gpt"};
    struct case_
    {
        std::optional<QString> saved;
        QString default_id;
        QString first;
    };
    // With nothing saved, the default is used if it is listed, else the first id. A saved id wins
    // while it is listed. One that is gone, or saved as an empty string, leads to the first id,
    // "id2", and not to the default "gpt".
    for (case_ const& c : {case_{std::nullopt, "gpt", "gpt"}, case_{std::nullopt, "absent", "id2"},
                           case_{QString("id1"), "gpt", "id1"}, case_{QString("gone"), "gpt", "id2"},
                           case_{QString(), "gpt", "id2"}}) {
        EXPECT_EQ(vireo::assistant_first_model(ids, c.saved, c.default_id), c.first)
            << c.saved.value_or("<none>").toStdString() << " " << c.default_id.toStdString();
    }
    EXPECT_TRUE(vireo::assistant_first_model({}, std::nullopt, "gpt").isEmpty());
    EXPECT_FALSE(vireo::assistant_default_model_id().isEmpty());
}

TEST_F(PromptPopups, without_text_models_the_assistant_only_says_so)
{
    // The precondition: no text models are known yet. No dialog handler is queued, as the message
    // alone is expected.
    ASSERT_TRUE(w->proxy.get_available_models(tl::api_proxy::ai_model_type::text).isEmpty());
    w->prompt_box->actionButton(tl::PromptBox::AiAssistant)->click();
    EXPECT_EQ(boxes, QStringList{"AI Prompt Assistant|No text models are currently available."});
}

TEST_F(PromptPopups, the_assistant_starts_on_the_default_model_and_applies_into_the_active_tab_only)
{
    vireo_test::fake_ai_proxy fake;
    ASSERT_TRUE(vireo_test::open_signed_in_window(w, fake));
    tl::PromptVariant a;
    a.label = "A";
    a.text = "first tab";
    // Copied from the first tab, then given its own label and text, so the two differ in nothing
    // else.
    tl::PromptVariant b = a;
    b.label = "B";
    b.text = "second tab";
    w->prompt_box->setVariants({a, b});
    // Indexes count from 0, so this makes tab B the active one.
    w->prompt_box->setActiveVariant(1);

    vireo_test::modal_driver driver;
    driver.then([](QDialog& d) {
        auto& dialog = dynamic_cast<DialogPromptAI&>(d);
        EXPECT_EQ(dialog.selectedTextModelId(), vireo::assistant_default_model_id());
        EXPECT_EQ(dialog.promptToBeEdited(), "second tab");
        // Emitted by hand in place of a real answer from a model. The dialog is rejected
        // afterwards, yet the applied text must stay, since applying acts at once and does not
        // wait for the dialog's result.
        emit dialog.applyRequested("a rewritten prompt");
        dialog.reject();
    });
    w->prompt_box->actionButton(tl::PromptBox::AiAssistant)->click();
    EXPECT_EQ(w->prompt_box->variants()[0].text, "first tab");
    EXPECT_EQ(w->prompt_box->variants()[1].text, "a rewritten prompt");
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("\n"));
}

} // namespace main_window_prompt_popups_test
