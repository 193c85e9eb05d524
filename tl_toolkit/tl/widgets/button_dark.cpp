/*
 * Builds dark-themed push buttons from two parts: a style sheet assembled from templates, and
 * icons painted over it. The setters for the look store a value and have update_stylesheet build
 * the whole sheet anew. The icon setters load a file into an image set, which derives normal,
 * highlighted and disabled versions, and install a paint hook that chooses among them by the
 * button's state at each paint. There is one such hook per button, so the icon setter called last
 * decides what is drawn. Mouse handling adds checking on press, unchecking within exclusive groups
 * and hooks for the owner.
 */
#include "tl/widgets/button_dark.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tl {

// Read when a button's template is built in its constructor, so a change affects only buttons made
// afterwards.
bool button_dark::enable_padding = true;

namespace {

// Leaves three markers for update_stylesheet: %1 is part of the border image's file name, %2 is
// the text alignment and %3 takes extra declarations. As %3 comes after the colour and the
// alignment, a colour put there wins within the rule.
QString dark_template()
{
    return QStringLiteral("QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;border-image:url(:/gui/"
                          "button/%1_normal.png) 3 stretch;text-align:%2;%3;background:transparent;") +
           (button_dark::enable_padding ? QStringLiteral("padding: 0.25em 1em;") : QString()) +
           QStringLiteral("}QPushButton::hover{color:#f0f0f0;}QToolTip{border:1px solid rgb(99,99,99);background-image:"
                          "none;background-color:rgb(47,47,47);}");
}

// Every pixel of image gets the colour's red, green and blue; alpha is kept.
void paint_rgb(QImage& image, pixel_argb c, bool halve_alpha)
{
    // Going row by row through scanLine respects any padding at the row ends and detaches the
    // image from pixels it shares with another QImage.
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<pixel_argb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            p[x].r = c.r;
            p[x].g = c.g;
            p[x].b = c.b;
            if (halve_alpha)
                p[x].a >>= 1;
        }
    }
}

// Makes the image fainter without touching its colours; an alpha of 255 becomes 127.
void halve_alpha(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<pixel_argb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            p[x].a >>= 1;
    }
}

} // namespace

// Loads the file at path again and derives all three images with the current colours. An empty
// path leaves the existing images alone, so the method can be called before an icon was chosen.
void button_dark::img_highlighter::update()
{
    if (path.isEmpty())
        return;
    // Tinting works on B, G, R, A bytes without premultiplication.
    QImage loaded = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // This image shares its pixels with the loaded one until something writes to it, while the
    // other two are deep copies.
    normal = std::make_unique<QImage>(loaded);
    highlight = std::make_unique<QImage>(loaded.copy());
    disabled = std::make_unique<QImage>(loaded.copy());
    create_images();
    // adjust_width_to_icon works with this width.
    width = normal->width();
}

// Tints the three images in place, so they must be freshly loaded copies. A single-colour icon is
// a mask: its alpha gives the shape and the set's colours replace its own.
void button_dark::img_highlighter::create_images()
{
    if (!multicolor) {
        paint_rgb(*normal, normal_color, false);
        paint_rgb(*highlight, highlight_color, false);
        paint_rgb(*disabled, normal_color, true);
        return;
    }
    // The pixel nearest to the normal colour is the reference the highlight
    // colour replaces; the rest of the icon shifts by the same amount.
    pixel_argb ref(0);
    // The largest possible distance is 3 * 255 = 765. The loop condition ends the search over the
    // rows once an exact match has brought the best distance down to 0.
    int best = 765;
    for (int y = 0; y < normal->height() && best > 0; ++y) {
        auto const* p = reinterpret_cast<pixel_argb const*>(normal->constScanLine(y));
        for (int x = 0; x < normal->width(); ++x) {
            int d = std::abs(p[x].r - normal_color.r) + std::abs(p[x].g - normal_color.g) +
                    std::abs(p[x].b - normal_color.b);
            if (d < best) {
                best = d;
                ref = p[x];
                // This leaves only the current row; the outer loop then stops because the best
                // distance is 0.
                if (d == 0)
                    break;
            }
        }
    }
    // The sum is clamped so that it cannot wrap around in a byte. With a reference red of 100 and
    // a highlight red of 150, 100 becomes 150, 60 becomes 110, and 230 would become 280 and ends
    // at 255.
    auto shift = [](int v, int to, int from) { return std::uint8_t(std::clamp(v + to - from, 0, 255)); };
    for (int y = 0; y < highlight->height(); ++y) {
        auto* p = reinterpret_cast<pixel_argb*>(highlight->scanLine(y));
        for (int x = 0; x < highlight->width(); ++x) {
            p[x].r = shift(p[x].r, highlight_color.r, ref.r);
            p[x].g = shift(p[x].g, highlight_color.g, ref.g);
            p[x].b = shift(p[x].b, highlight_color.b, ref.b);
        }
    }
    // The disabled version of a multicolour icon keeps its own colours and is only made more
    // transparent.
    halve_alpha(*disabled);
}

