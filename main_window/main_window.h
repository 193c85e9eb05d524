#pragma once

#include "account_main_window.h"
#include "api_proxy.h"
#include "prompt_visualizer_service.h"

// The program's main window. This first version only shows the logo, wires
// the log window's shortcuts and commands and hands the sign-in to the AI
// proxy services; the image view and prompt side build on it.
class MainWindow : public loomhub::main_window
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Also receives the application object's events while visible.
    bool event(QEvent* e) override;

    bool create_expand_aspect_ratio() const { return create_expand_aspect_ratio_; }

    tl::api_proxy::api_proxy proxy;
    tl::api_proxy::prompt_visualizer_service visualizer_service;

public slots:
    void account_state_changed() override;

private:
    // Both services get token and account id once both are known.
    void hand_sign_in_to_services();

    bool create_expand_aspect_ratio_ = false;
};
