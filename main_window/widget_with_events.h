#pragma once

#include <QWidget>

#include <functional>

namespace tl {

// A plain widget that reports its moves and resizes to its owner.
class widget_with_events : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void(QMoveEvent*)> on_move;
    std::function<void(QResizeEvent*)> on_resize;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tl
