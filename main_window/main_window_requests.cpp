// AI request flow: the image to send and the input image.
#include "main_window.h"

#include "prompt_references.h"
#include "ref_image_bar.h"
#include "request_image_preparation.h"
#include "widget_reference.h"

#include "tl/app/message_box.h"
#include "tl/core/threaded_process.h"

#include <FreeImage.h>

// Shared by sending and saving, so both cut the picture by the same rule from the image size, the
// selection state, the asked area and the crop.
QRect MainWindow::request_region(QRect area) const
{
    return vireo::request_region(QSize(image_current.width(), image_current.height()), selection_active(), area,
                                 rect_crop().rect);
}

tl::image_unified<tl::image_crossbreed> MainWindow::generate_full_image(bool with_markings, QRect area,
                                                                        bool with_watermark)
{
    // The renderer reads the source as 32-bit pixels, so other depths are refused here. Callers
    // get a null image for this, for an empty region and for a failed allocation alike.
    if (!image_current || image_current.bytes_per_pixel() != 4)
        return {};
    QRect const region = request_region(area);
    if (region.isEmpty())
        return {};
    tl::image_unified<tl::image_crossbreed> out(region.width(), region.height(), false);
    if (out.isNull())
        return {};
    // Made its own here: the bands must not detach it from several threads.
    out.bits();
    render_full_image(out, region, with_markings, with_watermark);
    return out;
}

// Renders the picture for a file, without markings and with the watermark step. An opaque result
// has 24 bits a pixel and is filled in strips; otherwise a 32-bit bitmap is rendered into
// directly. A null result means that nothing can be saved.
tl::image_unified<tl::image_freeimage> MainWindow::generate_image_to_save(bool opaque)
{
    if (!image_current || image_current.bytes_per_pixel() != 4)
        return {};
    QRect const region = request_region(QRect());
    if (region.isEmpty())
        return {};
    tl::image_unified<tl::image_freeimage> out;
    if (!opaque) {
        out = tl::image_unified<tl::image_freeimage>(region.width(), region.height(), false);
        // The QImage laid over this memory assumes four bytes a pixel, so another layout must not
        // get through.
        if (!out || out.bytes_per_pixel() != 4)
            return {};
        // The bitmap's rows seen as a display image: rendered into in place.
        QImage rows(out.data(), out.width(), out.height(), out.bytes_per_line(), QImage::Format_ARGB32);
        render_full_image(rows, region, false, true);
    } else {
        // Three bytes a pixel, as the file takes them: rendered a strip at a
        // time, so that no four-byte copy of the whole picture is made.
        void* block = nullptr;
        FIBITMAP* bitmap = tl::image_freeimage::allocate_uncleared(FIT_BITMAP, region.width(), region.height(), 24,
                                                                  FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                                  FI_RGBA_BLUE_MASK, block);
        if (!bitmap)
            return {};
        out.replace_bitmap(bitmap, block);
        // Number of rows that fit the byte budget. With a budget of 16,000,000 bytes and a width
        // of 4000, a row takes 16,000 bytes and 1000 rows fit. A row larger than the budget gives
        // 0, which the clamp raises to 1, and a small picture is held to its own height. The
        // 64-bit arithmetic keeps the products from overflowing.
        qint64 const fitting = save_strip_bytes / (qint64(region.width()) * 4);
        int const strip_rows = int(std::clamp(fitting, qint64(1), qint64(region.height())));
        QImage strip(region.width(), strip_rows, QImage::Format_ARGB32);
        if (strip.isNull())
            return {};
        // With 2500 rows and strips of 1000, the tops are 0, 1000 and 2000, and the last round
        // renders 500 rows.
        for (int top = 0; top < region.height(); top += strip_rows) {
            // The last strip fills the first rows only.
            int const rows = std::min(strip_rows, region.height() - top);
            // The region moves down with the strip but stays in picture coordinates, so the strips
            // join without a seam in position.
            render_full_image(strip, QRect(region.x(), region.y() + top, region.width(), rows), false, true);
            for (int y = 0; y < rows; ++y) {
                uchar const* from = strip.constScanLine(y);
                std::uint8_t* to = out.data_row(top + y);
                // Source and target advance by four and three bytes, which drops the alpha. The
                // same channel offsets index both sides.
                for (int x = 0; x < region.width(); ++x, from += 4, to += 3) {
                    to[FI_RGBA_BLUE] = from[FI_RGBA_BLUE];
                    to[FI_RGBA_GREEN] = from[FI_RGBA_GREEN];
                    to[FI_RGBA_RED] = from[FI_RGBA_RED];
                }
            }
        }
    }
    // The render leaves out the display table, so the pixels still belong to the source's profile
    // and it has to go with them.
    out.set_icc_profile(image_current.get_icc_profile());
    return out;
}

