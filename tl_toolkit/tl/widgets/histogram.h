#pragma once

#include <QWidget>

#include <functional>

namespace tl {

// An empty histogram frame with guide lines; the owner draws the curve into
// the frame rectangle through paint_content.
class histogram : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void(QPainter&, QRect)> paint_content;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tl
