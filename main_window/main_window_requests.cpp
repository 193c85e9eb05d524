// AI request flow: full-resolution render, input image, request start and lock.
#include "main_window.h"

#include "tl/core/threaded_process.h"

tl::image_unified<tl::image_crossbreed> MainWindow::generate_full_image(bool with_markings, QRect area,
                                                                        bool with_watermark)
{
    (void)with_watermark;
    tl::image_access<tl::pixel_argb> const input = get_input_image();
    if (input.width <= 0 || input.height <= 0)
        return {};
    QRect const whole(0, 0, input.width, input.height);
    if (!area.isValid() && selection_active()) {
        QRectF const r = rect_crop().rect;
        area = QRect(int(r.x() * input.width), int(r.y() * input.height), int(r.width() * input.width),
                     int(r.height() * input.height));
    }
    QRect const part = area.isValid() ? area.intersected(whole) : whole;
    if (part.isEmpty())
        return {};
    tl::image_unified<tl::image_crossbreed> out(part.width(), part.height(), false);
    out.bits();
    float const scale = display_scale;
    QPointF const offset = display_offset;
    display_scale = 1.f;
    display_offset = part.topLeft();
    tl::image_threaded_process<0>(
        QRect(0, 0, part.width(), part.height()),
        [&](QRect band) { calc_image(input, out, band, QRect(whole.topLeft(), whole.bottomRight()), true, false, false, with_markings); },
        false);
    display_scale = scale;
    display_offset = offset;
    return out;
}

void MainWindow::fixup_image(tl::image_unified<tl::image_freeimage>&) {}

void MainWindow::fixup_image(tl::image_unified<tl::image_crossbreed>& image) const
{
    if (image.isNull() || image.depth() != 32)
        return;
    // Made its own here: the bands must not detach it from several threads.
    uchar* const first = image.bits();
    qsizetype const stride = image.bytesPerLine();
    tl::threaded_process(
        QRect(0, 0, image.width(), image.height()),
        [first, stride](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(first + y * stride);
                for (int x = band.left(); x <= band.right(); ++x)
                    if ((row[x] >> 24) == 0)
                        row[x] = 0x00ffffffu;
            }
        },
        false, 0);
}

tl::image_access<tl::pixel_argb> MainWindow::get_input_image()
{
    if (!image_current || image_current.bytes_per_pixel() != 4)
        return {};
    return image_current.to_image_access_argb32();
}

bool MainWindow::draw_bt_press_checks() { return true; }

void MainWindow::ai_generate_or_edit_image(bool) {}

QString MainWindow::replace_refs_with_names_in_prompt(QString const& prompt) const { return prompt; }

void MainWindow::set_ai_processing_locked(bool locked) { ai_processing = locked; }
