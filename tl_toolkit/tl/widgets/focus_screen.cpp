/*
 * Finds the screen rectangle of the focus window, unless a live scope object has stored a
 * replacement function, which is then asked first.
 */
#include "tl/widgets/focus_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tl {

namespace {

std::function<std::optional<QRect>()>& replacement()
{
    static std::function<std::optional<QRect>()> answer;
    return answer;
}

} // namespace

std::optional<QRect> focus_screen_geometry()
{
    // Tests the function, not its result, so a replacement holding no rectangle still counts as
    // the answer.
    if (replacement())
        return replacement()();
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->screen())
        return std::nullopt;
    return window->screen()->geometry();
}

scoped_focus_screen::scoped_focus_screen(std::optional<QRect> geometry)
    : previous_(replacement())
{
    replacement() = [geometry] { return geometry; };
}

scoped_focus_screen::~scoped_focus_screen()
{
    // Nested scopes must end in reverse order of creation.
    replacement() = previous_;
}

} // namespace tl
