#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace tl {

// The colours of the dark look, shared by the palette and the widgets.
namespace look {
inline const QColor window(47, 47, 47);
inline const QColor text(198, 213, 210);
inline const QColor border(99, 99, 99);
inline const QColor input(38, 38, 38);
inline const QColor combobox(36, 36, 36);
inline const QColor selection(200, 210, 200);
inline const QColor disabled_text(129, 136, 133, 128);
} // namespace look

// The tool-tip rule that ends nearly every style sheet of the toolkit.
inline const QString tooltip_sheet =
    QStringLiteral("QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");

// The application palette of the dark look.
QPalette dark_palette();

// Registers ":/images/FreeSans.ttf" and ":/images/FreeSansBold.ttf" with the
// font database once; false when either cannot be loaded.
bool load_bundled_fonts();

// Pins the look so it is the same on every machine: Fusion as the base style
// (under the installed proxy style, if any), the dark palette and FreeSans
// 12 pt as the application font.
void apply_dark_look(QApplication& app);

} // namespace tl
