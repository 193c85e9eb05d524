/*
 * Remembers in two independent flags whether a user and a background activity run; the reasons are
 * dropped. The flags don't count, so one stop ends an activity however often it was started.
 */
#include "app_nap_manager.h"

namespace tl {

struct app_nap_manager::activities
{
    bool user = false;
    bool background = false;
};

app_nap_manager::app_nap_manager() : d_(new activities) {}

// Defined here because unique_ptr needs the complete activities type to delete it.
app_nap_manager::~app_nap_manager() = default;

void app_nap_manager::start_user(QString const&) { d_->user = true; }

void app_nap_manager::stop_user() { d_->user = false; }

void app_nap_manager::start_background(QString const&) { d_->background = true; }

void app_nap_manager::stop_background() { d_->background = false; }

bool app_nap_manager::user_running() const { return d_->user; }

bool app_nap_manager::background_running() const { return d_->background; }

} // namespace tl