// Returns a hook that keeps a pointer to this image set, not copies of the images. Images loaded
// later therefore appear without a new hook, but the set must outlive the hook. For x and y, -1
// means centred in that direction.
std::function<void(QPainter&, QPushButton*)> button_dark::img_highlighter::get_custom_paint_ex(int x, int y)
{
    return [this, x, y](QPainter& p, QPushButton* b) {
        // Nothing is drawn until an icon has been loaded.
        if (!normal || !highlight || !disabled)
            return;
        // The cast gives null for another kind of push button, which is then painted without the
        // options of button_dark.
        auto* dark = qobject_cast<button_dark*>(b);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage const* image = normal.get();
        // The order sets the priority: disabled goes before hover, and hover before checked.
        if (!b->isEnabled())
            image = disabled.get();
        else if (b->underMouse())
            image = highlight.get();
        else if (dark && dark->highlight_icon_when_checked && b->isCheckable() && b->isChecked())
            image = highlight.get();
        int const w = b->width(), h = b->height();
        if (dark && dark->scale_icon) {
            int n = dark->scaled_icon_width;
            QRect target(0, 0, w, h);
            if (n > 0) {
                // The height follows the button's proportions, not the icon's. For a button of
                // 80x40 and an icon width of 40 it is 40 * (40 / 80) = 20, so the target is 40x20
                // at (20, 10). A width of 0 or less fills the whole button.
                int ih = int(lroundf(float(h) * (float(n) / float(w))));
                target = QRect(w / 2 - n / 2, h / 2 - ih / 2, n, ih);
            }
            p.drawImage(target, *image);
        } else {
            // An icon 24 wide in a button 100 wide starts at (100 - 24) / 2 = 38.
            int px = x == -1 ? (w - normal->width()) / 2 : x;
            int py = y == -1 ? (h - normal->height()) / 2 : y;
            p.drawImage(QPoint(px, py), *image);
        }
        if (dark && dark->draw_checked_frame && b->isCheckable() && b->isChecked()) {
            p.setPen(QPen(QColor(129, 136, 133), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, w, h);
        }
    };
}

// The template has to be set before update_stylesheet reads it, hence the initialiser.
button_dark::button_dark(QString const& text, QWidget* parent) : QPushButton(text, parent), sheet_template(dark_template())
{
    update_stylesheet();
    setFocusPolicy(Qt::NoFocus);
}

button_dark::button_dark(QWidget* parent) : button_dark(QString(), parent) {}

button_dark::~button_dark() = default;

// The value completes the name of the border image, so "blank" selects blank_normal.png in the
// button resources.
void button_dark::set_type(QString const& value)
{
    type = value;
    update_stylesheet();
}

void button_dark::set_text_align(QString const& value)
{
    text_align = value;
    update_stylesheet();
}

void button_dark::set_style(button_dark_style const& style)
{
    // The frame and the icon highlight are read while painting and the three image flags while the
    // sheet is built, so one rebuild after all five assignments is enough.
    draw_checked_frame = style.checked_frame;
    use_checked_image = style.checked_image;
    highlight_icon_when_checked = style.checked_icon_highlight;
    use_pressed_image = style.pressed_image;
    use_hover_image = style.hover_image;
    update_stylesheet();
}

void button_dark::set_extra_padding(int px)
{
    extra_padding = px;
    update_stylesheet();
}

void button_dark::set_text_color(pixel_argb const& color)
{
    text_color = color;
    text_color_set = true;
    update_stylesheet();
}

// The stored colour stays but no longer counts, as only the flag is consulted.
void button_dark::reset_text_color()
{
    text_color_set = false;
    update_stylesheet();
}

// Starts from the template each time, so settings that were switched off leave no trace. The
// optional parts follow the template because a later rule of equal weight overrides an earlier
// one.
void button_dark::update_stylesheet()
{
    QString s = sheet_template;
    if (use_checked_image)
        s += sheet_checked;
    if (use_pressed_image)
        s += sheet_pressed;
    if (use_hover_image)
        s += sheet_hover;
    // %1 and %2 everywhere; %3 (the extras) is filled last. Plain replaces keep
    // templates without one of the markers free of QString::arg warnings.
    s.replace(QLatin1String("%1"), type).replace(QLatin1String("%2"), text_align);
    QString extras;
    if (extra_padding != 0)
        extras += sheet_padding.arg(extra_padding);
    if (text_color_set) {
        extras += QStringLiteral("color:rgba(%1,%2,%3,%4);").arg(text_color.r).arg(text_color.g).arg(text_color.b).arg(text_color.a);
        // This part fills its own numbered markers before it is appended. It must come after the
        // replacement above, which would otherwise be free to treat markers in it as type or
        // alignment.
        s += sheet_disabled_colored.arg(text_color.r).arg(text_color.g).arg(text_color.b);
    } else {
        s += sheet_disabled;
    }
    // Only %3 is left to fill; a plain replace keeps '%' signs of the extras.
    s.replace(QLatin1String("%3"), extras);
    setStyleSheet(s);
}

// Takes the space on both sides of the icon, so 8 and 8 around an icon 24 wide give 40. The normal
// icon must be loaded first, and a different icon later needs another call.
void button_dark::adjust_width_to_icon(int a, int b)
{
    setFixedWidth(a + b + icon_normal.width);
}

void button_dark::take_icon(img_highlighter& set, QString const& path, pixel_argb const& highlight_color,
                            pixel_argb const& normal_color)
{
    set.normal_color = normal_color;
    set.highlight_color = highlight_color;
    // Recolours the icon already loaded. If the new file is missing, the old icon therefore stays,
    // in the new colours.
    set.update();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        set.path = path;
        set.update();
    } else {
        qWarning("Can't open icon: '%s'.", qUtf8Printable(path));
    }
}

