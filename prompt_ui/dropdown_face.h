#pragma once

class QPainter;
class QString;
class QWidget;

namespace tl {

// The face of the prompt editors' drop-downs: a dark rounded box, the caption
// in white from x = 20 to 31 pixels short of the right edge, and the arrow
// at the right. Lighter under the mouse, half transparent when disabled.
void paintDropdownFace(QPainter& p, const QWidget* combo, const QString& caption);

} // namespace tl
