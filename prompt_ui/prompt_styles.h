#pragma once

// Style sheets the prompt dialog and the system-prompt editor share, so that
// their counters and drop-downs look alike.

#include <QString>

namespace prompt_styles {

// A character counter with room left, and one at its limit.
inline const QString kCounterGrey = QStringLiteral("color:rgb(146,152,148);font-size:11px;");
inline const QString kCounterOrange = QStringLiteral("color:rgb(255,165,0);font-size:11px;");

// The panel of a choice drop-down; %1 is its border's colour, kBorderValid
// unless the choice is missing.
inline const QString kPopupStyle = QStringLiteral(
    "#tl--combobox_widget{background-color:rgb(52,52,52);border:2px solid %1;border-radius:5px;font-size:14px;"
    "color:rgb(255,255,255);}#tl--combobox_widget QAbstractItemView:selected{background-color:rgb(78,78,78);}");
inline const QString kBorderValid = QStringLiteral("rgb(100,100,100)");
inline const QString kBorderInvalid = QStringLiteral("rgb(255,100,100)");

} // namespace prompt_styles
