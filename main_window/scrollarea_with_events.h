#pragma once

#include <QScrollArea>

#include <functional>

namespace tl {

// A scroll area that reports moves, resizes, scrolling, drag entries and
// drops to its owner (side bars, the settings dialog's model list).
class scrollarea_with_events : public QScrollArea
{
    Q_OBJECT

public:
    explicit scrollarea_with_events(QWidget* parent = nullptr);

    std::function<void(QMoveEvent*)> on_move;
    std::function<void(QResizeEvent*)> on_resize;
    std::function<void(int dx, int dy)> on_scroll;
    std::function<void(QDragEnterEvent*)> on_drag_enter;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace tl
