/*
 * Renders the picture into two screen-sized buffers, one for the main view and one for the
 * navigator, computing only what each view shows. update_image fits scene and zoom to the input,
 * stores scale, offset and visible rectangle in members, and has calc_image fill the buffer in
 * bands on several threads. calc_image joins those members with the faders, markings, hatching and
 * colour table into one display pass. Both views share the members, so the first pass must end
 * before the second sets them. Faders and the eye button only mark the display dirty and request a
 * repaint.
 */
#include "main_window.h"

#include "display_colour_table.h"
#include "display_composition.h"
#include "panel.h"
#include "settings_keys.h"
#include "view_scene.h"

#include "tl/colour/image_icc.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/fader_long_round.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/graphics_view_navigation.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/scene_image.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_fold.h"
#include "tl/widgets/widget_image_area.h"

#include <QGraphicsScene>
#include <QGridLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Runs on the worker threads: QImage::bits() would detach, which is not
// safe from several threads at once, so the caller makes the buffer its own
// before the pass and the bands write through the shared pointer.
tl::image_access<tl::pixel_argb> access_of(QImage& image)
{
    if (image.isNull())
        return {};
    // The last value is the row padding in pixels, not bytes: a row of 400 bytes holding 100
    // pixels of 4 bytes gives 400 / 4 - 100 = 0.
    return {reinterpret_cast<tl::pixel_argb*>(const_cast<uchar*>(image.constBits())), image.width(), image.height(),
            image.bytesPerLine() / 4 - image.width()};
}

tl::image_access<const tl::pixel_argb> const_access_of(tl::image_unified<tl::image_crossbreed> const& image)
{
    if (image.isNull())
        return {};
    return {reinterpret_cast<tl::pixel_argb const*>(image.constBits()), image.width(), image.height(),
            image.bytesPerLine() / 4 - image.width()};
}

// The image pixels a view of size w x h shows, aligned outward and cut to the image.
QRect visible_image_rect(QGraphicsView* view, QSize viewport, QSize image)
{
    QPointF const a = view->mapToScene(QPoint(0, 0));
    QPointF const b = view->mapToScene(QPoint(viewport.width(), viewport.height()));
    // A QRect built from two points includes both corners, so a view from x = 10.4 to 50.2 covers
    // columns 10 to 51. Rounding outward keeps pixels that are only partly visible at the edges.
    QRect const outward(QPoint(int(std::floor(a.x())), int(std::floor(a.y()))),
                        QPoint(int(std::ceil(b.x())), int(std::ceil(b.y()))));
    // Empty when the view lies wholly beside the picture.
    return outward.intersected(QRect(0, 0, image.width(), image.height()));
}

// A buffer of the given size, reallocated only when its size changed.
bool ensure_size(tl::image_unified<tl::image_crossbreed>& buffer, int w, int h)
{
    // The result tells the caller whether the old pixels are gone; after true, a partial redraw is
    // not enough.
    if (buffer.width() == w && buffer.height() == h && !buffer.isNull())
        return false;
    buffer = tl::image_unified<tl::image_crossbreed>(w, h, false);
    return true;
}

} // namespace

