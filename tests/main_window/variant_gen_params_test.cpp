/*
 * Tests of how a request to change model and aspect ratio is decided against the current state,
 * plus two helpers, one for validation messages and one for spotting single-coloured images.
 * decide_gen_params takes the catalogue, the current model and ratio, then the wanted id, name,
 * width and height, and returns just the differences. An empty id and name, or zeros for the
 * ratio, therefore leave that half alone.
 */
#include "variant_gen_params.h"

#include "prompt_ui/qt_print.h"

#include <gtest/gtest.h>

// Named, not anonymous: test sources are compiled together in batches.
namespace variant_gen_params_test {

QMap<QString, tl::api_proxy::ai_model_info> catalogue()
{
    QMap<QString, tl::api_proxy::ai_model_info> models;
    models["aaa"].name = "Alpha";
    models["bbb"].name = "Beta";
    models["ccc"].name = "Beta"; // a second model of the same name
    return models;
}


TEST(VariantGenParams, ModelByIdThenByNameElseUnchanged)
{
    auto const models = catalogue();
    QPair<int, int> const ratio(16, 9);
    // The known id wins over a name that does not match it, and the name returned comes from the
    // catalogue.
    vireo::gen_params_change c = vireo::decide_gen_params(models, "aaa", ratio, "bbb", "whatever", 0, 0);
    EXPECT_EQ(c.model_id, "bbb");
    EXPECT_EQ(c.model_name, "Beta");
    EXPECT_FALSE(c.ratio);
    // The current model is not selected again.
    EXPECT_FALSE(vireo::decide_gen_params(models, "aaa", ratio, "aaa", "", 16, 9).changes_model());
    // An unknown id falls back to the first model of that name, in id order.
    c = vireo::decide_gen_params(models, "aaa", ratio, "gone", "Beta", 16, 9);
    EXPECT_EQ(c.model_id, "bbb");
    // The name leads to bbb, which is already current, so the second Beta, ccc, must not be taken
    // instead.
    EXPECT_FALSE(vireo::decide_gen_params(models, "bbb", ratio, "gone", "Beta", 16, 9).changes_model());
    EXPECT_FALSE(vireo::decide_gen_params(models, "aaa", ratio, "gone", "Gamma", 16, 9).changes_model());
    EXPECT_FALSE(vireo::decide_gen_params(models, "aaa", ratio, "", "", 16, 9).changes_model());
}

TEST(VariantGenParams, RatioNeedsBothPartsAndADifference)
{
    auto const models = catalogue();
    QPair<int, int> const ratio(16, 9);
    // Three incomplete ratios, then the one already in use.
    for (auto const& r : {qMakePair(0, 0), qMakePair(4, 0), qMakePair(0, 3), qMakePair(16, 9)})
        EXPECT_FALSE(vireo::decide_gen_params(models, "aaa", ratio, "", "", r.first, r.second).ratio)
            << r.first << ":" << r.second;
    vireo::gen_params_change const c = vireo::decide_gen_params(models, "aaa", ratio, "", "", 1, 1);
    EXPECT_TRUE(c.ratio);
    EXPECT_EQ(c.ratio_w, 1);
    EXPECT_EQ(c.ratio_h, 1);
}

TEST(VariantGenParams, TabValidationMessage)
{
    EXPECT_EQ(vireo::format_tab_validation_message(1, {"B"}, "single", "tabs: %1"), "single");
    EXPECT_EQ(vireo::format_tab_validation_message(0, {}, "single", "tabs: %1"), "single");
    // The number picks the message and the list fills it: 3 with two names still prints just those
    // two.
    EXPECT_EQ(vireo::format_tab_validation_message(3, {"A", "Tab 2"}, "single", "tabs: %1"), "tabs: A, Tab 2");
}

TEST(VariantGenParams, UniformImages)
{
    QImage layer(40, 30, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    EXPECT_TRUE(vireo::image_is_uniform(layer));
    // The very last pixel differs by an alpha of 1 alone, so a check that stops early or ignores
    // alpha would miss it.
    layer.setPixel(39, 29, qRgba(0, 0, 0, 1));
    EXPECT_FALSE(vireo::image_is_uniform(layer));
    layer.fill(qRgba(10, 20, 30, 255));
    EXPECT_TRUE(vireo::image_is_uniform(layer));
    // A null image counts as uniform.
    EXPECT_TRUE(vireo::image_is_uniform(QImage()));
}

} // namespace variant_gen_params_test
