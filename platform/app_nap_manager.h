#pragma once

#include <QString>

#include <memory>

namespace tl {

// Keeps the system from putting the application to sleep while long work
// runs. Linux has no App Nap, so the activities are only remembered.
class app_nap_manager
{
public:
    app_nap_manager();
    ~app_nap_manager();

    void start_user(QString const& reason);
    void stop_user();
    void start_background(QString const& reason);
    void stop_background();

    bool user_running() const;
    bool background_running() const;

private:
    struct activities;
    std::unique_ptr<activities> d_;
};

} // namespace tl
