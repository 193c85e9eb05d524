#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QGraphicsScene;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tl {

class graphics_view;
class scene_image;

// The zoomable image view: a graphics view showing one scene image in its own
// scene, with an optional row of buttons above it.
class view_widget : public QWidget
{
    Q_OBJECT

public:
    enum button_slot { left = 0, middle = 1, right = 2 };

    view_widget(QWidget* parent, bool with_buttons);
    ~view_widget() override;

    // Shows image (held by value: the caller may change or free its own copy
    // afterwards; call again to show a changed picture).
    void set_image(const QImage& image, bool fit);
    // Shows nothing; fit_image does nothing until the next set_image.
    void clear_image();
    void fit_image(bool fit);
    float get_zoom_level() const;
    void set_zoom_level(float zoom);
    void set_background_grayscale(float grey);
    void add_button(QPushButton* button, button_slot slot);

    bool with_buttons = false;
    QVBoxLayout* layout_main = nullptr;
    QHBoxLayout* buttons_left = nullptr;
    QHBoxLayout* buttons_middle = nullptr;
    QHBoxLayout* buttons_right = nullptr;
    bool fit_margin = false;
    graphics_view* view = nullptr;
    QGraphicsScene* scene = nullptr;
    QString style_sheet = QStringLiteral("border:none;");
    scene_image* item = nullptr;
    std::function<void(QDropEvent*)> on_drop;
    std::function<void(float)> on_zoom;

signals:
    void zoom_level_changed(float new_zoom);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace tl
