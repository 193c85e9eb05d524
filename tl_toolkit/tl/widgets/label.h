#pragma once

#include <QLabel>

#include <functional>

namespace tl {

// A transparent label; with custom_paint set, the hook paints it instead of
// QLabel.
class label : public QLabel
{
public:
    explicit label(QString const& text = QString(), QWidget* parent = nullptr);

    std::function<void(QPainter&)> custom_paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tl