// rect is in points of the main view's viewport, not in picture pixels, and an invalid one such as
// QRect() redraws the whole view. The navigator has no partial redraw: whenever its pass runs, it
// is done in full.
void MainWindow::update_image(QRect rect)
{
    tl::timer t("update_image");
    if (display_suppressed || !display_ready || !image_area)
        return;

    tl::graphics_view* view = image_area->viewer->view;
    tl::graphics_view_navigation* nav_view = navigator ? navigator->navigation : nullptr;
    auto& view_buffer = image_area->image_modified;
    auto& nav_buffer = image_area->image_spare;

    tl::image_access<tl::pixel_argb> const input = get_input_image();
    // Without a picture both views get opaque black. These buffers are sized in points, as there
    // is no detail that would need the screen's density.
    if (input.width <= 0 || input.height <= 0 || !input.pixels) {
        // The overlay shares its pixels with the buffer. Letting go of that share first keeps the
        // fill from copying the whole buffer.
        view->overlay_image = QImage();
        QSize const points = view->viewport()->size();
        ensure_size(view_buffer, points.width(), points.height());
        view_buffer.fill(tl::pixel_argb::from_rgba(0, 0, 0, 255));
        view->overlay_image = view_buffer;
        if (nav_view) {
            nav_view->overlay_image = QImage();
            ensure_size(nav_buffer, nav_view->viewport()->width(), nav_view->viewport()->height());
            nav_buffer.fill(tl::pixel_argb::from_rgba(0, 0, 0, 255));
            nav_view->overlay_image = nav_buffer;
            navigator->update();
        }
        image_area->viewer->update();
        update();
        return;
    }

    vireo::set_scene_rect_of_views(image_area->viewer->scene, input.width, input.height);
    // The hidden scene item gives the view widget's fit its size.
    tl::scene_image* item = image_area->viewer->item;
    if (item->image().width() != input.width || item->image().height() != input.height)
        image_area->viewer->set_image(vireo::view_size_stand_in(QSize(input.width, input.height)), false);
    // A zoom of 0 or less counts as not set yet: it gets a valid value first and is then fitted.
    if (image_area->viewer->get_zoom_level() <= 0) {
        image_area->viewer->set_zoom_level(1);
        zoom_to_fit();
        image_area->viewer->update();
    }

    if (button_close_ref_view) {
        // Centres the button at the top of the viewer, 10 points below its edge. Example: a hint
        // of 100 x 30 in a viewer 800 wide gives the centre (400, 25) and the top left corner
        // (350, 10), which is then mapped to window coordinates.
        QSize const hint = button_close_ref_view->sizeHint();
        QPoint const centre(image_area->viewer->width() / 2, hint.height() / 2 + 10);
        QRect const wanted(centre - QPoint(hint.width() / 2, hint.height() / 2), hint);
        QPoint const in_window = image_area->viewer->mapTo(this, wanted.topLeft());
        // Moved only when its centre is off, so that ordinary redraws do not set the geometry each
        // time.
        if (button_close_ref_view->geometry().center() != QRect(in_window, hint).center())
            button_close_ref_view->setGeometry(QRect(in_window, hint));
    }

    // A change of the shown size (a reference slot shown or closed) keeps
    // the zoom relative to the picture and the centre where it was.
    if (shown_size != QSize(input.width, input.height)) {
        // Zoom and centre are read here, before the steps below change the views.
        float const z = image_area->viewer->get_zoom_level();
        // Before the first picture shown_size has no valid width or height; the lower bound of 1
        // avoids a division by zero and lets the test below skip the zoom correction.
        int const W = std::max(1, shown_size.width()), H = std::max(1, shown_size.height());
        int const W2 = input.width, H2 = input.height;
        // A visible scroll bar takes 9 off, so the centre is that of the area left uncovered.
        int const cx = (view->width() - (view->verticalScrollBar()->isVisible() ? 9 : 0)) / 2;
        int const cy = (view->height() - (view->horizontalScrollBar()->isVisible() ? 9 : 0)) / 2;
        QPointF const c = view->mapToScene(QPoint(cx, cy));
        shown_size = QSize(W2, H2);
        for (QGraphicsView* v : image_area->viewer->scene->views()) {
            v->viewport()->update();
            // The other views on the scene show the whole picture, so they are fitted anew; the
            // main view keeps its own zoom and position.
            if (v != view)
                v->fitInView(QRectF(0, 0, W2, H2), Qt::KeepAspectRatio);
        }
        if (W > 1 && H > 1) {
            // Example: from 1000 x 800 to 2000 x 1600 a zoom of 1 becomes 1 * 1800 / 3600 = 0.5,
            // and the centre (500, 400) moves to (1000, 800). The same part of the picture stays
            // in view at the same size.
            image_area->viewer->set_zoom_level(z * float(W + H) / float(W2 + H2));
            view->centerOn(c.x() * W2 / W, c.y() * H2 / H);
        }
    }

    // View pass at the screen's pixel density; the buffer is rounded so a
    // fractional ratio still covers the view without a seam.
    qreal const d = view->devicePixelRatioF();
    QSize const points = view->viewport()->size();
    // Example: 801 points at a ratio of 1.5 are 1201.5, rounded to 1202 buffer pixels.
    int const bw = int(std::lround(points.width() * d)), bh = int(std::lround(points.height() * d));
    if (bw <= 0 || bh <= 0)
        return;
    // Gives up the overlay's share of the pixels, so that writing to the buffer needs no copy.
    // Each way out below this point has to set the overlay again.
    view->overlay_image = QImage();
    // A new buffer holds nothing of the last redraw, so a partial rect is widened to the whole
    // view.
    if (ensure_size(view_buffer, bw, bh))
        rect = QRect();
    view_buffer.setDevicePixelRatio(d);
    QPointF const offset = view->mapToScene(QPoint(0, 0));
    display_visible_rect = visible_image_rect(view, points, QSize(input.width, input.height));
    // Picture pixels per buffer pixel: a view transform of 2 at a ratio of 1.5 gives 1 / 3.
    // calc_image reads this member together with the offset.
    display_scale = float(1.0 / (view->transform().m11() * d));
    display_offset = offset;
    QRect band(0, 0, bw, bh);
    if (rect.isValid()) {
        // right() and bottom() are the last pixels inside, hence the + 1: left 10 and right 19 at
        // a ratio of 2 become a start of 20 and a width of 20.
        QRect const wanted(int(std::lround(rect.left() * d)), int(std::lround(rect.top() * d)),
                           int(std::lround((rect.right() - rect.left() + 1) * d)),
                           int(std::lround((rect.bottom() - rect.top() + 1) * d)));
        band = wanted.intersected(band);
        // Nothing of rect lies in the view: the buffer is handed back unchanged and the navigator
        // pass is left out.
        if (band.isEmpty()) {
            view->overlay_image = view_buffer;
            return;
        }
    }
    QRect const visible = display_visible_rect;
    view_buffer.bits(); // owned alone before the bands write into it
    tl::threaded_process(
        band, [&](QRect b) { calc_image(input, view_buffer, b, visible, calc_image_options()); }, false,
        vireo::display_band_count());
    view->overlay_image = view_buffer;

    if (nav_view) {
        QSize const nav_size = nav_view->viewport()->size();
        nav_view->overlay_image = QImage();
        if (nav_size.width() > 0 && nav_size.height() > 0) {
            ensure_size(nav_buffer, nav_size.width(), nav_size.height());
            // The same members now describe the navigator, and they keep its values after the
            // method returns. Code that needs the main view's scale or offset later cannot take
            // them from here.
            display_visible_rect = visible_image_rect(nav_view, nav_size, QSize(input.width, input.height));
            // No pixel ratio here, because the navigator's buffer is sized in points.
            display_scale = float(1.0 / nav_view->transform().m11());
            display_offset = nav_view->mapToScene(QPoint(0, 0));
            QRect const nav_visible = display_visible_rect;
            // Makes the buffer's pixels its own before the threads write, as for the main view.
            nav_buffer.bits();
            tl::image_threaded_process<0>(
                QRect(0, 0, nav_size.width(), nav_size.height()),
                [&](QRect b) { calc_image(input, nav_buffer, b, nav_visible, calc_image_options()); }, false);
            nav_view->overlay_image = nav_buffer;
        }
        nav_view->viewport()->update();
    }
    view->viewport()->update();
    image_area->viewer->update();
}

