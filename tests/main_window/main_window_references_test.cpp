/*
 * Checks how the reference slots of the main window work with the tabs of the prompt box, and what
 * of them reaches a request. The slots hold the pictures, while each tab keeps its own eye and
 * crop per slot; a switch stores those of the tab being left and applies those of the tab entered.
 * The same switch may change model and aspect ratio. The last tests follow the pictures on to the
 * list of references and to the full image cut by the selection.
 */
#include "main_window.h"

#include "model_catalogue.h"
#include "prompt_references.h"
#include "request_image_preparation.h"
#include "settings_keys.h"

#include "prompt_box.h"
#include "ref_image_bar.h"
#include "widget_reference.h"

#include "tl/widgets/checkbox.h"
#include "tl/widgets/native_button_combobox.h"

#include "../prompt_ui/qt_print.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace keys = vireo::settings;
using states_map = QMap<QString, tl::SnippetPictureVariant>;

// Named, not anonymous: test sources are compiled together in batches.
namespace main_window_references_test {

// Crop rectangles are fractions of the picture, so this one means uncropped.
QRectF const whole(0, 0, 1, 1);

// A window with three reference slots that all count for the model.
class ReferencesTest : public ::testing::Test
{
protected:
    ReferencesTest()
    {
        // Settings are written before the window is built, so that it starts from them and not
        // from values of an earlier test.
        QSettings settings;
        settings.clear();
        settings.setValue(keys::start_tour.name, false);
        w = std::make_unique<MainWindow>();
        box = w->prompt_box;
        bar = w->reference_bar;
        bar->setWidgetCount(3);
        bar->setCurrentModelLimit(3);
        w->model_reference_limit = 3;
    }
    ~ReferencesTest() override
    {
        // The window goes first, so settings it may write while closing are cleared as well.
        w.reset();
        QSettings().clear();
    }

    // Counts from 0, while the states are keyed from 1: slot(0) goes with "ref1".
    widget_reference* slot(int i) { return bar->widgetAt(i); }

    void load(int i, QColor colour, QSize size = QSize(120, 80))
    {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(colour);
        tl::image_unified<tl::image_crossbreed> image(picture);
        slot(i)->loadImageInternal(image, true);
    }

    static void crop(widget_reference* s, QRectF r)
    {
        s->crop_state.rect = s->crop_state.rect_unclipped = s->crop_state.rect_extra = r;
    }

    states_map states(int tab) const { return box->getVariantPictureVariants(tab); }

