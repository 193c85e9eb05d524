/*
 * Drives the main window's header through its real widgets: height and folding, the drop-downs for
 * model and aspect ratio, and the values that outlive the window in QSettings. The fixture builds
 * its window on first use, so a test can store settings first and let the window read them. Model
 * tests also sign in at a fake proxy, which fills the model maps behind the drop-down; choosing a
 * model then reaches the ratio list and the active tab of the prompt box. Geometry follows through
 * the event loop, so limits are checked at once while actual heights are waited for.
 */
#include "main_window.h"

#include "header_painting.h"
#include "model_catalogue.h"
#include "settings_keys.h"
#include "signed_in_proxy.h"
#include "widget_with_events.h"

#include "app/window_language.h"

#include "prompt_box.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/widget_resize_handle.h"

#include "../prompt_ui/qt_print.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace keys = vireo::settings;

// Named, not anonymous: test sources are compiled together in batches.
namespace main_window_header_test {

char const* const gpt_fast = "672330f93bd5053f658f33478c74c27edf85f4f8";    // GPT Image 1.5 Fast: 1:1, 2:3, 3:2
char const* const kontext = "8cee25fd3b05fd2e84fdeda1cee27f208393ec4d";     // FLUX.1 Kontext, "bfl"
char const* const nano_banana = "795b657a5c5dc749d7e387dd54401467f5d325cd"; // "google"

// Keeps the order of the buttons, so comparing the result checks the sorting of a drop-down as
// well as its content.
QStringList entry_texts(tl::native_button_combobox* combo)
{
    QStringList texts;
    for (QPushButton* b : combo->get_buttons())
        texts.append(b->text());
    return texts;
}

// A window over settings of the test's own; no tour unless a test starts one.
class HeaderTest : public ::testing::Test
{
protected:
    HeaderTest()
    {
        QSettings settings;
        // Cleared here as well as in the destructor: the destructor's body runs before window_ is
        // destroyed, and a window stores its header height on the way out.
        settings.clear();
        settings.setValue(keys::start_tour.name, false);
    }
    ~HeaderTest() override { QSettings().clear(); }

    void set(keys::key k, QVariant const& value) { QSettings().setValue(k.name, value); }

    // Built on the first call, which therefore has to come after the set() calls whose values the
    // window reads while it is built. Later calls return the same window until window_ is reset.
    MainWindow& window()
    {
        if (!window_)
            window_ = std::make_unique<MainWindow>();
        return *window_;
    }

    // The window signed in at the fake proxy, its model list built.
    MainWindow& signed_in_window()
    {
        EXPECT_TRUE(vireo_test::sign_in_for_catalogue(window().proxy, fake));
        return window();
    }

