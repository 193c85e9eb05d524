#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QMouseEvent;
class QPainter;

namespace tl {

// A widget that places its children by relative and absolute rules at every
// paint and hands painting and mouse events to ordered handler chains.
class qt_hybrid : public QWidget
{
    Q_OBJECT
public:
    // The first non-empty function is called; a handler that sets stop ends
    // the rest of its chain.
    template <typename Arg>
    struct handler
    {
        std::function<void(Arg, bool& stop)> with_stop;
        std::function<void(Arg)> plain;
        std::function<void()> bare;

        // True when the chain should stop.
        bool operator()(Arg arg) const
        {
            bool stop = false;
            if (with_stop)
                with_stop(arg, stop);
            else if (plain)
                plain(arg);
            else if (bare)
                bare();
            return stop;
        }
    };
    using paint_handler = handler<QPainter&>;
    using mouse_handler = handler<QMouseEvent*>;

    // Each term is float × parent size + int; the anchor shifts the child by
    // that fraction of its own size (-0.5 centres it on its position). A
    // maximum with both parts 0 means none; the maximum applies after the minimum.
    struct rule
    {
        int pos_x = 0, pos_y = 0;
        float pos_x_f = 0, pos_y_f = 0;
        int size_w = 0, size_h = 0;
        float size_w_f = 0, size_h_f = 0;
        float anchor_x = 0, anchor_y = 0;
        int min_w = 0, min_h = 0;
        float min_w_f = 0, min_h_f = 0;
        int max_w = 0, max_h = 0;
        float max_w_f = 0, max_h_f = 0;

        QRect compute(int parent_width, int parent_height) const;
    };

    struct child_entry
    {
        QPointer<QWidget> widget;
        rule placement;
    };

    explicit qt_hybrid(QWidget* parent = nullptr);

    // Makes w a child placed by r.
    void add_child(QWidget* w, const rule& r);
    // Lays the children out now (the paint event does it too).
    void layout_children();

    std::multimap<int, paint_handler> paint_handlers;
    std::multimap<int, mouse_handler> press_handlers;
    std::multimap<int, mouse_handler> release_handlers;
    std::multimap<int, mouse_handler> double_click_handlers;
    std::multimap<int, mouse_handler> move_handlers;
    std::vector<child_entry> children;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

} // namespace tl
