#pragma once

#include <QComboBox>
#include <QPointer>

#include <functional>

class QLayout;
class QLayoutItem;
class QVBoxLayout;

namespace tl {

class button_dark_flat;

// A combo box whose face is painted by a hook and whose drop-down is a
// frameless panel of buttons, texts, widgets and layouts. A button runs its
// function and closes the panel.
class button_combobox : public QComboBox
{
    Q_OBJECT
public:
    // The panel: a frameless tool window placed below the combo.
    class combobox_widget : public QWidget
    {
    public:
        combobox_widget(button_combobox* combo, int width, int height, QWidget* parent);
        // Fixed size: the layout's size hint, at least as wide as the combo.
        void update_size();

        QVBoxLayout* layout = nullptr;
        button_combobox* combo = nullptr;
    };

    button_combobox(const QString& text, int popup_width, int popup_height, QWidget* popup_parent = nullptr,
        QWidget* parent = nullptr);
    ~button_combobox() override;

    button_dark_flat* add_button(const QString& text, const std::function<void(const QString&)>& fn);
    button_dark_flat* add_button(const QString& text, const std::function<void()>& fn);
    void add_text(const QString& text);
    void add_layout(QLayout* layout);
    void add_widget(QWidget* w);
    void remove_item(QLayoutItem* item);
    void remove_widget(QWidget* w);
    // Deletion is deferred, so a button may remove itself from its own click.
    void remove_and_delete_item(QLayoutItem* item);
    void remove_and_delete_widget(QWidget* w);

    void showPopup() override;
    // Hides the panel and the combo's own pop-up.
    void close_panel();

    std::function<void(QPainter&)> custom_paint;
    QString text;
    bool wheel_enabled = true;
    // Guarded: a given popup parent may delete the panel before the combo.
    QPointer<combobox_widget> popup;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void paint_face(QPainter& p);
};

} // namespace tl