    // Declared before window_ and so destroyed after it: the window's proxy does not outlive the
    // fake it signed in at.
    vireo_test::fake_ai_proxy fake;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(HeaderTest, StoredHeightHasAFloorButNoCeiling)
{
    // A stored 40 is raised to 95, a stored 500 is taken as it is. The inner part is 10 lower than
    // the header, so 85 and 490.
    for (auto const& [stored, built] : {std::pair{40, 95}, {500, 500}}) {
        set(keys::header_height, stored);
        MainWindow w;
        EXPECT_EQ(w.header->minimumHeight(), built);
        EXPECT_EQ(w.header_inner->minimumHeight(), built - 10);
    }
}

TEST_F(HeaderTest, BuildsItsWidgets)
{
    MainWindow& w = window();
    EXPECT_EQ(w.header->objectName(), "header");
    EXPECT_EQ(w.combo_ai_model->text, "Nano Banana");
    EXPECT_EQ(w.combo_aspect_ratio->text, "Select Aspect Ratio");
    EXPECT_EQ(w.combo_ai_model->size(), QSize(160, 30));
    EXPECT_FALSE(w.combo_ai_model->wheel_enabled);
    EXPECT_TRUE(w.combo_aspect_ratio->popup_style.contains("2px solid rgb(100,100,100)"));
    // No price table has arrived: every price is 0.
    EXPECT_EQ(w.button_create->text(), QString::fromUtf8("Create (★0)"));
    EXPECT_EQ(w.button_edit->text(), QString::fromUtf8("Edit (★0)"));
    EXPECT_EQ(w.button_create->width(), w.button_edit->width());
    EXPECT_GE(w.button_create->minimumWidth(), w.button_create->sizeHint().width());
    EXPECT_FALSE(w.button_selection->isChecked());
    EXPECT_EQ(w.button_true_size->width(), 160);
    EXPECT_EQ(w.button_settings->size(), QSize(20, 20));
    // A child of the window, not of the header: it can be clicked while the header is a mere
    // strip, and its position is in window coordinates.
    EXPECT_EQ(w.header_fold_button->parent(), &w);
    EXPECT_EQ(w.header_fold_button->size(), QSize(18, 9));
    EXPECT_FALSE(w.prompt_box->actionButton(tl::PromptBox::LoadFromPicture)->icon().isNull());

    // The header's own background and bottom line, from its style sheet.
    w.resize(1200, 800);
    QImage const face = w.header->grab().toImage();
    EXPECT_EQ(face.pixel(3, 3), qRgb(47, 47, 47));
    EXPECT_EQ(face.pixel(3, face.height() - 1), qRgb(100, 100, 100));
}

TEST_F(HeaderTest, FoldsToAStripAndOpensAgain)
{
    MainWindow& w = window();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    w.header_fold_button->click();
    EXPECT_TRUE(w.header_fold_button->isChecked());
    EXPECT_EQ(w.header->maximumHeight(), 12);
    EXPECT_TRUE(w.header_inner->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.header->height() == 12; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.header_fold_button->y() == 2; }, 5000));
    // Centred on the header: 9 is half the button's width of 18, so a header 1200 wide at x 0 puts
    // it at 591.
    EXPECT_EQ(w.header_fold_button->x(), w.header->x() + w.header->width() / 2 - 9);

    w.header_fold_button->click();
    // Opening by click sets a minimum of 85, lower than the 95 a window starts with, and lifts the
    // cap of 12.
    EXPECT_EQ(w.header->minimumHeight(), 85);
    EXPECT_EQ(w.header->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(w.header_inner->isHidden());
}

TEST_F(HeaderTest, ClosingFoldedStoresTheStripAndTheNextStartOpens)
{
    MainWindow& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.header_fold_button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.header->height() == 12; }, 5000));
    // The window saves once it has settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.display_ready; }, 5000));
    window_.reset();
    EXPECT_EQ(QSettings().value(keys::header_height.name).toInt(), 12);
    MainWindow next;
    // The stored 12 meets the same floor as any small height and becomes 95; the folded state is
    // not carried over.
    EXPECT_EQ(next.header->minimumHeight(), 95);
    EXPECT_FALSE(next.header_fold_button->isChecked());
}

TEST_F(HeaderTest, DraggedHeightIsStored)
{
    MainWindow& w = window();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    widget_resize_handle* handle = w.header_resize_handle;
    QPoint const at(20, 5);
    int const dragged = w.header->height() + 40;
    ASSERT_LE(dragged, 310);
    // Qt::LeftButton is the button the event is about, buttons the ones still held after it, hence
    // none for the release. The global position is worked out per call, from where the handle
    // stands then.
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, handle->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(0, 40), Qt::LeftButton);
    EXPECT_EQ(w.header->minimumHeight(), dragged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.header->height() == dragged; }, 5000));
    send(QEvent::MouseButtonRelease, at + QPoint(0, 40), Qt::NoButton);
    EXPECT_EQ(QSettings().value(keys::header_height.name).toInt(), dragged);
}

TEST_F(HeaderTest, TourKeepsTheHeaderOpen)
{
    MainWindow& w = window();
    // Setting the step directly puts the window into its tour state without starting the tour.
    w.tour.current_step = 0;
    w.header_fold_button->click();
    // A click toggles a checkable button by itself, so refusing the fold also means taking the
    // check mark back.
    EXPECT_FALSE(w.header_fold_button->isChecked());
    EXPECT_FALSE(w.header_inner->isHidden());
    EXPECT_EQ(w.header->minimumHeight(), 85);
    EXPECT_NE(w.header->maximumHeight(), 12);
}

