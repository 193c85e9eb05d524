#pragma once

#include <QPushButton>

// The AI watermark's corner chooser: a small frame with a square at each
// corner, the chosen one filled; while the mouse is over the window the
// quarter under the cursor is shaded. The owner decides the corner on click.
class widget_watermark_corner : public QPushButton
{
    Q_OBJECT

public:
    explicit widget_watermark_corner(QWidget* parent = nullptr);

    // 0 top right, 1 bottom right, 2 bottom left, 3 top left.
    int corner = 1;

    // The mouse is over the window this chooser sits in.
    bool mouse_over_window() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
