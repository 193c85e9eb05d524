/*
 * Styles combo boxes through complete style sheets and adjusts a few input events. Each
 * constructor sets a sheet made of its own rules plus the shared tooltip and scroll bar rules. The
 * event overrides call the Qt base class first and then add their own step, except that an ignored
 * wheel never reaches it.
 */
#include "tl/widgets/combobox.h"

#include "tl/widgets/look.h"

#include <QTimer>
#include <QWheelEvent>

namespace tl {

namespace {

// The list's scroll bar: thin, dark, without arrow buttons.
const char* const list_scrollbar_rules =
    "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
    "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"
    "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}";

QString combobox_sheet()
{
    return QStringLiteral(
        "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;"
        "selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);"
        "border: 1px solid rgb(99,99,99);selection-color:#000;}"
        "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;"
        "selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);"
        "selection-color:#000;color:rgb(198,213,210);}"
        "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
        "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;"
        "border-left:1px solid rgb(99,99,99);}"
        "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}")
        + tooltip_sheet + list_scrollbar_rules;
}

// Differs from combobox_sheet() in having no border on the box, the list or the drop-down part,
// and in giving the box grey text. Rules common to both are written out twice, so a change to one
// usually belongs in the other.
QString combobox_flat_sheet()
{
    return QStringLiteral(
        "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;"
        "selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border:none;"
        "selection-color:#000;color:rgb(160,160,160);}"
        "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;"
        "selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border:none;"
        "selection-color:#000;color:rgb(198,213,210);}"
        "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
        "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border:none;}"
        "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}")
        + tooltip_sheet + list_scrollbar_rules;
}

} // namespace

combobox::combobox(bool ignore_wheel, QWidget* parent)
    : QComboBox(parent)
    , ignore_wheel(ignore_wheel)
{
    setStyleSheet(combobox_sheet());
}

void combobox::mouseReleaseEvent(QMouseEvent* e)
{
    QComboBox::mouseReleaseEvent(e);
    // Sent after Qt has handled the release, whichever mouse button it was.
    emit clicked();
}

void combobox::wheelEvent(QWheelEvent* e)
{
    // Keeps scrolling over the box from changing its selection. The event stays accepted, so it
    // doesn't go on to the parent either.
    if (ignore_wheel)
        return;
    QComboBox::wheelEvent(e);
}

combobox_flat::combobox_flat(bool ignore_wheel, QWidget* parent)
    : combobox(ignore_wheel, parent)
{
    // Replaces the sheet that the base constructor has just set.
    setStyleSheet(combobox_flat_sheet());
}

// The zero timer runs selectAll() from the event loop, once the current event is done. Passing
// this as the context drops the call if the line edit is destroyed before then. Focus gained from
// the keyboard selects the text in the same way.
void combobox_lineedit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Selecting now would be undone by the click that brought the focus.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

} // namespace tl
