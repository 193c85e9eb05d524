#include "project_window_fixture.h"
#include "visualizer_widget.h"

#include "tl/widgets/button_round_vireo.h"

namespace main_window_visualizer_test {

using VisualizerPrices = ProjectWindowTest;

// The window passes the visualizer's price to an open panel, both when asked
// and when the visualizer service reports new prices.
TEST_F(VisualizerPrices, the_panel_shows_the_price_the_window_computes)
{
    MainWindow& win = *window;
    win.visualizer = new VisualizerWidget(nullptr, &win);

    tl::api_proxy::usage_price price;
    price.base_cost = 4;
    win.prices_visualizer = {{"prompt_visualizer", price}};
    win.update_visualizer_action_button_prices();
    EXPECT_EQ(win.visualizer->getImageButton()->text(), QString::fromUtf8("Get Image (★4)"));
    EXPECT_EQ(win.visualizer->getPromptButton()->text(), QString::fromUtf8("Get Prompt (★4)"));

    tl::api_proxy::full_token_info info;
    info.valid = true;
    price.base_cost = 0;
    info.prices = {{"prompt_visualizer", price}};
    emit win.visualizer_service.full_token_info_updated(info);
    EXPECT_EQ(win.visualizer->getImageButton()->text(), "Get Image");
    EXPECT_EQ(win.visualizer->getPromptButton()->text(), "Get Prompt");
    EXPECT_EQ(win.visualizer->imagePrice(), 0);
}

} // namespace main_window_visualizer_test
