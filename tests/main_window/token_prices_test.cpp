/*
 * Tests of what the window shows about GenAI tokens: the price totals, the captions of the two
 * buttons and the look of the usage label. The first two tests build prompt tabs and a price table
 * with small helpers and let compute_token_totals add them up; the first also hands its totals to
 * price_captions, so its captions depend on the sums checked just before. The last test feeds
 * usage figures straight to token_label_look_for.
 */
#include "token_prices.h"

#include <gtest/gtest.h>

using tl::api_proxy::usage_price;

namespace token_prices_test {

usage_price price(int base, int per_image)
{
    usage_price p;
    p.base_cost = base;
    p.per_input_image = per_image;
    return p;
}

tl::PromptVariant variant(QString const& model, bool enabled = true)
{
    tl::PromptVariant v;
    v.aiModelId = model;
    v.enabled = enabled;
    return v;
}

struct PriceCase
{
    char const* name;
    int edit_images;
    bool selection;
    char const* create;
    char const* edit;
};

// Two models (8 + 2 per image, 12 + 0), two loaded references of which the
// first tab hides one, no annotations: Create 8 + 2 + 12 = 22, Edit (8 + 2 x 2) + 12 = 24.
TEST(TokenPrices, captions_follow_mode_and_marked_thumbnails)
{
    tl::PromptVariant first = variant("m8");
    first.pictureStates.insert("ref2", tl::SnippetPictureVariant{false, QRectF(0, 0, 1, 1)});
    // m99 has no price and is disabled. If disabled tabs were counted, it would be priced as the
    // current model m8 and raise both totals.
    QList<tl::PromptVariant> const variants{first, variant("m12"), variant("m99", false)};
    QMap<QString, usage_price> const prices{{"m8", price(8, 2)}, {"m12", price(12, 0)}};
    vireo::token_totals const totals = vireo::compute_token_totals(variants, "m8", prices, {"ref1", "ref2"}, false);
    EXPECT_EQ(totals.create, 22);
    EXPECT_EQ(totals.edit, 24);

    // With one image or none, each button shows its own total. From two images on, or with a
    // selection, both buttons edit, so both show the edit total times the images: 3 x 24 = 72 and
    // 2 x 24 = 48.
    for (PriceCase const& c : {PriceCase{"single", 1, false, "Create (★22)", "Edit (★24)"},
                               PriceCase{"none marked counts as one", 0, false, "Create (★22)", "Edit (★24)"},
                               PriceCase{"three images", 3, false, "Edit to Ratio (★72)", "Edit Original (★72)"},
                               PriceCase{"selection wins", 2, true, "Crop (★48)", "Replace (★48)"}}) {
        vireo::button_captions const captions = vireo::price_captions(totals, c.edit_images, c.selection);
        EXPECT_EQ(captions.create, QString::fromUtf8(c.create)) << c.name;
        EXPECT_EQ(captions.edit, QString::fromUtf8(c.edit)) << c.name;
    }
}

TEST(TokenPrices, annotations_unpriced_models_and_no_enabled_tab)
{
    QMap<QString, usage_price> const prices{{"current", price(5, 3)}};
    // Annotations add one image to an edit; an unpriced model counts as the current one.
    vireo::token_totals t = vireo::compute_token_totals({variant("unknown"), variant("")}, "current", prices, {}, true);
    EXPECT_EQ(t.create, 10);
    // Two tabs, each 5 plus two images at 3, the edited picture and its annotations: 2 x 11 = 22.
    EXPECT_EQ(t.edit, 2 * (5 + 2 * 3));
    // No enabled tab: the current model alone.
    t = vireo::compute_token_totals({variant("x", false)}, "current", prices, {"ref1"}, false);
    EXPECT_EQ(t.create, 5);
    // The loaded ref1 is not charged in this fallback: create stays at 5, and edit adds just the
    // edited picture, 5 + 3 = 8.
    EXPECT_EQ(t.edit, 8);
    // Nothing priced at all.
    t = vireo::compute_token_totals({variant("x")}, "y", {}, {"ref1"}, true);
    EXPECT_EQ(t.create, 0);
    EXPECT_EQ(t.edit, 0);
}

TEST(TokenPrices, token_label_colours_and_texts)
{
    struct Case
    {
        int used, limit;
        char const* colour;
    };
    // Both thresholds are exclusive: 80 of 100 is still plain and 95 of 100 still yellow. A limit
    // of zero is valid input, plain with nothing used and red as soon as something is.
    for (Case const& c : {Case{96, 100, "red"}, Case{81, 100, "yellow"}, Case{80, 100, ""}, Case{95, 100, "yellow"},
                          Case{0, 0, ""}, Case{3, 0, "red"}}) {
        tl::api_proxy::token_info info;
        info.valid = true;
        info.used = c.used;
        info.limit = c.limit;
        vireo::token_label_look const look = vireo::token_label_look_for(info);
        EXPECT_EQ(look.colour, QString(c.colour)) << c.used << "/" << c.limit;
        EXPECT_EQ(look.text, QStringLiteral("Tokens: %1/%2").arg(c.used).arg(c.limit));
        // The colour rule has to be the end of the style sheet exactly when a colour is expected;
        // an empty colour must not leave a rule without a value.
        EXPECT_EQ(look.style.endsWith(QStringLiteral("QLabel{color: %1;}").arg(c.colour)), *c.colour != 0);
    }
    // A default-constructed info stands for usage not known yet, hence question marks and no
    // colour rule.
    tl::api_proxy::token_info info;
    vireo::token_label_look look = vireo::token_label_look_for(info);
    EXPECT_EQ(look.text, "Tokens: ?/?");
    EXPECT_EQ(look.tooltip, "This shows how many GenAI tokens you have used/have available.");
    EXPECT_FALSE(look.style.contains("QLabel"));
    info = {true, "Studio", 1, 10};
    look = vireo::token_label_look_for(info);
    EXPECT_EQ(look.tooltip,
              "This shows how many GenAI tokens you have used/have available.\nYour current subscription: Studio");
}

} // namespace token_prices_test
