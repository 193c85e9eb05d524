/*
 * Gives the single-line and multi-line text fields their dark look through style sheets set in the
 * constructors. The selectors write the namespace's "::" as "--", as Qt style sheets require, and
 * match the class name that Q_OBJECT provides, so renaming a class or its namespace means changing
 * its sheet too.
 */
#include "tl/widgets/text_fields.h"

#include "tl/widgets/style_scrollbars.h"

namespace tl {

lineedit::lineedit(QWidget* parent) : QLineEdit(QString(), parent)
{
    // No effect on this platform; kept for the focus frame of other styles.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    update_style();
}

void lineedit::update_style()
{
    // Joined into one argument, so the default colour fills %1 with "99,99,99". Alpha is not used,
    // and the disabled frame keeps its fixed grey.
    QString const colour = QStringLiteral("%1,%2,%3").arg(border_color.red()).arg(border_color.green()).arg(border_color.blue());
    setStyleSheet(QStringLiteral("tl--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px "
                                 "solid rgb(%1);    selection-background-color:rgb(198,213,210);    selection-color: "
                                 "#000;}tl--lineedit:disabled{    border: 1px solid rgb(75,75,75);    background: "
                                 "rgb(47,47,47);    color: rgb(100,100,100);}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
                      .arg(colour));
}

textedit::textedit(QString const& text, QWidget* parent) : QTextEdit(text, parent)
{
    setStyleSheet(QStringLiteral(
        "tl--textedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(99,99,99);    "
        "selection-background-color:rgb(198,213,210);    selection-color: #000;}tl--textedit:disabled{    border: 1px "
        "solid rgb(75,75,75);    background: rgb(47,47,47);    color: rgb(100,100,100);}QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    // Must follow setStyleSheet(): it appends the corner rule to the present sheet, and setting
    // the sheet afterwards would drop that rule.
    style_scrollbars(this);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

} // namespace tl
