// The window's keyboard shortcuts.
#include "main_window.h"

#include "settings_keys.h"
#include "widget_thumbnail.h"

#include "tl/files/file_sorting.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCursor>
#include <QPixmap>
#include <QShortcut>

#include <iostream>

namespace keys = vireo::settings;

namespace {

// Clicks a button that may not have been created.
void click(QAbstractButton* button)
{
    // click() toggles a checkable button, emits clicked and does nothing on a disabled one, so a
    // shortcut follows the same rules as the mouse.
    if (button)
        button->click();
}

} // namespace

// Call this once per window: with two shortcuts on the same keys in one window, Qt emits
// activatedAmbiguously in place of activated, and the action would not run. Members such as
// navigator are looked up when a key is pressed, so they may be created after this call.
void MainWindow::setup_shortcuts()
{
    auto add = [this](QKeySequence const& keys, bool auto_repeat, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(auto_repeat);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // Takes the thumbnail that is selected at the time of the key press; with none selected, the
    // three keys bound to it do nothing.
    auto rename = [] {
        if (widget_thumbnail::widget_thumbnail_selected)
            widget_thumbnail::widget_thumbnail_selected->action_rename();
    };

    add(QKeySequence::Paste, true,
        [this] { load_mime(QApplication::clipboard()->mimeData(QClipboard::Clipboard), Qt::NoModifier); });
    // A null rendering leaves the clipboard's content alone.
    add(QKeySequence::Copy, true, [this] {
        tl::image_unified<tl::image_crossbreed> const rendered = generate_full_image(false, QRect(), false);
        if (!rendered.isNull())
            QApplication::clipboard()->setImage(rendered, QClipboard::Clipboard);
    });
    // Emits the button's signal directly instead of calling click(), so the button's own enabled
    // state plays no part.
    add(QKeySequence::Open, true, [this] {
        if (image_area && image_area->button_load)
            emit image_area->button_load->clicked(false);
    });
    // Holding A or D keeps stepping, while the arrow keys step once for each press.
    add(QKeySequence(Qt::Key_A), true, [this] { step_image(-1); });
    add(QKeySequence(Qt::Key_Left), false, [this] { step_image(-1); });
    add(QKeySequence(Qt::Key_Right), false, [this] { step_image(1); });
    add(QKeySequence(Qt::Key_D), true, [this] { step_image(1); });
    add(QKeySequence(Qt::CTRL + Qt::Key_0), true, [this] { click(navigator ? navigator->button_fit : nullptr); });
    add(QKeySequence(Qt::ALT + Qt::Key_0), true, [this] { click(navigator ? navigator->button_100 : nullptr); });
    add(QKeySequence(Qt::CTRL + Qt::Key_Q), true, [this] { close(); });
    add(QKeySequence(Qt::ALT + Qt::Key_F4), true, [this] { close(); });
    add(QKeySequence(Qt::CTRL + Qt::Key_W), true, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
    });
    add(QKeySequence(Qt::Key_Z), true, [this] {
        if (!image_area || !navigator)
            return;
        tl::graphics_view* view = image_area->viewer->view;
        // Mapped before the zoom, because the zoom changes the mapping. With the cursor over scene
        // point (300, 200), the 1:1 view is centred on (300, 200), as far as the edges of the
        // scene allow.
        QPointF const under_mouse = view->mapToScene(view->viewport()->mapFromGlobal(QCursor::pos()));
        navigator->button_100->click();
        view->centerOn(under_mouse);
    });
    add(QKeySequence(Qt::Key_Escape), true, [this] {
        QAbstractButton* tool = nullptr;
        if (drawing_tools)
            for (QAbstractButton* b : drawing_tools->buttons())
                if (b->isChecked())
                    tool = b;
        // One Escape does one thing: it drops the checked tool or, with none checked, leaves
        // fullscreen. setChecked() does not emit clicked, so the cursor is reset and the text
        // cancelled here.
        if (tool) {
            tool->update();
            tool->setChecked(false);
            if (image_area)
                image_area->viewer->view->viewport()->unsetCursor();
            click(button_text_cancel);
        } else {
            // Clears this one bit, so a window that was maximized before stays maximized.
            setWindowState(windowState() & ~Qt::WindowFullScreen);
        }
        if (image_area)
            image_area->update();
    });
    add(QKeySequence(Qt::Key_F11), true, [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
    add(QKeySequence(Qt::Key_F2), true, rename);
    add(QKeySequence(Qt::Key_Return), true, rename);
    add(QKeySequence(Qt::Key_Enter), true, rename);
    add(QKeySequence(Qt::Key_Q), false, [this] { click(button_color_eye); });
    add(QKeySequence(Qt::Key_W), false, [this] { click(button_hatching); });
    add(QKeySequence(Qt::ALT + Qt::Key_I), false, [this] { click(button_icc); });
    add(QKeySequence(Qt::CTRL + Qt::Key_P), true, [this] { print_color_at_mouse_position(); });
}

void MainWindow::step_image(int direction)
{
    // Without an image on screen there is no folder to step through: the
    // neighbour of an empty path would come from the working directory.
    if (image_current_path.isEmpty() || refuse_load_while_ai_busy())
        return;
    // Within the watched folder, the bar's own order: no listing of the folder.
    QString next = neighbour_in_bar(image_current_path, direction);
    // The bar had no neighbour to offer, so the folder itself is searched, in the order now stored
    // in the settings. If that finds nothing either, the current picture stays.
    if (next.isEmpty()) {
        QString const sorting =
            settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString();
        next = tl::next_prev_file_in_folder(image_current_path, direction, false, sorting.toStdString())
                   .absoluteFilePath();
        if (next.isEmpty())
            return;
    }
    do_load_image(next);
}

void MainWindow::print_color_at_mouse_position()
{
    // Draws one pixel of the window, children included, into a 1x1 pixmap. The printed colour is
    // therefore what the window paints there, not the value in the image file. Where nothing is
    // painted, the transparent fill gives (0,0,0,0).
    QPixmap pixel(1, 1);
    pixel.fill(Qt::transparent);
    render(&pixel, QPoint(), QRegion(QRect(last_mouse_position, QSize(1, 1))),
           QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QRgb const c = pixel.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    std::cout << "color_at_mouse_position" << ": " << "(" << qRed(c) << "," << qGreen(c) << "," << qBlue(c) << ","
              << qAlpha(c) << ") " << " " << std::endl;
}
