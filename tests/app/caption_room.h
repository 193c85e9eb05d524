#pragma once

// The room a button's face gives its caption, for the tests that check that
// shown texts fit.

#include "tl/widgets/button_round_vireo.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace vireo_test {

// As the face draws it: a round button's ends are arcs of half its height
// less 2 inside a 1-pixel outline, its icon left of the caption; check boxes
// and radio buttons beside their indicator; other buttons in their style's
// contents rectangle, less the icon.
inline int caption_room(QAbstractButton* b)
{
    if (auto* round = qobject_cast<button_round_vireo*>(b)) {
        int const end = round->height() / 2 - 1;
        if (round->icon.isNull())
            return round->width() - 2 * end;
        return round->width() - (round->icon_size + 16) - end;
    }
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    if (qobject_cast<QCheckBox*>(b))
        return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b).width();
    if (qobject_cast<QRadioButton*>(b))
        return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b).width();
    if (qobject_cast<QPushButton*>(b)) {
        int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
        if (!b->icon().isNull())
            room -= b->iconSize().width() + 4;
        return room;
    }
    return b->contentsRect().width();
}

} // namespace vireo_test