void button_dark::set_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                           pixel_argb const& normal_color)
{
    take_icon(icon_normal, path, highlight_color, normal_color);
    // This replaces a hook installed by set_checked_icon or set_pressed_icon, so the normal icon
    // has to be set before those.
    custom_paint_ex = icon_normal.get_custom_paint_ex(x, y);
    update();
}

void button_dark::set_multicolor_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                      pixel_argb const& normal_color)
{
    // The flag must be set before set_icon renders the images. It stays set, so later calls of
    // set_icon treat their icon as multicoloured too.
    icon_normal.multicolor = true;
    icon_normal.update();
    set_icon(path, x, y, highlight_color, normal_color);
}

void button_dark::set_checked_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                   pixel_argb const& normal_color)
{
    take_icon(icon_checked, path, highlight_color, normal_color);
    // The icon now shows the checked state, so the next sheet that is built leaves out the checked
    // part.
    use_checked_image = false;
    auto checked = icon_checked.get_custom_paint_ex(x, y);
    auto normal = icon_normal.get_custom_paint_ex(x, y);
    // The choice is made at each paint, so a change of the checked state needs no new hook. Both
    // icons use the same position.
    custom_paint_ex = [checked, normal](QPainter& p, QPushButton* b) { (b->isChecked() ? checked : normal)(p, b); };
    update();
}

void button_dark::set_multicolor_checked_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                              pixel_argb const& normal_color)
{
    icon_checked.multicolor = true;
    icon_checked.update();
    set_checked_icon(path, x, y, highlight_color, normal_color);
}

void button_dark::set_pressed_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                   pixel_argb const& normal_color)
{
    take_icon(icon_pressed, path, highlight_color, normal_color);
    auto pressed = icon_pressed.get_custom_paint_ex(x, y);
    auto normal = icon_normal.get_custom_paint_ex(x, y);
    // Works like the checked icon but follows isDown. It takes the same hook, so a checked icon
    // set earlier is no longer drawn.
    custom_paint_ex = [pressed, normal](QPainter& p, QPushButton* b) { (b->isDown() ? pressed : normal)(p, b); };
    update();
}

