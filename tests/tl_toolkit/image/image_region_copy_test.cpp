/*
 * Checks cutting a rectangle out of an image when the rectangle may reach past the edges: covered
 * pixels are copied, the rest take the fill pixel, and flags and tags come along. A width or
 * height below 1 stands for the source's full side. The fixture runs with 1 and 8 workers.
 */
#include "tl_toolkit/image_test_support.h"

namespace image_region_copy_test {
using namespace image_test;

class region_copy : public Workers
{
};

TEST_P(region_copy, plain_stores_copy_inside_and_fill_outside)
{
    tl::image_simple_1 source(6, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            source.data_row(y)[x] = std::uint8_t(10 * y + x);
    source.is_raw = true;
    source.tags["Make"] = "X";
    struct region
    {
        int x, y, w, h;
    };
    // The third region starts two columns left of the source and ends two rows below it: its first
    // row is 99, 99, 20, 21, 22 and its last two are all 99. Source values end at 35, so 99 can
    // only be fill.
    for (auto const& r : {region{1, 1, 3, 2}, region{2, 1, 4, 3}, region{-2, 2, 5, 4}, region{0, 0, 0, 0}}) {
        tl::image_simple_1 const c =
            source.copy<tl::image_simple_1, tl::policy_get_safe>(r.x, r.y, r.w, r.h, tl::pixel<1, unsigned char>(99));
        int const w = r.w < 1 ? 6 : r.w, h = r.h < 1 ? 4 : r.h;
        ASSERT_EQ(c.width(), w);
        ASSERT_EQ(c.height(), h);
        EXPECT_TRUE(c.is_raw);
        EXPECT_EQ(c.tags.size(), 1u);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                int const sx = r.x + i, sy = r.y + j;
                int const want = sx >= 0 && sy >= 0 && sx < 6 && sy < 4 ? 10 * sy + sx : 99;
                EXPECT_EQ(c.data_row(j)[i], want) << r.x << "," << r.y << " at " << i << "," << j;
            }
    }
    tl::image_simple_3 rgb(3, 3, tl::pixel<3, unsigned char>(1, 2, 3));
    tl::image_simple_3 const shifted =
        rgb.copy<tl::image_simple_3, tl::policy_get_safe>(0, 2, 3, 3, tl::pixel<3, unsigned char>(7, 8, 9));
    EXPECT_EQ(*shifted.pixel_ptr(1, 0), (tl::pixel<3, unsigned char>(1, 2, 3)));
    EXPECT_EQ(*shifted.pixel_ptr(1, 1), (tl::pixel<3, unsigned char>(7, 8, 9)));
}

INSTANTIATE_TEST_SUITE_P(Images, region_copy, ::testing::Values(1, 8), worker_name);

} // namespace image_region_copy_test