TEST_F(HeaderTest, ModelListOffersSwitchedOnModelsByName)
{
    MainWindow& w = signed_in_window();
    ASSERT_FALSE(w.ai_models.isEmpty());
    EXPECT_TRUE(w.ai_models.contains(kontext));
    // Switched off is a mark beside the full map, not a removal: the model stays known yet is
    // missing from the drop-down.
    EXPECT_TRUE(w.ai_models_disabled.contains(kontext));

    QStringList expected;
    for (auto const& model : w.ai_models_enabled())
        expected.append(model.name);
    // The map runs in order of id, while the drop-down sorts by name without regard to case. The
    // closing entry is added after the sort, since it stays last whatever its name.
    std::sort(expected.begin(), expected.end(),
              [](QString const& a, QString const& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    expected.append("Activate More");
    EXPECT_EQ(entry_texts(w.combo_ai_model), expected);
    EXPECT_FALSE(entry_texts(w.combo_ai_model).contains("FLUX.1 Kontext"));

    // Nothing stored: the smallest switched-on id.
    QString const first = w.ai_models_enabled().firstKey();
    EXPECT_EQ(w.current_ai_model_id, first);
    EXPECT_EQ(w.combo_ai_model->text, w.ai_models[first].name);
    EXPECT_EQ(w.prompt_box->variants().at(0).aiModelId, first);
    EXPECT_EQ(w.max_reference_slots, 12);
}

// More than ten models begin with the same words and differ only in version,
// class and size: in either language the closed drop-down keeps its 160
// pixels and shows every model of the catalogue with a caption that fits and
// that no other model shows; the whole name is the tool tip.
TEST_F(HeaderTest, EveryModelShowsACaptionNoOtherModelShows)
{
    for (char const* code : {"en", "de"}) {
        vireo_test::window_language const language{QString::fromLatin1(code)};
        // The window is built anew under each language, as its texts belong to the one it was
        // built in; on the first pass there is nothing to reset.
        window_.reset();
        MainWindow& w = signed_in_window();
        w.show();
        // Switched-off models are named here too: each may be switched on.
        w.ai_models_disabled.clear();
        QMap<QString, QString> name_by_caption;
        for (auto model = w.ai_models.cbegin(); model != w.ai_models.cend(); ++model) {
            QString const name = model->name;
            // Given a switched-off id, this call would fall back to the first switched-on model
            // and show that caption again; the list emptied above prevents it.
            w.set_ai_model(model.key(), name);
            EXPECT_EQ(w.combo_ai_model->size(), QSize(160, 30));
            EXPECT_EQ(w.combo_ai_model->toolTip(), name);
            QString const caption = dropdown_caption(w.combo_ai_model, w.combo_ai_model->fontMetrics());
            EXPECT_LE(w.combo_ai_model->fontMetrics().horizontalAdvance(caption), 110) << caption.toStdString();
            EXPECT_FALSE(name_by_caption.contains(caption))
                << code << ": \"" << caption.toStdString() << "\" shows " << name.toStdString() << " and "
                << name_by_caption.value(caption).toStdString();
            name_by_caption.insert(caption, name);
        }
        // Each comparison adds 1 or 0. Matching the total against the map shows that the loop
        // above met all the image models and not just a few.
        int image_models = 0;
        for (tl::api_proxy::catalogue_entry const& entry : tl::api_proxy::model_catalogue())
            image_models += entry.info.type == tl::api_proxy::ai_model_type::image;
        EXPECT_EQ(w.ai_models.size(), image_models);
    }
}

TEST_F(HeaderTest, SwitchedOffModelNeverBecomesCurrent)
{
    set(keys::current_ai_model_id, kontext);
    MainWindow& w = signed_in_window();
    EXPECT_NE(w.current_ai_model_id, kontext);
    EXPECT_FALSE(w.ai_models_disabled.contains(w.current_ai_model_id));

    // Nano Banana comes first so that the fallback shows: ids compare as text, and the one of GPT
    // Image 1.5 Fast, beginning 6723, sorts before 795b, so the smallest switched-on id belongs to
    // a different model.
    w.set_ai_model(nano_banana, "Nano Banana");
    w.set_ai_model(kontext, "FLUX.1 Kontext");
    EXPECT_EQ(w.current_ai_model_id, w.ai_models_enabled().firstKey());
    EXPECT_EQ(w.combo_ai_model->text, w.ai_models_enabled().first().name);
}

TEST_F(HeaderTest, SettingsDialogKeepsTheModelChosenNow)
{
    MainWindow& w = signed_in_window();
    QString const saved = w.current_ai_model_id;
    w.settings.setValue(keys::current_ai_model_id.name, saved);
    QPushButton* entry = nullptr;
    for (QPushButton* b : w.combo_ai_model->get_buttons())
        if (b->text() == "GPT Image 1.5 Fast")
            entry = b;
    ASSERT_TRUE(entry);
    entry->click();
    ASSERT_EQ(w.current_ai_model_id, gpt_fast);

    // An empty handler takes the place of the modal run: the code around the dialog is executed,
    // but nothing is changed in it and the test does not block.
    w.run_dialog = [](QDialog&) {};
    w.show_settings_dialog();
    EXPECT_EQ(w.current_ai_model_id, gpt_fast);
    EXPECT_EQ(w.combo_ai_model->text, "GPT Image 1.5 Fast");
}

TEST_F(HeaderTest, ModelChoiceTakesTheClosestRatio)
{
    MainWindow& w = signed_in_window();
    // None chosen yet: the caption stays until the user picks one.
    w.set_ai_model(nano_banana, "Nano Banana");
    EXPECT_EQ(w.gen_aspect_ratio, QPoint(0, 0));
    EXPECT_EQ(w.combo_aspect_ratio->text, "Select Aspect Ratio");

    w.set_gen_size({16, 9}, QString());
    w.set_ai_model(gpt_fast, "GPT Image 1.5 Fast");
    EXPECT_EQ(entry_texts(w.combo_aspect_ratio), (QStringList{"1:1", "2:3", "3:2"}));
    // 16:9 is 1.78; of 1:1, 2:3 and 3:2, which are 1, 0.67 and 1.5, the last is nearest.
    EXPECT_EQ(w.gen_aspect_ratio, QPoint(3, 2));
    EXPECT_EQ(w.combo_aspect_ratio->text, "3:2");
    tl::PromptVariant const& variant = w.prompt_box->variants().at(w.prompt_box->activeVariantIndex());
    EXPECT_EQ(variant.aiModelId, gpt_fast);
    EXPECT_EQ(QPoint(variant.aspectRatioW, variant.aspectRatioH), QPoint(3, 2));

    w.combo_aspect_ratio->get_buttons().at(1)->click();
    EXPECT_EQ(w.gen_aspect_ratio, QPoint(2, 3));
    EXPECT_EQ(w.combo_aspect_ratio->text, "2:3");

    // An unknown model: no ratios, and the ratio stays.
    w.set_ai_model(QString(40, 'e'), "Gone");
    EXPECT_TRUE(entry_texts(w.combo_aspect_ratio).isEmpty());
    EXPECT_EQ(w.gen_aspect_ratio, QPoint(2, 3));
    EXPECT_EQ(w.model_reference_limit, 0);
}

TEST_F(HeaderTest, NothingSwitchedOnLeavesTheChoiceAlone)
{
    MainWindow& w = window();
    QStringList all;
    for (auto const& entry : tl::api_proxy::model_catalogue())
        all.append(entry.id);
    set(keys::ai_models_disabled, all);
    set(keys::ai_model_ids_seen, all);
    // The window exists before the two lists are stored, so they have to be read when the models
    // arrive, not when the window is built.
    ASSERT_TRUE(vireo_test::sign_in_for_catalogue(w.proxy, fake));
    EXPECT_EQ(entry_texts(w.combo_ai_model), QStringList{"No models activated, check your settings."});
    EXPECT_TRUE(w.current_ai_model_id.isEmpty());
    // This is the caption from construction, not a chosen model: the id stays empty.
    EXPECT_EQ(w.combo_ai_model->text, "Nano Banana");
}

} // namespace