// Runs once per band, on worker threads, and builds the same pass each time. What it reads must
// therefore stay unchanged until the last band is done, or the bands would not match.
void MainWindow::calc_image(tl::image_access<tl::pixel_argb> input, QImage& out, QRect band, QRect visible,
                            calc_image_options options)
{
    vireo::display_pass pass;
    pass.visible = visible;
    pass.scale = display_scale;
    pass.offset_x = float(display_offset.x());
    pass.offset_y = float(display_offset.y());
    QColor const b = view_background_color;
    pass.background = tl::pixel_argb::from_rgba(b.red(), b.green(), b.blue(), 255);
    // Markings belong to the main picture, so they are left out while a reference is viewed. The
    // sizes must match exactly, since markings and picture are handed on as layers of the same
    // pixels.
    if (options.markings && viewed_reference_index < 0 && image_markings.width() == input.width &&
        image_markings.height() == input.height)
        pass.markings = const_access_of(image_markings);
    if (options.display_table && button_icc && button_icc->isChecked())
        pass.table = vireo::icc_lut_entries(icc_lut);
    pass.hatching = options.hatching && button_hatching && button_hatching->isChecked();
    qreal const d = image_area ? image_area->viewer->view->devicePixelRatioF() : 1.0;
    // The hatching grows with the screen's density: a ratio of 1 gives a period of 3, and both 1.5
    // and 2 give 6. The lower bound keeps it from reaching 0.
    pass.hatch_period = 3 * std::max(1, int(std::lround(d)));
    // A control that does not exist counts as 0 or unchecked, so drawing also works before the
    // side bar is built.
    auto value = [](tl::fader_long_round* f) { return f ? f->value() : 0; };
    auto checked = [](tl::button_dark_flat* t) { return t && t->isChecked(); };
    pass.adjust = vireo::display_adjustments::from_faders({value(fader_contrast), checked(cb_multiply_contrast)},
                                                          {value(fader_chroma), checked(cb_multiply_chroma)},
                                                          {value(fader_luminance), checked(cb_multiply_luminance)},
                                                          checked(button_color_eye));
    tl::image_access<const tl::pixel_argb> const in{input.pixels, input.width, input.height, input.row_padding};
    vireo::compose_display_band(in, access_of(out), band, pass);
}

