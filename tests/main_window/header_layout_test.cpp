/*
 * Checks the header's geometry helpers against tables of worked values, and the prompt action
 * buttons by inspecting each one built, without a main window.
 */
#include "header_layout.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <memory>

namespace header_layout_test {

TEST(HeaderLayout, StoredHeightHasAFloorButNoCeiling)
{
    struct
    {
        int stored, built;
    } const cases[] = {{40, 95}, {0, 95}, {-5, 95}, {95, 95}, {96, 96}, {310, 310}, {500, 500}};
    for (auto const& c : cases)
        EXPECT_EQ(header_height_from_stored(c.stored), c.built) << c.stored;
}

TEST(HeaderLayout, ColumnSpacingShrinksWithTheEditButton)
{
    struct
    {
        // The values follow (121 - width) * 5 / 6, rounded down and held at zero: 80 gives 34, 97
        // gives 20, and 121 or more gives 0.
        int edit_width, spacing;
    } const cases[] = {{97, 20}, {80, 34}, {103, 15}, {109, 10}, {115, 5}, {121, 0}, {130, 0}, {400, 0}};
    for (auto const& c : cases)
        EXPECT_EQ(header_column_spacing(c.edit_width), c.spacing) << c.edit_width;
}

TEST(HeaderLayout, FoldButtonSitsOnTheBottomEdge)
{
    EXPECT_EQ(header_fold_button_position(QRect(0, 0, 1000, 12), QSize(18, 9)), QPoint(491, 2));
    // x is 5 + (801 - 18) / 2 = 396, rounded down; y is 95 - 9 - 1 = 85, which leaves one pixel
    // row free below the button.
    EXPECT_EQ(header_fold_button_position(QRect(5, 0, 801, 95), QSize(18, 9)), QPoint(396, 85));
}

TEST(HeaderLayout, PromptActionButtons)
{
    struct
    {
        int which;
        int icon_size; // 0: no icon
    } const cases[] = {{0, 20}, {1, 20}, {2, 20}, {3, 12}, {4, 12}, {5, 0}, {-1, 0}};
    for (auto const& c : cases) {
        std::unique_ptr<QAbstractButton> button(
            make_prompt_action_button(static_cast<tl::PromptBox::ActionButton>(c.which)));
        // The values without an icon, 5 and -1, must still give a button, not null.
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->parent());
        EXPECT_EQ(button->icon().isNull(), c.icon_size == 0) << c.which;
        if (c.icon_size) {
            EXPECT_EQ(button->iconSize(), QSize(c.icon_size, c.icon_size)) << c.which;
        }
        EXPECT_EQ(button->maximumWidth(), button->sizeHint().height());
    }
}

} // namespace header_layout_test
