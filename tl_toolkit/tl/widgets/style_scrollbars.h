#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStyle>

#include <type_traits>

namespace tl {

// The thin dark scroll-bar sheets and the corner rule.
extern QString const scrollbar_sheet_vertical;
extern QString const scrollbar_sheet_horizontal;
extern QString const scrollbar_corner_sheet;
// A Fusion style owned by parent, for scroll bars that must not follow the
// application style.
QStyle* make_fusion_style(QObject* parent);

// Gives any scroll area the program's 11-pixel dark scroll bars without arrow
// buttons. Applying it twice appends the corner rule twice (harmless).
template <typename Area>
void style_scrollbars(Area* area)
{
    static_assert(std::is_base_of<QAbstractScrollArea, Area>::value, "a scroll area");
    QStyle* style = make_fusion_style(area);
    area->verticalScrollBar()->setStyle(style);
    area->verticalScrollBar()->setStyleSheet(scrollbar_sheet_vertical);
    area->horizontalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyleSheet(scrollbar_sheet_horizontal);
    area->setStyleSheet(area->styleSheet() + scrollbar_corner_sheet);
}

} // namespace tl
