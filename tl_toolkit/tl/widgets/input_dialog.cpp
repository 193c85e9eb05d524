/*
 * Asks the user for a number, an item or a text through QInputDialogs in a dark look. Each
 * question builds a dialog on the stack, styles it, sets its start value and blocks in exec()
 * until it is closed. A given ok is written on accept and cancel alike, and the answer is read
 * from the dialog only after acceptance. The look comes from one of two style sheets, picked by a
 * shared flag, with the same scroll bar rules appended.
 */
#include "tl/widgets/input_dialog.h"

namespace tl {

// Looked up while a dialog is being built, so a change affects later dialogs and not one already
// open.
bool input_dialog::new_flat_style = false;

namespace {

QString const scrollbar_rules = QStringLiteral(
    "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; "
    "}QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: "
    "20px;}QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; "
    "subcontrol-origin: margin;}QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: "
    "top; subcontrol-origin: margin;}");

void style(QInputDialog& dialog)
{
    if (input_dialog::new_flat_style)
        style_dialog_flat(dialog);
    else
        style_dialog(dialog);
}

} // namespace

// Takes the help button out of the title bar and replaces the dialog's style sheet. Call it before
// the dialog is shown, because setWindowFlags hides a visible window. The button frames come from
// images under :/gui/button in the Qt resources.
void style_dialog(QInputDialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setStyleSheet(
        QStringLiteral(
            "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); "
            "}/*QAbstractButton { background-color: rgb(99,99,99); }*/QAbstractButton{padding-left:0.5em; "
            "padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; "
            "border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 "
            "stretch;}QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/"
            "dark_pressed.png) 3 stretch;}QAbstractButton::hover{color:#f0f0f0;}QAbstractButton::disabled{color:rgba("
            "129,136,133,50%);}QLineEdit { border: 1px solid rgb(99,99,99); background-color: rgb(38,38,38); "
            "}QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:"
            "rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid "
            "rgb(99,99,99);selection-color:#000;}QComboBox "
            "QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200)"
            ";background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}QComboBox "
            "QAbstractItemView::item{padding-left:0.5em;}QComboBox::drop-down{outline:0px;selection-background-color:"
            "rgb(200,210,200);border-width:0px;border-left:1px solid "
            "rgb(99,99,99);}QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}QToolTip{border:1px "
            "solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}") +
        scrollbar_rules);
}

// Differs from style_dialog in drawing buttons, line edits and combo boxes without borders, so it
// needs no button images; the combo box arrow still comes from the resources.
void style_dialog_flat(QInputDialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setStyleSheet(
        QStringLiteral(
            "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); "
            "}QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; "
            "border:none;}QAbstractButton::pressed{border-style:none;border:none;}QAbstractButton::hover{color:#"
            "f0f0f0;}QAbstractButton::disabled{color:rgba(129,136,133,50%);}QLineEdit "
            "{background:rgb(38,38,38);color:rgb(220,220,220);border:none;selection-background-color:rgb(198,213,210);"
            "selection-color:#000;}QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;"
            "selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border:none;"
            "selection-color:#000;color:rgb(160,160,160);}QComboBox "
            "QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200)"
            ";background-color:rgb(36,36,36);border:none;selection-color:#000;color:rgb(198,213,210);}QComboBox "
            "QAbstractItemView::item{padding-left:0.5em;}QComboBox::drop-down{outline:0px;selection-background-color:"
            "rgb(200,210,200);border:none;}QComboBox::down-arrow{image:url(:/gui/combobox/"
            "arrow.png);width:20;}QToolTip{border:1px solid "
            "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}") +
        scrollbar_rules);
}

double input_dialog::get_double(QWidget* parent, QString const& title, QString const& label, double value, double min,
                                double max, int decimals, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    style(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The spin box rounds to its decimals and clamps to its range, so both go in before the value.
    // Set first, 0.1234 would be rounded to the default two decimals.
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(min, max);
    dialog.setDoubleValue(value);
    bool const done = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = done;
    // A value of 20 with a max of 10 opens as 10, yet cancelling returns the 20 unchanged.
    return done ? dialog.doubleValue() : value;
}

int input_dialog::get_int(QWidget* parent, QString const& title, QString const& label, int value, int min, int max,
                          int step, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    style(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Range before value: the spin box starts out with 0 to 99 and would clamp a 500 set first.
    dialog.setIntRange(min, max);
    dialog.setIntValue(value);
    // The step acts on the arrows and keys; a typed number need not be a multiple of it.
    dialog.setIntStep(step);
    bool const done = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = done;
    return done ? dialog.intValue() : value;
}

QString input_dialog::get_item(QWidget* parent, QString const& title, QString const& label, QStringList const& items,
                               int current, bool editable, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints)
{
    // Serves both as start text and as cancel value. An index outside items, such as -1, gives a
    // null string instead of an invalid at().
    QString const text = current >= 0 && current < items.size() ? items.at(current) : QString();
    QInputDialog dialog(parent, flags);
    style(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    // Editable first: an editable combo box can then open with an empty text.
    dialog.setComboBoxEditable(editable);
    dialog.setTextValue(text);
    dialog.setInputMethodHints(hints);
    bool const done = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = done;
    // The text comes back, not the index, so equal items cannot be told apart, and an editable box
    // may return text that is not in items.
    return done ? dialog.textValue() : text;
}

QString input_dialog::get_text(QWidget* parent, QString const& title, QString const& label, QLineEdit::EchoMode mode,
                               QString const& text, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints,
                               QString ok_text, QString cancel_text)
{
    QInputDialog dialog(parent, flags);
    style(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Overrides the flags left by style(): those given by the caller apply as passed. Otherwise
    // CustomizeWindowHint drops the default title bar hints, leaving the title and the close
    // button.
    dialog.setWindowFlags(flags ? flags
                                : Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(mode);
    dialog.setInputMethodHints(hints);
    // An empty text leaves Qt's own button label in place.
    if (!ok_text.isEmpty())
        dialog.setOkButtonText(ok_text);
    if (!cancel_text.isEmpty())
        dialog.setCancelButtonText(cancel_text);
    bool const done = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = done;
    // Unlike get_item, cancelling does not return the given text. An accepted empty input is just
    // as empty, so a caller who must tell them apart needs ok.
    return done ? dialog.textValue() : QString();
}

QString input_dialog::get_multi_line_text(QWidget* parent, QString const& title, QString const& label,
                                          QString const& text, bool* ok, Qt::WindowFlags flags,
                                          Qt::InputMethodHints hints)
{
    QInputDialog dialog(parent, flags);
    style(dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Swaps the one-line edit for a plain text edit, so the text can hold line breaks.
    dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setTextValue(text);
    dialog.setInputMethodHints(hints);
    bool const done = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = done;
    return done ? dialog.textValue() : QString();
}

} // namespace tl
