#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;

namespace tl {

class button_dark_flat;
class combobox;
class dial;
class fader_small;
class graphics_view_navigation;
class view_widget;

// The compact "Navigation" panel: an overview of the steered view with "Fit"
// and "1:1" buttons.
class navigator_zoom_widget_2 : public QWidget
{
    Q_OBJECT

public:
    navigator_zoom_widget_2(view_widget* target, QWidget* parent);

    void zoom_to_fit();
    void zoom_to_100_percent();

    graphics_view_navigation* navigation = nullptr;
    button_dark_flat* button_100 = nullptr;
    button_dark_flat* button_fit = nullptr;
    QPointer<view_widget> target;
    std::function<void(float)> on_zoom;
    std::function<void(QPainter&)> on_paint;
    QHBoxLayout* header = nullptr;

signals:
    void view_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The full panel: overview, zoom-percentage combo box, zoom fader,
// background-brightness dial and an optional external-view button.
class navigator_zoom_widget : public QWidget
{
    Q_OBJECT

public:
    navigator_zoom_widget(view_widget* target, QWidget* parent, std::function<void()> on_external_view);

    // Shows the zoom in the fader and the combo box; reports a changed
    // percentage (the last one shown by any full panel) with view_changed().
    void set_zoom_level(float zoom);
    void zoom_to_fit();
    void zoom_to_100_percent();
    // The combo box's text for a zoom: one decimal below 1 %, else none.
    static QString percentage_text(float zoom);

    std::function<void(float)> on_zoom;
    std::function<void()> on_external_view;
    graphics_view_navigation* navigation = nullptr;
    dial* dial_background = nullptr;
    combobox* combo_zoom = nullptr;
    QPushButton* button_100 = nullptr;
    QPushButton* button_fit = nullptr;
    fader_small* fader_zoom = nullptr;
    QPointer<view_widget> target;

signals:
    void view_changed();
};

} // namespace tl
