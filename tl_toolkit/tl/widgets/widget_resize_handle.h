#pragma once

#include <QPoint>
#include <QWidget>

// A 10-pixel strip at the bottom of a panel; dragging it sets the height of
// its parent widget (95 to 310 pixels) and of an optional companion.
class widget_resize_handle : public QWidget
{
    Q_OBJECT

public:
    explicit widget_resize_handle(QWidget* parent, QWidget* companion = nullptr);
    ~widget_resize_handle() override;

    bool resize_disabled = false;
    bool dragging = false;
    bool cursor_overridden = false;
    QPoint press_pos;
    int press_height = 0;
    QWidget* companion = nullptr;

    static constexpr int min_height = 95;
    static constexpr int max_height = 310;

signals:
    void heightChanged(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restore_cursor();
};
