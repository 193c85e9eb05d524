/*
 * Builds a complete wait window in the constructor: fixed size, two nested layouts and one centred
 * label. It is shown from there without a loop of its own, so construction returns at once.
 */
#include "tl/widgets/dialog_please_wait.h"

#include "tl/widgets/qt_layout.h"

#include <QLabel>

dialog_please_wait::dialog_please_wait(QWidget* parent, QString const& title, QString const& text) : QDialog(parent)
{
    namespace p = tl::qt::property;
    setStyleSheet(QStringLiteral("background-color:rgb(47,47,47);                   color:rgb(198,213,210);              "
                                 "     border-color:rgb(99,99,99);                   font: 12px;                  "));
    QSize const size(285, 70);
    resize(size);
    // Equal limits keep the layout and the user from changing the size.
    setMinimumSize(size);
    setMaximumSize(size);
    auto* outer = new tl::qt::layout(1, false);
    setLayout(outer);
    auto* inner = new tl::qt::layout(1, false);
    outer->add(inner, p::margin(10, 10, 15, 10));
    // CustomizeWindowHint drops the default title bar buttons, so only the title remains.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    setWindowTitle(title);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    inner->add(label, p::style_sheet("font-size:14px;"));
    show();
}
