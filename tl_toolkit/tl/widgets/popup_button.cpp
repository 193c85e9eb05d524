/*
 * Makes flat pop-up buttons whose click passes the button's text to a callback and then closes the
 * pop-up, and adapts callbacks that take no text.
 */
#include "tl/widgets/popup_button.h"

#include "tl/widgets/button_dark.h"

#include <QPointer>

namespace tl {

button_dark_flat* make_popup_button(const QString& text, QWidget* parent, QObject* owner,
    std::function<void(const QString&)> fn, std::function<void()> close)
{
    auto* button = new button_dark_flat(text, parent);
    button->set_type(QStringLiteral("blank"));
    QObject::connect(button, &QPushButton::clicked, owner,
        [button, fn = std::move(fn), close = std::move(close), owner = QPointer<QObject>(owner)] {
            if (fn)
                fn(button->text());
            // close must hold a function: unlike fn it is called without a test, and an empty one
            // throws.
            if (owner)
                close();
        });
    return button;
}

std::function<void(const QString&)> ignoring_text(std::function<void()> fn)
{
    return [fn = std::move(fn)](const QString&) {
        if (fn)
            fn();
    };
}

} // namespace tl
