#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace tl {

class button_dark_flat;

// A flat "blank" button for a pop-up: a click calls fn (when set) with the
// button's text, then close, unless fn has deleted the owner meanwhile.
button_dark_flat* make_popup_button(const QString& text, QWidget* parent, QObject* owner,
    std::function<void(const QString&)> fn, std::function<void()> close);

// fn as a function that takes the button's text and ignores it.
std::function<void(const QString&)> ignoring_text(std::function<void()> fn);

} // namespace tl
