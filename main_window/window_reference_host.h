#pragma once

#include "ref_image_host.h"

class MainWindow;

// The main window as the reference bar's host: forwards the bar's refresh,
// the active tab's picture states and the view requests to the window.
class window_reference_host : public ref_image_host
{
public:
    explicit window_reference_host(MainWindow* window) : window_(window) {}

    void update_prompt_references() override;
    void syncRefSlotUIToCurrentTab() override;
    void update_token_prices(bool force) override;
    void update_image(QRect area) override;
    QMap<QString, tl::SnippetPictureVariant> getCurrentTabPictureVariants() const override;
    void set_viewed_reference_image(int index) override;
    void zoom_to_fit() override;
    QString reference_project_folder() const override;
    QString reference_load_folder() const override;
    void fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const override;

private:
    MainWindow* window_;
};
