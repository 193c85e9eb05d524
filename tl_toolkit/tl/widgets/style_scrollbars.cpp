/*
 * Holds the style sheet texts for dark scroll bars and creates the style object that goes with
 * them. The header's template sets one sheet on each bar, and appends the corner rule to the
 * area's own sheet. The texts are namespace-scope objects built at start-up, so static
 * initialisers in other source files can't rely on them being ready.
 */
#include "tl/widgets/style_scrollbars.h"

#include <QStyleFactory>

namespace tl {

// The zero heights of add-line and sub-line remove the arrow buttons, and min-height keeps the
// handle large enough to grab in long content.
QString const scrollbar_sheet_vertical = QStringLiteral(
    "QScrollBar:vertical {    border: none;    background-color:rgb(47,47,47);    width:11px;        margin: 0px 0px 0px "
    "0px;}QScrollBar::handle:vertical {    border: 1px solid black;    border-radius: 5px;    background: rgb(0,0,0);    "
    "min-height: 20px;}QScrollBar::add-line:vertical {    background: black;    height: 0px;    subcontrol-position: "
    "bottom;    subcontrol-origin: margin;}QScrollBar::sub-line:vertical {    background: black;    height: 0px;    "
    "subcontrol-position: top;    subcontrol-origin: margin;}");

QString const scrollbar_sheet_horizontal = QStringLiteral(
    "QScrollBar:horizontal {    border: none;    background-color:rgb(47,47,47);    height:11px;    margin: 0px 0px 0px "
    "0px;}QScrollBar::handle:horizontal {    border: 1px solid black;    border-radius: 5px;    background: rgb(0,0,0);    "
    "min-width: 20px;}QScrollBar::add-line:horizontal {    background: black;    width: 0px;    subcontrol-position: "
    "left;    subcontrol-origin: margin;}QScrollBar::sub-line:horizontal {    background: black;    width: 0px;    "
    "subcontrol-position: right;    subcontrol-origin: margin;}");

QString const scrollbar_corner_sheet = QStringLiteral("QAbstractScrollArea::corner {    background: rgb(47,47,47);    border: none;}");

QStyle* make_fusion_style(QObject* parent)
{
    QStyle* style = QStyleFactory::create(QStringLiteral("fusion"));
    // The factory returns an object without an owner, or null for an unknown key.
    // QWidget::setStyle() takes no ownership either, so the parent is what frees it.
    if (style)
        style->setParent(parent);
    return style;
}

} // namespace tl
