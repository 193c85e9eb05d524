#pragma once

#include <QLabel>

namespace tl {

// A label that reports left presses as clicks and, with hover_style, is
// underlined under the mouse.
class clickable_label : public QLabel
{
    Q_OBJECT
public:
    explicit clickable_label(const QString& text, bool hover_style = false, QWidget* parent = nullptr);

    void apply_style(bool underline);

    bool hover_style = false;
    // The modifiers held at the last press; empty after the release, so a
    // receiver of clicked() can read them.
    Qt::KeyboardModifiers press_modifiers;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

} // namespace tl