// Refills the table only when its source changes. The key joins the bytes of the picture's and the
// display's profile, so a change of either one is noticed; without a transform the key stays
// empty.
void MainWindow::update_icc_lut()
{
    // An sRGB display needs no conversion: the table stays the identity.
    void* const transform = display_profile ? image_current.get_icc_profile_transform() : nullptr;
    QByteArray filled_for;
    if (transform) {
        filled_for = QByteArrayLiteral("image:") + image_current.icc_profile_data() + QByteArrayLiteral("display:") +
                     tl::icc_profile_bytes(display_profile.get());
    }
    if (icc_lut_filled_for == filled_for)
        return;
    if (display_profile)
        vireo::update_icc_lut(icc_lut, transform);
    else
        vireo::neutral_icc_lut(icc_lut);
    // Has to be set together with the table: a key that does not fit the contents would make the
    // test above skip a refill that is needed.
    icc_lut_filled_for = filled_for;
}

void MainWindow::neutral_icc_lut(tl::image_simple<4>& lut)
{
    vireo::neutral_icc_lut(lut);
    // For the window's own table the key is cleared too. Otherwise update_icc_lut would take the
    // old conversion to be still in place and leave the table neutral.
    if (&lut == &icc_lut)
        icc_lut_filled_for = QByteArray();
}

void MainWindow::set_view_background_color(QColor const& c)
{
    // Set before the redraw, as calc_image reads the member.
    view_background_color = c;
    update_image(QRect());
    settings.setValue(vireo::settings::view_background_color.name, c);
}

// The x8 toggles are hidden, so this is where they get switched off along with the faders. One
// full redraw at the end covers all changes.
void MainWindow::reset_color_faders()
{
    for (tl::button_dark_flat* toggle : {cb_multiply_contrast, cb_multiply_chroma, cb_multiply_luminance})
        if (toggle)
            toggle->setChecked(false);
    for (tl::fader_long_round* fader : {fader_contrast, fader_chroma, fader_luminance})
        if (fader)
            fader->setValue_float(0, false);
    update_image(QRect());
}

