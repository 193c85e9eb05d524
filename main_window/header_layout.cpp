/*
 * Works out measures of the header bar from plain numbers and rectangles, and builds the icon
 * buttons of its prompt box. The functions share no state, so they can be called in any order.
 */
#include "header_layout.h"

#include "settings_keys.h"

#include <QIcon>
#include <QPushButton>

#include <algorithm>
#include <cmath>

int header_height_from_stored(int stored)
{
    return std::max(stored, vireo::settings::header_height_default);
}

int header_column_spacing(int edit_button_width)
{
    // Every 24 pixels beyond a width of 97 take 20 off the gap: 97 gives 20, 109 gives 10, 121
    // gives 0. A narrower button widens it: 85 gives 30.
    float const spacing = 20.f + std::round(float(edit_button_width - 97) / 24.f * -20.f);
    return spacing > 0 ? int(spacing) : 0;
}

QPoint header_fold_button_position(QRect header_geometry, QSize button)
{
    return {header_geometry.x() + header_geometry.width() / 2 - button.width() / 2,
            header_geometry.height() - button.height() - 1};
}

QAbstractButton* make_prompt_action_button(tl::PromptBox::ActionButton which)
{
    struct icon
    {
        char const* path;
        int size;
    };
    auto const icon_for = [](tl::PromptBox::ActionButton button) -> icon {
        switch (button) {
        case tl::PromptBox::PromptSettings: return {":/images/icon_system_prompt.png", 20};
        case tl::PromptBox::AiAssistant: return {":/images/icon_ai_chat.png", 20};
        case tl::PromptBox::LoadFromPicture: return {":/images/icon_back.png", 20};
        case tl::PromptBox::AddToLibrary: return {":/images/icon_plus.png", 12};
        case tl::PromptBox::History: return {":/images/icon_prompt_history.png", 12};
        }
        return {nullptr, 0};
    };
    auto* button = new QPushButton;
    button->setFlat(true);
    icon const chosen = icon_for(which);
    if (chosen.path) {
        button->setIcon(QIcon(QString::fromLatin1(chosen.path)));
        button->setIconSize({chosen.size, chosen.size});
    }
    // The icon is set first because it enters into the size hint, whose height caps the width
    // here.
    button->setMaximumWidth(button->sizeHint().height());
    return button;
}
