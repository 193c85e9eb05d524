#pragma once

#include <QLabel>

namespace loomhub {

// A text link: emits clicked() on a left-button press, shows a pointing hand
// and, with hover_underline, underlines its text while the mouse is over it.
class link_label : public QLabel
{
    Q_OBJECT

public:
    link_label(QString const& text, bool hover_underline, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void set_underline(bool on);

    bool hover_underline_;
};

} // namespace loomhub
