/*
 * Turns or mirrors an image in place for an orientation code from 2 to 8, and finds that code in
 * an orientation text. The image_freeimage kind is turned by its own flips and quarter turns. The
 * other kinds get a second image, which orient_band fills through raw raster views in parallel
 * bands and which then replaces the old one. Other codes move no pixels.
 */
#include "tl/image/image_raster.h"
#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

namespace tl {

namespace {

// Moves every pixel of src to its place in dst for the orientation code.
// Codes 2 to 4 walk bands of source rows, codes 5 to 8 bands of result rows.
void orient_band(raster const& src, raster const& dst, int code, QRect band)
{
    // No two bands write the same result row: codes 2 to 4 send each source row to one result row,
    // and codes 5 to 8 walk the result rows themselves. The bands therefore need no lock.
    int const W = src.width, H = src.height, bpp = src.bpp;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = 0; x < band.right() + 1; ++x) {
            switch (code) {
            case 2: copy_pixel(dst.at(W - 1 - x, y), src.at(x, y), bpp); break;
            case 3: copy_pixel(dst.at(W - 1 - x, H - 1 - y), src.at(x, y), bpp); break;
            case 4: copy_pixel(dst.at(x, H - 1 - y), src.at(x, y), bpp); break;
            // (x, y) is a position in the result from here on.
            case 5: copy_pixel(dst.at(x, y), src.at(y, x), bpp); break;
            // With W = 4 and H = 3 the result is 3 wide and 4 high: (0, 0) reads source (3, 0) and
            // (2, 3) reads source (0, 2).
            case 6: copy_pixel(dst.at(x, y), src.at(W - 1 - y, x), bpp); break;
            case 7: copy_pixel(dst.at(x, y), src.at(W - 1 - y, H - 1 - x), bpp); break;
            case 8: copy_pixel(dst.at(x, y), src.at(y, H - 1 - x), bpp); break;
            default: return;
            }
        }
    }
}

} // namespace

std::optional<int> orientation_code_from_text(QString const& value)
{
    // First match wins: "Mirror horizontal" is part of the texts of 5 and 7.
    static std::pair<char const*, int> const table[] = {
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"Mirror horizontal", 2},
    };
    for (auto const& [text, code] : table)
        if (value.contains(QLatin1String(text), Qt::CaseSensitive))
            return code;
    // An empty text or one with none of the phrases gives no code.
    return std::nullopt;
}

template <typename Impl>
void image_unified<Impl>::correct_orientation(int code, bool keep_state)
{
    timer t("correct_orientation");
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        // Taken before the turn so that keep_state can put it back afterwards; the other kinds do
        // not look at keep_state.
        int const state = this->orientation;
        switch (code) {
        case 2: this->flip_horizontal(); break;
        case 3:
            this->flip_horizontal();
            this->flip_vertical();
            break;
        case 4: this->flip_vertical(); break;
        case 5:
            this->flip_horizontal();
            this->rotate_270();
            break;
        case 6: this->rotate_270(); break;
        case 7:
            this->flip_horizontal();
            this->rotate_90();
            break;
        case 8: this->rotate_90(); break;
        default: break;
        }
        if (keep_state)
            this->orientation = state;
    } else {
        if (code < 2 || code > 8)
            return;
        raster const src = raster_of(static_cast<Impl const&>(*this));
        if (src.empty())
            return;
        // Codes 5 to 8 exchange the sides, so a 4 x 3 image becomes 3 x 4.
        bool const swap = code >= 5;
        int const w = swap ? src.height : src.width;
        int const h = swap ? src.width : src.height;
        Impl turned;
        if constexpr (std::is_same<Impl, image_crossbreed>::value) {
            // Keeps the format, so every pixel size moves whole.
            static_cast<QImage&>(turned) = QImage(w, h, this->format());
            // A failed allocation leaves this image as it was, since nothing has been written to
            // it yet.
            if (turned.isNull()) {
                report_image_out_of_memory(w, h);
                return;
            }
            // Indexed pixels are moved as bare indices, which keep their colors only with the same
            // table.
            turned.setColorTable(this->colorTable());
        } else {
            turned = Impl(w, h);
        }
        raster const dst = writable_raster_of(turned);
        image_threaded_process<0>(swap ? dst.rect() : src.rect(),
                                  [src, dst, code](QRect band) { orient_band(src, dst, code, band); }, false);
        // Must come after the band run, because src points into the memory that this assignment
        // replaces.
        static_cast<Impl&>(*this) = std::move(turned);
    }
}

template void image_unified<image_freeimage>::correct_orientation(int, bool);
template void image_unified<image_crossbreed>::correct_orientation(int, bool);
template void image_unified<image_simple<1>>::correct_orientation(int, bool);
template void image_unified<image_simple<3>>::correct_orientation(int, bool);
template void image_unified<image_simple<4>>::correct_orientation(int, bool);

} // namespace tl
