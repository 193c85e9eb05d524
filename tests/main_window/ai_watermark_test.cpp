/*
 * Checks the label rules against worked numbers: how large a label is and where it lies, which
 * corner a click or key step picks, which pictures are offered, and how they scale into a preview
 * or a box. A corner is a plain number, 0 top right, 1 bottom right, 2 bottom left and 3 top left,
 * and the click, key and rectangle functions must agree on it. Only the test of the offered
 * pictures loads images; the others work on sizes and names.
 */
#include "ai_watermark.h"

#include <QImage>

#include <gtest/gtest.h>

namespace ai_watermark_test {

QString const generated = ":/ai_watermarks/LABEL_AI GENERATED_white.png";
QString const short_label = ":/ai_watermarks/LABEL_AI_black.png";

TEST(AiWatermark, rectangle_rule_on_a_4000_by_3000_image)
{
    // s = 3500: long labels 18 % wide, "AI" alone 7 %, 2 % from the edges.
    QSize const picture(1200, 200);
    // The scale s is the mean of both sides, (4000 + 3000) / 2, so the label is 0.18 * 3500 = 630
    // wide with a margin of 0.02 * 3500 = 70. The height keeps the picture's ratio: 630 * 200 /
    // 1200 = 105.
    QRectF const big = vireo::ai_watermark_rect(QSizeF(4000, 3000), picture, generated, 1);
    EXPECT_DOUBLE_EQ(big.width(), 630);
    EXPECT_DOUBLE_EQ(big.height(), 105);
    EXPECT_DOUBLE_EQ(4000 - big.right(), 70);
    EXPECT_DOUBLE_EQ(3000 - big.bottom(), 70);

    QRectF const small = vireo::ai_watermark_rect(QSizeF(4000, 3000), QSize(440, 200), short_label, 1);
    EXPECT_DOUBLE_EQ(small.width(), 245);
    EXPECT_DOUBLE_EQ(small.height(), 245.0 * 200 / 440);
    EXPECT_DOUBLE_EQ(4000 - small.right(), 70);

    // The word test is case-sensitive; "MODIFIED" counts like "GENERATED".
    EXPECT_DOUBLE_EQ(vireo::ai_watermark_rect(QSizeF(4000, 3000), picture, "/x/label ai generated.png", 1).width(), 245);
    EXPECT_DOUBLE_EQ(
        vireo::ai_watermark_rect(QSizeF(4000, 3000), picture, ":/ai_watermarks/LABEL_AI MODIFIED_black.png", 1).width(),
        630);
    // A picture that did not load has no height.
    EXPECT_DOUBLE_EQ(vireo::ai_watermark_rect(QSizeF(4000, 3000), QSize(), generated, 1).height(), 0);
}

TEST(AiWatermark, corners_place_the_label_at_the_margin)
{
    struct case_
    {
        int corner;
        QPointF top_left;
    };
    // 630 x 105 on 4000 x 3000, margin 70.
    case_ const cases[] = {{0, {3300, 70}}, {1, {3300, 2825}}, {2, {70, 2825}}, {3, {70, 70}}, {7, {70, 70}}};
    // Right is x = 4000 - 630 - 70 = 3300, bottom is y = 3000 - 105 - 70 = 2825. Corner 7 is out
    // of range and lands top left like 3.
    for (case_ const& c : cases)
        EXPECT_EQ(vireo::ai_watermark_rect(QSizeF(4000, 3000), QSize(1200, 200), generated, c.corner).topLeft(),
                  c.top_left)
            << "corner " << c.corner;
}

TEST(AiWatermark, corner_from_click_position_and_keyboard_cycling)
{
    struct case_
    {
        QPointF pos;
        int corner;
    };
    case_ const cases[] = {
        {{15, 15}, 3}, // the exact centre is top left
        {{16, 15}, 1}, // right half on the horizontal middle: bottom right
        {{25, 5}, 0},  {{25, 25}, 1}, {{5, 25}, 2}, {{5, 5}, 3}, {{15, 16}, 2},
    };
    for (case_ const& c : cases)
        EXPECT_EQ(vireo::watermark_corner_at(c.pos, QSizeF(30, 30)), c.corner) << c.pos.x() << "," << c.pos.y();

    int corner = 1;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(corner = vireo::next_watermark_corner(corner));
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 0, 1}));
}

TEST(AiWatermark, offered_pictures_are_the_twelve_pngs_in_name_order)
{
    QStringList const paths = vireo::ai_watermark_paths();
    QStringList names;
    for (QString const& p : paths)
        names << p.mid(vireo::ai_watermark_folder.size());
    // A space sorts before both "_" and ".", which puts the long labels before the plain "AI" ones
    // and each transparent picture before its opaque twin.
    EXPECT_EQ(names, (QStringList{"LABEL_AI GENERATED_black transparent.png", "LABEL_AI GENERATED_black.png",
                                  "LABEL_AI GENERATED_white transparent.png", "LABEL_AI GENERATED_white.png",
                                  "LABEL_AI MODIFIED_black transparent.png", "LABEL_AI MODIFIED_black.png",
                                  "LABEL_AI MODIFIED_white transparent.png", "LABEL_AI MODIFIED_white.png",
                                  "LABEL_AI_black transparent.png", "LABEL_AI_black.png",
                                  "LABEL_AI_white transparent.png", "LABEL_AI_white.png"}));
    // Transparent labels leave the background clear; opaque ones fill it.
    for (QString const& p : paths) {
        QImage const image(p);
        ASSERT_FALSE(image.isNull()) << p.toStdString();
        // Despite the name, this samples the middle of the top edge, two rows down.
        int const corner_alpha = qAlpha(image.pixel(image.width() / 2, 2));
        EXPECT_EQ(corner_alpha == 0, p.contains("transparent")) << p.toStdString();
    }
}

TEST(AiWatermark, preview_and_fitting_sizes)
{
    // The limits are 320 x 60. At ratio 6 the width binds and 320 / 6 = 53.33 becomes 53; at ratio
    // 2.2 the height binds and 60 * 2.2 = 132.
    EXPECT_EQ(vireo::ai_watermark_preview_size(QSize(1200, 200)), QSize(320, 53)); // r = 6 > 5.33
    EXPECT_EQ(vireo::ai_watermark_preview_size(QSize(440, 200)), QSize(132, 60));
    EXPECT_EQ(vireo::ai_watermark_preview_size(QSize()), QSize());

    // Wider than the box: full width, centred vertically; taller: full height.
    EXPECT_EQ(vireo::fit_centred(QSize(600, 100), QRect(0, 0, 160, 30)), QRect(0, 1, 160, 26));
    // The square is centred at (160 - 30) / 2 = 65. In the wide case above, 26.67 is cut to 26 and
    // the top 1.67 to 1, not (30 - 26) / 2 = 2.
    EXPECT_EQ(vireo::fit_centred(QSize(100, 100), QRect(0, 0, 160, 30)), QRect(65, 0, 30, 30));
}

} // namespace ai_watermark_test