void button_dark::set_multicolor_pressed_icon(QString const& path, int x, int y, pixel_argb const& highlight_color,
                                              pixel_argb const& normal_color)
{
    icon_pressed.multicolor = true;
    icon_pressed.update();
    set_pressed_icon(path, x, y, highlight_color, normal_color);
}

void button_dark::mousePressEvent(QMouseEvent* event)
{
    press_modifiers = event->modifiers();
    // In this mode a left press checks the button until the release unchecks it, while a right
    // press toggles it lastingly. The base handler is skipped, so the button never goes down and
    // the release produces no clicked signal.
    if (isCheckable() && check_on_press) {
        if (event->button() == Qt::RightButton)
            setChecked(!isChecked());
        else if (event->button() == Qt::LeftButton)
            setChecked(true);
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void button_dark::mouseReleaseEvent(QMouseEvent* event)
{
    QButtonGroup* g = group();
    // The checked state is tested before the base class handles the release, because that handling
    // may change it. A button that was not yet checked takes the normal path and becomes the
    // checked one.
    if (g && g->exclusive() && uncheck_in_exclusive_group && g->checkedButton() == this && isChecked()) {
        // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusivity
        // is lifted for the moment. Here on_release runs after the change; on the normal path it
        // runs before the base handling.
        g->setExclusive(false);
        QAbstractButton::mouseReleaseEvent(event);
        setChecked(false);
        g->setExclusive(true);
        if (on_release)
            on_release(event);
        return;
    }
    if (isCheckable() && isChecked() && check_on_press && event->button() == Qt::LeftButton)
        setChecked(false);
    if (on_release)
        on_release(event);
    if (event->button() == Qt::RightButton)
        emit rightClicked();
    QAbstractButton::mouseReleaseEvent(event);
    // Cleared only after the base handling, so that handlers of clicked can still read the
    // modifiers of the press.
    press_modifiers = Qt::NoModifier;
}

void button_dark::mouseMoveEvent(QMouseEvent* event)
{
    if (on_move)
        on_move(event);
    QAbstractButton::mouseMoveEvent(event);
}

void button_dark::enterEvent(QEvent* event)
{
    if (on_enter)
        on_enter(event);
    QWidget::enterEvent(event);
}

void button_dark::paintEvent(QPaintEvent* event)
{
    // The layers are drawn in order: the styled button with its text, then the icon hook, then the
    // owner's hook on top. Both hooks use the same painter, so pen and brush settings of the first
    // carry over to the second.
    QPushButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (custom_paint_ex)
        custom_paint_ex(p, this);
    if (custom_paint)
        custom_paint(p);
}

void button_dark::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance on entry, Qt would not deliver the drop to dropEvent.
    event->acceptProposedAction();
}

void button_dark::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}

button_dark_flat::button_dark_flat(QString const& text, QWidget* parent) : button_dark(text, parent)
{
    // The three markers stand inside a style-sheet comment, so type, alignment and the extra
    // declarations do not change this template's rules.
    sheet_template = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;border-image:url(:/gui/button/"
        "blank_normal.png) 3 stretch;font-size:12px;background:transparent;}QPushButton::hover{color:#d0d0d0;}QToolTip{"
        "border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);"
        "font-size:10px;} /*%1 %2 %3*/");
    sheet_checked = QStringLiteral(
        "QPushButton::checked      {color:rgb(228,228,228);}QPushButton::checked:hover{color:rgb(255,255,255);}");
    sheet_pressed = QStringLiteral("QPushButton::checked      {color:rgb(228,228,228);}");
    setContentsMargins(0, 0, 0, 0);
}

button_dark_round::button_dark_round(QString const& text, QWidget* parent) : button_dark_flat(text, parent)
{
    sheet_template = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border:1px solid rgb(75,75,75);background-color:rgb(68,68,68);border-"
        "radius:5px;font-size:12px;}QPushButton::checked{color:#d0d0d0;border:1px solid rgb(120,120,120);background-"
        "color:rgb(113,113,113);}QPushButton::hover{color:#d0d0d0;border:1px solid rgb(120,120,120);background-color:"
        "rgb(133,133,133);}QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);"
        "color:rgb(228,228,228);font-size:10px;} /*%1 %2 %3*/");
    // The base constructor built its sheet from another template, so the sheet must be built again
    // for this one to show.
    update_stylesheet();
}

} // namespace tl
