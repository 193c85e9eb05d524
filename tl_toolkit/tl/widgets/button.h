#pragma once

#include <QPushButton>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

namespace tl {

// A push button that flashes a light frame for 200 ms after each click: a
// style-sheet border, or a painted frame in highlight_rect when it was made
// with a rectangle.
class button : public QPushButton
{
    Q_OBJECT

public:
    explicit button(QString const& text, QWidget* parent = nullptr);
    button(QWidget* parent, QRect rect);

    bool highlighted = false;
    QRect highlight_rect;

public slots:
    void deaktivate_highlight();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A tl::button showing rich text rendered into its icon.
class button_html : public button
{
    Q_OBJECT

public:
    explicit button_html(QString const& html, QWidget* parent = nullptr);
    explicit button_html(QWidget* parent = nullptr);
};

// A push button whose painting and dropping are entirely the owner's hooks.
class button_custom : public QPushButton
{
    Q_OBJECT

public:
    explicit button_custom(QString const& text = QString(), QWidget* parent = nullptr);

    std::function<void(QPainter&)> custom_paint;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A checkable button that keeps its sibling group consistent: exactly one
// checked when the group is exclusive. It can frame itself while checked.
class button_toggle : public QPushButton
{
    Q_OBJECT

public:
    explicit button_toggle(QString const& text = QString(), QWidget* parent = nullptr);
    ~button_toggle() override;

    // Makes the buttons one group (each clicked drives its integrity check).
    static void make_group(std::vector<button_toggle*> const& members, bool exclusive);

    std::shared_ptr<std::vector<button_toggle*>> group;
    bool exclusive = false;
    QRect highlight_rect;
    bool highlighted = false;
    bool highlight_follows_checked = true;

    void setChecked(bool checked);

public slots:
    void group_integrity_check(bool);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(QPoint const& pos) const override;

private:
    bool other_checked() const;
};

// A toggle showing one of two background images by its checked state.
class button_toggle_switch : public button_toggle
{
    Q_OBJECT

public:
    button_toggle_switch(QString const& image_unchecked, QString const& image_checked, QWidget* parent = nullptr);

    QString image_unchecked;
    QString image_checked;
    bool toggle_on_press = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_sheet();
};

} // namespace tl
