#pragma once

#include "tl/image/pixel.h"

#include <QImage>
#include <QPushButton>

#include <functional>
#include <memory>

class QPainter;

namespace tl {

// Which of its state pictures a dark button draws (set_style).
struct button_dark_style
{
    bool checked_frame = false;
    bool checked_image = true;
    bool checked_icon_highlight = true;
    bool pressed_image = true;
    bool hover_image = false;

    // Neither a frame nor a picture for any state.
    static button_dark_style plain() { return {false, false, false, false, false}; }
};

// The toolkit's standard push button: a 9-slice border image chosen by type
// (":/gui/button/<type>_normal.png" …), text colour and alignment, optional
// state images, and an icon held as pre-tinted images for the normal,
// highlighted and disabled state. Owners customise it through the public
// hooks and flags.
class button_dark : public QPushButton
{
    Q_OBJECT

public:
    // One icon set: the icon file and its three tinted images.
    struct img_highlighter
    {
        pixel_argb normal_color = pixel_argb(0xff000000);
        pixel_argb highlight_color = pixel_argb(0xff000000);
        QString path;
        std::unique_ptr<QImage> normal;
        std::unique_ptr<QImage> highlight;
        std::unique_ptr<QImage> disabled;
        int width = 0;
        bool multicolor = false;

        // Reloads and tints the three images; nothing for an empty path.
        void update();
        // A painter for button_dark::custom_paint_ex that draws this set at
        // (x, y); -1 centres on that axis. The set must outlive the painter.
        std::function<void(QPainter&, QPushButton*)> get_custom_paint_ex(int x, int y);

    private:
        void create_images();
    };

    static bool enable_padding;

    explicit button_dark(QString const& text, QWidget* parent = nullptr);
    explicit button_dark(QWidget* parent = nullptr);
    ~button_dark() override;

    QString sheet_template;
    QString sheet_disabled = QStringLiteral("QPushButton::disabled{color:rgba(129,136,133,50%);}");
    QString sheet_disabled_colored = QStringLiteral("QPushButton::disabled{color:rgba(%1,%2,%3,50%);}");
    QString sheet_checked = QStringLiteral("QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    QString sheet_pressed = QStringLiteral("QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    QString sheet_hover = QStringLiteral("QPushButton::hover{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_hover.png) 3 stretch;}");
    QString sheet_padding = QStringLiteral("padding-left: %1px; padding-right: %1px;");
    QString type = QStringLiteral("dark");
    QString text_align = QStringLiteral("center");
    img_highlighter icon_normal;
    img_highlighter icon_checked;
    img_highlighter icon_pressed;
    bool draw_checked_frame = false;
    bool highlight_icon_when_checked = true;
    bool use_checked_image = true;
    bool use_pressed_image = true;
    bool use_hover_image = false;
    bool uncheck_in_exclusive_group = false;
    int extra_padding = 0;
    pixel_argb text_color = pixel_argb(0xff000000);
    bool text_color_set = false;
    bool check_on_press = false;
    Qt::KeyboardModifiers press_modifiers = Qt::NoModifier;
    std::function<void(QPainter&)> custom_paint;
    std::function<void(QPainter&, QPushButton*)> custom_paint_ex;
    std::function<void(QDropEvent*)> on_drop;
    std::function<void(QMouseEvent*)> on_release;
    std::function<void(QMouseEvent*)> on_move;
    std::function<void(QEvent*)> on_enter;
    bool scale_icon = false;
    int scaled_icon_width = 0;

    void set_type(QString const& value);
    void set_text_align(QString const& value);
    void set_style(button_dark_style const& style);
    void set_extra_padding(int px);
    void set_text_color(pixel_argb const& color);
    void reset_text_color();
    void update_stylesheet();
    Qt::KeyboardModifiers modifiers() const { return press_modifiers; }
    void adjust_width_to_icon(int a, int b);

    void set_icon(QString const& path, int x, int y, pixel_argb const& highlight_color, pixel_argb const& normal_color);
    void set_multicolor_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                             pixel_argb const& normal_color);
    void set_checked_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                          pixel_argb const& normal_color);
    void set_multicolor_checked_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                     pixel_argb const& normal_color);
    void set_pressed_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                          pixel_argb const& normal_color);
    void set_multicolor_pressed_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                     pixel_argb const& normal_color);

signals:
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Loads the file into set when it exists, else logs and keeps the old icon.
    void take_icon(img_highlighter& set, QString const& path, pixel_argb const& highlight_color,
                   pixel_argb const& normal_color);
};

// The flat variant: blank image set, grey text, small font. Until a setter
// rebuilds the sheet it shows the dark sheet of the dark constructor.
class button_dark_flat : public button_dark
{
    Q_OBJECT

public:
    explicit button_dark_flat(QString const& text, QWidget* parent = nullptr);
};

// The rounded variant: a drawn rounded frame instead of border images.
class button_dark_round : public button_dark_flat
{
    Q_OBJECT

public:
    explicit button_dark_round(QString const& text, QWidget* parent = nullptr);
};

} // namespace tl
