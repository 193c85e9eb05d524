/*
 * Checks the size arithmetic for models with tables of inputs and exact results: shrinking to an
 * edge or pixel limit, enlarging to a model's resolution, fitting a resolution class and choosing
 * the nearest aspect ratio. No service object or network is needed. Models are looked up by name
 * in the program's own catalogue, so the expected numbers depend on its entries and must follow
 * when these change.
 */
#include "api_proxy.h"
#include "model_catalogue.h"

#include <gtest/gtest.h>

using tl::api_proxy::ai_model_info;
using tl::api_proxy::api_proxy;
using tl::api_proxy::aspect_ratio;

namespace size_rules_test {

// Returns the first catalogue entry with this name. An unknown name marks the test as failed but
// does not stop it; the caller goes on with a default-constructed model.
ai_model_info model(char const* name)
{
    for (auto const& e : tl::api_proxy::model_catalogue())
        if (e.info.name == name)
            return e.info;
    ADD_FAILURE() << "no model " << name;
    return {};
}

TEST(SizeRules, EdgeLengthAndPixelCount)
{
    struct row { QSize in; int limit; QSize out; };
    // The longer edge is brought down to the limit and the other follows: 3000 x 7000 gives 3000 *
    // 6000 / 7000 = 2571.4, cut to 2571. Sizes within the limit stay as they are.
    row const edges[] = {
        {{8000, 6000}, 6000, {6000, 4500}}, {{3000, 7000}, 6000, {2571, 6000}},
        {{7000, 7000}, 6000, {6000, 6000}}, {{6000, 6000}, 6000, {6000, 6000}},
    };
    for (row const& r : edges)
        EXPECT_EQ(api_proxy::constrain_to_edge_length(r.in, r.limit), r.out) << r.in.width() << "x" << r.in.height();
    // 5000 x 4000 is 20 million pixels, so the factor is the root of 16.8 / 20, about 0.9165, and
    // the width becomes 4582. The height matches the already truncated width, 4582 * 4 / 5 =
    // 3665.6, cut to 3665; scaling 4000 directly would give 3666.
    row const pixels[] = {{{5000, 4000}, 16800000, {4582, 3665}}, {{1500, 1000}, 1000000, {1224, 816}},
                          {{1000, 1000}, 1000000, {1000, 1000}}};
    for (row const& r : pixels)
        EXPECT_EQ(tl::api_proxy::constrain_to_pixel_count(r.in, r.limit), r.out) << r.in.width() << "x" << r.in.height();
    EXPECT_EQ(model("Nano Banana").constrain_to_edge_length({8000, 6000}), QSize(6000, 4500));
    EXPECT_EQ(model("Nano Banana").constrain_to_pixel_count({5000, 4000}), QSize(4582, 3665));
}

TEST(SizeRules, UpscaleToModel)
{
    struct row { char const* model; QSize in; QSize out; };
    // The target is an area, not an edge: 800 x 600 grows to 1182 x 887, close to 1024 * 1024
    // pixels. Inputs already near the target are left alone: 5500 x 3000, 16.5 million pixels,
    // stays, while 5300 x 3000, 15.9 million, grows to about 16.8 million.
    row const rows[] = {
        {"Nano Banana", {512, 512}, {1024, 1024}},
        {"Nano Banana", {800, 600}, {1182, 887}},
        {"Nano Banana", {1000, 1000}, {1000, 1000}},
        {"Nano Banana Pro 2K", {1000, 1000}, {2048, 2048}},
        {"Nano Banana Pro 4K", {2000, 1000}, {5796, 2898}},
        {"Nano Banana Pro 4K", {5500, 3000}, {5500, 3000}},
        {"Nano Banana Pro 4K", {5300, 3000}, {5448, 3083}},
        {"Nano Banana 2.1 4K", {2000, 1000}, {6143, 3071}},
        {"FLUX.2 Pro 1K", {512, 512}, {512, 512}},
    };
    for (row const& r : rows)
        EXPECT_EQ(model(r.model).upscale_to_model(r.in), r.out) << r.model << " " << r.in.width() << "x" << r.in.height();
}

TEST(SizeRules, ResolutionClassFit)
{
    struct row { char const* model; int w, h; bool fits; char const* label; };
    // The 1K limit falls between 1073 and 1074 squared, which is where 1024 * 1024 plus a tenth
    // lies, 1,153,433 pixels. The 2K class also has a lower bound, and a model labelled "-" fits
    // nothing, not even 10 x 10.
    row const rows[] = {
        {"Nano Banana", 1073, 1073, true, "1K"},  {"Nano Banana", 1074, 1074, false, "1K"},
        {"Nano Banana Pro 2K", 2048, 2048, true, "2K"}, {"Nano Banana Pro 2K", 1024, 1024, false, "2K"},
        {"Nano Banana Pro 4K", 20000, 20000, true, "4K"}, {"Chat GPT 4.1", 10, 10, false, "-"},
    };
    for (row const& r : rows) {
        auto const [fits, label] = model(r.model).check_fit(r.w, r.h);
        EXPECT_EQ(fits, r.fits) << r.model << " " << r.w;
        EXPECT_EQ(label, r.label);
    }
}

TEST(SizeRules, ClosestRatio)
{
    QVector<aspect_ratio> const r0 = model("Nano Banana").aspect_ratios;
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio(r0, QSize(1920, 1080)), aspect_ratio(16, 9));
    // 3:1 is wider than the ratios on offer, so the widest, 21:9, is taken; 1:3 likewise ends at
    // 9:16.
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio(r0, QSize(3000, 1000)), aspect_ratio(21, 9));
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio(r0, QSize(1, 3)), aspect_ratio(9, 16));
    QVector<aspect_ratio> const two{{1, 1}, {2, 1}};
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio(two, aspect_ratio(3, 2)), aspect_ratio(1, 1)); // earlier wins a tie
    // With no ratios to choose from, the input itself comes back as the ratio.
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio({}, QSize(5, 7)), aspect_ratio(5, 7));
    EXPECT_EQ(api_proxy::find_closest_aspect_ratio({}, aspect_ratio(5, 7)), aspect_ratio(5, 7));
    EXPECT_EQ(model("Chat GPT 4.1").find_closest_edit_aspect_ratio(QSize(5, 7)), QSize(5, 7));
    // The edit variant answers with a size in pixels: 1000 x 1400 is about 0.71 and gets 1024 x
    // 1536, about 0.67.
    EXPECT_EQ(model("GPT Image 1.5 Fast").find_closest_edit_aspect_ratio(QSize(1000, 1400)), QSize(1024, 1536));
    EXPECT_EQ(model("Nano Banana").find_closest_edit_aspect_ratio(QSize(4000, 1000)), QSize(2048, 512));
}

} // namespace size_rules_test
