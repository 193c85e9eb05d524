#pragma once

#include <QRect>

#include <functional>
#include <optional>

namespace tl {

// The geometry of the screen that holds the application's focus window; none
// without a focus window or when its screen is unknown. Pop-ups are kept on it.
std::optional<QRect> focus_screen_geometry();

// Replaces the answer while alive (headless runs have no focus window);
// scopes nest.
class scoped_focus_screen
{
public:
    explicit scoped_focus_screen(std::optional<QRect> geometry);
    ~scoped_focus_screen();
    scoped_focus_screen(const scoped_focus_screen&) = delete;
    scoped_focus_screen& operator=(const scoped_focus_screen&) = delete;

private:
    std::function<std::optional<QRect>()> previous_;
};

} // namespace tl
