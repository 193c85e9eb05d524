#pragma once

// Sizes and pieces of the header bar that need no window.

#include "prompt_box.h"

#include <QPoint>
#include <QRect>

class QAbstractButton;

// The header height to build from the stored one: short values give the
// default; there is no upper bound (only dragging clamps).
int header_height_from_stored(int stored);

// The gap before the settings column: 20 for an Edit button of the usual
// width, shrinking to 0 as translated captions widen it.
int header_column_spacing(int edit_button_width);

// Where the fold button sits: centred on the header's bottom edge, in the
// coordinates of the header's parent.
QPoint header_fold_button_position(QRect header_geometry, QSize button);

// The flat icon buttons of the header's prompt box.
QAbstractButton* make_prompt_action_button(tl::PromptBox::ActionButton which);
