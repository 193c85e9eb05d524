#pragma once

#include <QWidget>

class QLayout;

namespace tl {

// A framed section of a side bar: the content layout sits on an inner widget
// inside a frame painted from the panel border artwork; a topless panel has
// no top border, so it can sit under a tab.
class panel : public QWidget
{
    Q_OBJECT

public:
    panel(QLayout* content, bool topless, QWidget* parent = nullptr);

    QWidget* frame = nullptr;
    QWidget* inner = nullptr;
};

} // namespace tl