// Borrows the view's scale and offset members for the time of the render, so nothing else may use
// them meanwhile. They are put back after the bands are done.
void MainWindow::render_full_image(QImage& out, QRect region, bool with_markings, bool with_watermark)
{
    tl::image_access<tl::pixel_argb> const input = image_current.to_image_access_argb32();
    // Full size from the region's corner; the view sets its own again when it redraws.
    float const scale = display_scale;
    QPointF const offset = display_offset;
    display_scale = 1.f;
    display_offset = region.topLeft();
    // The picture as it is, not as this display shows it.
    calc_image_options sent;
    sent.hatching = false;
    sent.display_table = false;
    sent.markings = with_markings;
    // Bands are counted from the output's own corner, while region says where that corner lies in
    // the picture. For a region at (100, 50), output pixel (0, 0) shows picture pixel (100, 50).
    tl::image_threaded_process<0>(
        QRect(0, 0, region.width(), region.height()),
        [&](QRect band) { calc_image(input, out, band, region, sent); }, false);
    display_scale = scale;
    display_offset = offset;
    // Done once on the finished output, after the threaded part, so the bands cannot paint over
    // it.
    if (with_watermark)
        burn_in_ai_watermark(out, region);
}

void MainWindow::fixup_image(tl::image_unified<tl::image_freeimage>& image) const { vireo::fixup_image(image); }

void MainWindow::fixup_image(tl::image_unified<tl::image_crossbreed>& image) const { vireo::fixup_image(image); }

// Gives the reference on view, or the main picture when none is viewed or its slot is missing. The
// result points into pixels owned elsewhere and is valid just as long as those stay in place.
tl::image_access<tl::pixel_argb> MainWindow::get_input_image()
{
    if (viewed_reference_index >= 0 && reference_bar)
        if (widget_reference const* slot = reference_bar->widgetAt(viewed_reference_index)) {
            QImage const& picture = slot->image();
            // An unusable reference gives an empty view, not the main picture. For a usable one
            // the last value is the row padding in pixels: 416 bytes a line at width 101 gives 104
            // - 101 = 3. Reading through constBits avoids the copy that bits could make of shared
            // pixels.
            if (picture.isNull() || picture.depth() != 32)
                return {};
            // A read-only view: nothing writes through it.
            return {reinterpret_cast<tl::pixel_argb*>(const_cast<uchar*>(picture.constBits())), picture.width(),
                    picture.height(), int(picture.bytesPerLine() / 4) - picture.width()};
        }
    if (!image_current || image_current.bytes_per_pixel() != 4)
        return {};
    return image_current.to_image_access_argb32();
}

std::pair<bool, QString> MainWindow::check_fit_for_edit() const
{
    auto const model = ai_models.constFind(current_ai_model_id);
    // An empty or unlisted id is passed on as a null model, so the iterator is not dereferenced at
    // the end of the map.
    bool const known = !current_ai_model_id.isEmpty() && model != ai_models.constEnd();
    return vireo::check_fit_for_edit(known ? &*model : nullptr, QSize(image_current.width(), image_current.height()),
                                     selection_active(), rect_crop().rect);
}

bool MainWindow::draw_bt_press_checks()
{
    // Fewer than two selected thumbnails is no multi-image edit, so there is nothing to ask.
    if (get_selected_thumbnails().size() < 2)
        return true;
    if (tl::message_box::warning(this, tr("Continue with single image edit?"),
                                 tr("The Multi Image Edit feature can't be used together with the image markings "
                                    "feature.\nContinue with single image edit?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton) != QMessageBox::Ok)
        return false;
    // Reached after Ok alone; another answer returns false and leaves the selection as it was.
    deselect_thumbnails();
    return true;
}

void MainWindow::replace_refs_with_names_in_prompt(QString& prompt, QMap<int, int> const& picture_numbers,
                                                   bool labels) const
{
    vireo::replace_refs_with_names_in_prompt(prompt, picture_numbers, labels);
}