    std::unique_ptr<MainWindow> w;
    tl::PromptBox* box = nullptr;
    ref_image_bar* bar = nullptr;
};

// Catalogue ids by name.
QString id_of(QString const& name)
{
    for (auto const& e : tl::api_proxy::model_catalogue())
        if (e.info.name == name)
            return e.id;
    ADD_FAILURE() << "no model " << name.toStdString();
    return {};
}

tl::api_proxy::ai_model_info roomy_model(int references)
{
    // Size limits far above the test pictures leave max_reference_images as the limit that
    // decides.
    tl::api_proxy::ai_model_info m;
    m.vendor = "openai";
    m.max_dimension = 100000;
    m.max_pixels = std::numeric_limits<int>::max();
    m.max_reference_images = references;
    return m;
}


TEST_F(ReferencesTest, TabSwitchesKeepEyeAndCropPerTab)
{
    ASSERT_TRUE(box && bar);
    box->addVariant();
    box->setActiveVariant(0);
    load(0, Qt::red);
    // Needed because loading a picture enters it in the states of the other tabs too.
    box->setVariantPictureVariants(1, {}); // tab B has never seen ref1
    slot(0)->setButtonEyeChecked(false);
    crop(slot(0), QRectF(0.1, 0.2, 0.5, 0.5));

    // Leaving tab 0 stores its eye and crop, and tab 1, having no entry for ref1, starts with the
    // eye on and the whole picture.
    box->setActiveVariant(1);
    EXPECT_TRUE(slot(0)->isEyeChecked());
    EXPECT_EQ(slot(0)->crop_state.rect, whole);
    EXPECT_EQ(slot(0)->crop_state.rect_extra, whole);
    ASSERT_TRUE(states(0).contains("ref1"));
    EXPECT_FALSE(states(0)["ref1"].active);

    box->setActiveVariant(0);
    EXPECT_FALSE(slot(0)->isEyeChecked());
    EXPECT_EQ(slot(0)->crop_state.rect, QRectF(0.1, 0.2, 0.5, 0.5));
    EXPECT_EQ(slot(0)->crop_state.rect_unclipped, QRectF(0.1, 0.2, 0.5, 0.5));

    // A cleared slot drops out of the tab that is left.
    slot(0)->clearImage();
    // The states of a tab are brought up to date when it is left, so the cleared slot is seen to
    // be gone after this switch.
    box->setActiveVariant(1);
    EXPECT_FALSE(states(0).contains("ref1"));
}

TEST_F(ReferencesTest, NewPictureReachesEveryTab)
{
    box->addVariant();
    box->addVariant();
    box->setActiveVariant(0);
    // Set before the load: the crop the slot has at that moment, here the left half, goes to each
    // of the three tabs with the picture.
    crop(slot(1), QRectF(0, 0, 0.5, 1));
    load(1, Qt::green);
    for (int tab : {0, 1, 2}) {
        ASSERT_TRUE(states(tab).contains("ref2")) << tab;
        EXPECT_TRUE(states(tab)["ref2"].active) << tab;
        EXPECT_EQ(states(tab)["ref2"].rectCrop, QRectF(0, 0, 0.5, 1)) << tab;
    }
    EXPECT_EQ(w->getCurrentTabPictureVariants().keys(), states(0).keys());
}

TEST_F(ReferencesTest, TabSelectsItsModelByIdOrNameAndItsRatio)
{
    for (auto const& e : tl::api_proxy::model_catalogue())
        w->ai_models.insert(e.id, e.info);
    QString const gpt = id_of("GPT Image 1.5 Fast"), banana = id_of("Nano Banana");
    w->set_ai_model(gpt, "GPT Image 1.5 Fast");
    w->set_gen_size({3, 2}, QString());
    box->addVariant();
    box->addVariant();
    box->addVariant();
    // B: an id the catalogue lacks but a known name; C: the current model, no
    // ratio; D: neither id nor name known, with a ratio.
    box->setVariantModelAndRatio(1, "0000000000000000000000000000000000000000", "Nano Banana", 0, 0);
    box->setVariantModelAndRatio(2, gpt, "GPT Image 1.5 Fast", 0, 0);
    box->setVariantModelAndRatio(3, "gone", "Gone", 2, 3);
    box->setActiveVariant(0);

    box->setActiveVariant(1);
    EXPECT_EQ(w->current_ai_model_id, banana);
    EXPECT_NE(w->combo_ai_model->graphicsEffect(), nullptr);

    box->setActiveVariant(2);
    EXPECT_EQ(w->current_ai_model_id, gpt);
    QPoint const header_ratio = w->gen_aspect_ratio;
    // The effect, which marks a changed box, is cleared by hand and the tab is entered afresh:
    // with a ratio of 0:0 the switch must neither change the ratio nor mark the box.
    w->combo_aspect_ratio->setGraphicsEffect(nullptr);
    box->setActiveVariant(0);
    box->setActiveVariant(2);
    EXPECT_EQ(w->gen_aspect_ratio, header_ratio);
    EXPECT_EQ(w->combo_aspect_ratio->graphicsEffect(), nullptr);

    // An unknown model leaves the current one selected, but the ratio of 2:3 is still taken over.
    box->setActiveVariant(3);
    EXPECT_EQ(w->current_ai_model_id, gpt);
    EXPECT_EQ(w->gen_aspect_ratio, QPoint(2, 3));
    EXPECT_NE(w->combo_aspect_ratio->graphicsEffect(), nullptr);
}

TEST_F(ReferencesTest, RequestReferencesFollowTheModelLimitAndTheTab)
{
    load(0, Qt::red);
    load(1, Qt::green);
    load(2, Qt::blue);
    // Turns each picture's colour into its slot index, 0 for red, 1 for green, 2 for blue, so the
    // lists show both which slots were sent and in what order.
    auto red_green_blue = [](vireo::ReferenceImagesResult const& r) {
        QList<int> channels;
        for (auto const& e : r.images)
            channels << (e.image.get(60, 70).r ? 0 : e.image.get(60, 70).g ? 1 : 2);
        return channels;
    };
    states_map const tab = w->getCurrentTabPictureVariants();
    vireo::ReferenceImagesResult r =
        w->getReferenceImagesFromSidebar(roomy_model(2), false, QSize(-1, -1), &tab, {1, 1});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(red_green_blue(r), (QList<int>{0, 1}));
    r = w->getReferenceImagesFromSidebar(roomy_model(2), false, QSize(-1, -1), nullptr, {1, 1});
    EXPECT_EQ(red_green_blue(r), (QList<int>{0, 1}));

    // Hidden in the tab: skipped although the model would take it.
    states_map hidden = tab;
    hidden["ref2"].active = false;
    r = w->getReferenceImagesFromSidebar(roomy_model(3), false, QSize(-1, -1), &hidden, {1, 1});
    EXPECT_EQ(red_green_blue(r), (QList<int>{0, 2}));
    EXPECT_TRUE(w->hasSidebarReferenceImagesForVisibilityMap(hidden));
    states_map none_visible;
    for (QString const name : {"ref1", "ref2", "ref3"})
        none_visible[name].active = false;
    EXPECT_FALSE(w->hasSidebarReferenceImagesForVisibilityMap(none_visible));

    // Slot 1 empty: the label numbers and the prompt's words both start at 1.
    slot(0)->clearImage();
    r = w->getReferenceImagesFromSidebar(roomy_model(3), true, QSize(-1, -1), nullptr, {1, 1});
    ASSERT_EQ(r.images.size(), 2);
    // Slot number to position among the pictures sent: ref2 is first, ref3 second. Passing the
    // same map to the prompt keeps words and labels in step.
    EXPECT_EQ(r.picture_numbers(), (QMap<int, int>{{2, 1}, {3, 2}}));
    QString prompt = QStringLiteral("@ref2 next to @ref3");
    w->replace_refs_with_names_in_prompt(prompt, r.picture_numbers(), true);
    EXPECT_TRUE(prompt.startsWith(" \"Image 1\"  next to  \"Image 2\" ")) << prompt.toStdString();
}

TEST_F(ReferencesTest, FullImageFollowsTheSelection)
{
    // Each pixel carries its own coordinates modulo 256 in red and green, so a cut-out shows where
    // it was taken.
    tl::image_unified<tl::image_freeimage> img(1001, 1001, false);
    for (int y = 0; y < 1001; ++y)
        for (int x = 0; x < 1001; ++x)
            img.get(x, y) = tl::pixel_argb::from_rgba(x % 256, y % 256, 7, 255);
    w->image_current = img;
    EXPECT_EQ(w->check_fit_for_edit(), std::make_pair(true, QString("No model selected")));

    w->button_selection->setChecked(true);
    // On 1001 pixels 0.25 starts at 250.25 and half the width is 500.5; cut to whole pixels that
    // is 250 to 749, 500 pixels wide. The last pixel therefore holds 749 % 256 = 237.
    w->selection_rect.rect = QRectF(0.25, 0.25, 0.5, 0.5);
    tl::image_unified<tl::image_crossbreed> const part = w->generate_full_image(false, QRect(), false);
    ASSERT_EQ(part.size(), QSize(500, 500));
    EXPECT_EQ(part.pixel(0, 0), qRgba(250, 250, 7, 255));
    EXPECT_EQ(part.pixel(499, 499), qRgba(749 % 256, 749 % 256, 7, 255));

    // Starts at 1.2, right of the picture's edge at 1, so nothing overlaps and the region is 0x0.
    w->selection_rect.rect = QRectF(1.2, 0, 0.5, 1);
    EXPECT_TRUE(w->generate_full_image(false, QRect(), false).isNull());
    EXPECT_EQ(vireo::check_request_region(roomy_model(1), w->request_region(QRect()), "Main image"),
              "Main image size is too small. Minimum size is 16x16 pixels, but Main image is 0x0 pixels.");

    w->button_selection->setChecked(false);
    EXPECT_EQ(w->generate_full_image(false, QRect(), false).size(), QSize(1001, 1001));

    // A viewed slot is what the view's input shows.
    load(0, Qt::red, QSize(30, 20));
    // Index 0 picks the first slot, for the input picture and for the crop rectangle; -1 goes back
    // to the main picture and the selection.
    w->viewed_reference_index = 0;
    tl::image_access<tl::pixel_argb> const input = w->get_input_image();
    EXPECT_EQ(input.width, 30);
    EXPECT_EQ(input.height, 20);
    EXPECT_EQ(&w->rect_crop(), &slot(0)->crop_state);
    w->viewed_reference_index = -1;
    EXPECT_EQ(w->get_input_image().width, 1001);
    EXPECT_EQ(&w->rect_crop(), &w->selection_rect);
}

} // namespace main_window_references_test