// Builds the "Photo" section and stores its controls in members, from which calc_image and
// reset_color_faders take their state.
void MainWindow::setup_layout_general_color_manipulation(QVBoxLayout* side_bar)
{
    constexpr tl::pixel_argb icon_highlight(0xFFF0F0F0);
    constexpr tl::pixel_argb icon_normal(0xFF818885);

    fold_photo = new tl::widget_fold(tr("Photo"), nullptr, 300, true);
    fold_photo->set_alternate_button_design();
    auto* fold_layout = new QVBoxLayout;
    fold_layout->setContentsMargins(0, 0, 0, 0);
    fold_layout->addWidget(fold_photo);
    side_bar->addWidget(new tl::panel(fold_layout, false));

    auto header_button = [&](char const* icon, QString const& tip) {
        auto* b = new tl::button_dark_flat(QString());
        b->set_type(QStringLiteral("blank"));
        b->set_icon(QString::fromLatin1(icon), -1, -1, icon_highlight, icon_normal);
        b->setFixedSize(23, 22);
        b->setToolTip(tip);
        return b;
    };
    button_save_photo = header_button(":/images/icon_disk.png", tr("Save the image without annotations."));
    connect(button_save_photo, &QPushButton::clicked, this, [this] { save_image(); });
    button_reset_colors = header_button(":/images/button_reset.png", tr("Resets the sliders to their default values."));
    connect(button_reset_colors, &QPushButton::clicked, this, [this] { reset_color_faders(); });
    button_color_eye = new tl::button_dark_flat(QString());
    button_color_eye->set_type(QStringLiteral("blank"));
    button_color_eye->set_multicolor_icon(QStringLiteral(":/images/icon_eye_inactive.png"), -1, -1, icon_highlight,
                                          icon_normal);
    button_color_eye->set_multicolor_checked_icon(QStringLiteral(":/images/icon_eye_active.png"), -1, -1,
                                                  icon_highlight, icon_normal);
    button_color_eye->setFixedSize(23, 22);
    button_color_eye->setCheckable(true);
    // Starts checked; calc_image passes this state on with the fader values, so the adjustments
    // are in effect from the start.
    button_color_eye->setChecked(true);
    button_color_eye->setToolTip(tr("Disables the effects of this area.\nHotkey: Q"));
    connect(button_color_eye, &QPushButton::clicked, this, [this] {
        // No rendering in the click itself: the viewport is asked to repaint, and Qt merges
        // several such requests into one paint.
        display_dirty = true;
        image_area->viewer->view->viewport()->update();
    });
    fold_photo->insert_into_header_after_stretch(button_save_photo);
    fold_photo->insert_into_header_after_stretch(button_reset_colors);
    fold_photo->insert_into_header_after_stretch(button_color_eye);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(20, 10, 20, 10);
    content->setSpacing(10);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    content->addLayout(grid);

    // One row of the table below. The first two entries point to the window's members, so the loop
    // can store the new widgets there; the texts are only marked for translation and go through
    // tr() in the loop.
    struct fader_row
    {
        tl::fader_long_round** fader;
        tl::button_dark_flat** x8;
        int range;
        char const* label;
        float low, mid, high;
        char const* tip;
        char const* x8_tip;
    };
    fader_row const rows[] = {
        {&fader_contrast, &cb_multiply_contrast, 1000, QT_TR_NOOP("Contrast: %1"), 0.5f, 1.0f, 1.5f,
         QT_TR_NOOP("Decreases (to the left) or increases (to the right) the contrast of the image."),
         QT_TR_NOOP("Makes the contrast increase eight times as strong.")},
        {&fader_chroma, &cb_multiply_chroma, 1000, QT_TR_NOOP("Chroma: %1"), 0.0f, 1.0f, 2.0f,
         QT_TR_NOOP("Decreases (to the left) or increases (to the right) the chroma (colorfulness) of the image."),
         QT_TR_NOOP("Makes the chroma increase eight times as strong.")},
        {&fader_luminance, &cb_multiply_luminance, 12500, QT_TR_NOOP("Luminance: %1"), -1.0f, 0.0f, 1.0f,
         QT_TR_NOOP("Decreases (to the left) or increases (to the right) the luminance of the image."),
         QT_TR_NOOP("Makes the luminance change eight times as strong.")},
    };
    int row = 0;
    for (fader_row const& entry : rows) {
        // Each fader runs from -range to range and starts at 0: -1000 to 1000 for contrast and
        // chroma, -12500 to 12500 for luminance.
        auto* fader = new tl::fader_long_round(-entry.range, entry.range, 0, false, tr(entry.label), 2, false, entry.low,
                                               entry.mid, entry.high);
        fader->setToolTip(tr(entry.tip));
        // Dragging can call this many times in a row, so it too only marks the display and
        // requests a repaint. image_area is tested because a fader may change before the area
        // exists.
        fader->on_value_changed = [this](float) {
            display_dirty = true;
            if (image_area)
                image_area->viewer->view->viewport()->update();
        };
        grid->addWidget(fader, row++, 1);
        *entry.fader = fader;

        // Never shown: their state comes from the settings and Reset clears it.
        auto* x8 = new tl::button_dark_flat(QStringLiteral("x8"), fader);
        x8->set_type(QStringLiteral("blank"));
        x8->setCheckable(true);
        x8->move(239, -2);
        x8->setToolTip(tr(entry.x8_tip));
        // Hidden, but still in use: calc_image reads its checked state as the multiplier switch of
        // this fader.
        x8->hide();
        *entry.x8 = x8;
    }
    content->addLayout(setup_layout_watermark());
    fold_photo->set_content_layout(content);
}
