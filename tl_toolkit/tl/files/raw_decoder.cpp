/*
 * Decodes camera RAW streams through LibRaw into plain image structs. decode() turns the flag word
 * into settings, applies them before it opens the stream, and lets the chosen mode decide how the
 * result is filled. The loaders report trouble by throwing failure, which decode() turns into an
 * image that carries just an error text. The ICC profile and, unless the preview itself was asked
 * for, the encoded preview for metadata follow after the pixels. validate() answers from a
 * signature where it can and tries to open the stream with LibRaw otherwise.
 */
#include "tl/files/raw_decoder.h"
#include "tl/files/raw_datastream.h"

#include <libraw/libraw.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct processor_deleter
{
    void operator()(LibRaw* p) const
    {
        p->recycle();
        delete p;
    }
};
using processor_ptr = std::unique_ptr<LibRaw, processor_deleter>;

// LibRaw allocated the block, so LibRaw has to free it; a plain delete would not match.
struct mem_image_deleter
{
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};

const char* const kDibFailed = "DIB allocation failed, maybe caused by an invalid image size or by a lack of memory";

// Thrown with string literals, so the bare pointer outlives the unwinding until decode() copies
// the text.
struct failure
{
    const char* text;
};

// b must hold at least 24 bytes, the longest signature. The lengths are stored because the
// patterns contain zero bytes, where strlen would stop.
bool matches_signature(const unsigned char* b)
{
    static const struct
    {
        size_t len;
        const char* bytes;
    } signatures[] = {
        {12, "\x49\x49\x2A\x00\x10\x00\x00\x00\x43\x52\x02\x00"},
        {16, "\x49\x49\x1A\x00\x00\x00\x48\x45\x41\x50\x43\x43\x44\x52\x02\x00"},
        {5, "\x00\x4D\x52\x4D\x00"},
        {8, "\x49\x49\x52\x53\x08\x00\x00\x00"},
        {8, "\x49\x49\x52\x4F\x08\x00\x00\x00"},
        {8, "\x4D\x4D\x4F\x52\x00\x00\x00\x08"},
        {16, "FUJIFILMCCD-RAW "},
        {24, "\x49\x49\x55\x00\x18\x00\x00\x00\x88\xE7\x74\xD8\xF8\x25\x1D\x4D\x94\x7A\x6E\x77\x82\x2B\x5D\x6A"},
        {18, "\x49\x49\x55\x00\x08\x00\x00\x00\x22\x00\x01\x00\x07\x00\x04\x00\x00\x00"},
        {4, "FOVb"},
    };
    for (const auto& s : signatures)
        if (std::memcmp(b, s.bytes, s.len) == 0)
            return true;
    return false;
}

void apply_settings(LibRaw& raw, const tl::raw::settings& s)
{
    libraw_output_params_t& p = raw.imgdata.params;
    p.shot_select = 0;
    p.use_camera_wb = 1;
    p.use_camera_matrix = 1;
    p.half_size = s.half_size ? 1 : 0;
    // Negative means unset and leaves LibRaw's default, while 0 is a real value: RAW_FBDD_OFF
    // arrives here as 0 and is written.
    if (s.fbdd_noiserd >= 0)
        p.fbdd_noiserd = s.fbdd_noiserd;
    if (s.threshold >= 0)
        p.threshold = s.threshold;
}

// The embedded preview; bits 0 gives the encoded file or a bitmap as is.
bool load_preview(LibRaw& raw, int bits, bool header_only, tl::raw::image& out)
{
    // A preview that can't be unpacked is an ordinary false; a failure after that point throws
    // instead.
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    int err = 0;
    std::unique_ptr<libraw_processed_image_t, mem_image_deleter> thumb(raw.dcraw_make_mem_thumb(&err));
    if (!thumb)
        throw failure{"LibRaw : failed to run dcraw_make_mem_thumb"};
    if (thumb->type != LIBRAW_IMAGE_BITMAP)
    {
        out.type = tl::raw::image::kind::encoded;
        out.encoded.assign(thumb->data, thumb->data + thumb->data_size);
        out.encoded_is_jpeg = thumb->type == LIBRAW_IMAGE_JPEG;
        return true;
    }
    // Only bitmaps get here. A bits value of 0 accepts both depths, and header_only refuses
    // bitmaps because its caller wants an encoded file.
    if (header_only || thumb->colors != 3 || (thumb->bits != 8 && thumb->bits != 16) || (bits && thumb->bits != bits))
        return false;
    out.width = thumb->width;
    out.height = thumb->height;
    // Widening the first factor keeps the product out of int arithmetic. A 160 x 120 preview has
    // 57600 samples, which take 115200 bytes at 16 bits.
    const size_t samples = static_cast<size_t>(thumb->width) * thumb->height * 3;
    if (thumb->bits == 8)
    {
        out.type = tl::raw::image::kind::bgr8;
        out.pixels.resize(samples);
        // LibRaw gives R, G, B while bgr8 stores B, G, R, so the outer two bytes of each pixel
        // trade places.
        for (size_t i = 0; i < samples; i += 3)
        {
            out.pixels[i] = thumb->data[i + 2];
            out.pixels[i + 1] = thumb->data[i + 1];
            out.pixels[i + 2] = thumb->data[i];
        }
    }
    else
    {
        out.type = tl::raw::image::kind::rgb16;
        out.pixels.assign(thumb->data, thumb->data + samples * 2);
    }
    return true;
}

// Sets the output parameters first because dcraw_process() works from them, then unpacks,
// processes and copies. The size is asked for after processing, since half_size and rotation
// change it.
void load_processed(LibRaw& raw, int bits, tl::raw::image& out)
{
    libraw_output_params_t& p = raw.imgdata.params;
    p.output_bps = bits;
    // 16-bit output stays linear; 8-bit output gets a curve with power 1/2.222 and a toe slope of
    // 4.5.
    if (bits == 16)
        p.gamm[0] = p.gamm[1] = 1;
    else
    {
        p.gamm[0] = 1 / 2.222;
        p.gamm[1] = 4.5;
    }
    p.no_auto_bright = 1;
    p.use_auto_wb = 1;
    p.user_qual = 3;  // AHD
    if (raw.unpack() != LIBRAW_SUCCESS)
        throw failure{"LibRaw : failed to unpack data"};
    if (raw.dcraw_process() != LIBRAW_SUCCESS)
        throw failure{"LibRaw : failed to process data"};
    int width = 0, height = 0, colors = 0, bps = 0;
    raw.get_mem_image_format(&width, &height, &colors, &bps);
    // The pitch below and both output kinds count on exactly three samples per pixel.
    if (colors != 3)
        throw failure{"LibRaw : only 3-color images supported"};
    // Rows are packed without padding: a width of 4000 at 16 bits gives 4000 * 3 * 2 = 24000
    // bytes.
    const int pitch = width * 3 * (bits / 8);
    try
    {
        out.pixels.assign(static_cast<size_t>(pitch) * height, 0);
    }
    catch (const std::bad_alloc&)
    {
        throw failure{kDibFailed};
    }
    // The last argument asks for B, G, R order, so it must agree with the kind set below.
    if (raw.copy_mem_image(out.pixels.data(), pitch, bits == 8 ? 1 : 0) != LIBRAW_SUCCESS)
        throw failure{"LibRaw : failed to copy data into dib"};
    out.type = bits == 16 ? tl::raw::image::kind::rgb16 : tl::raw::image::kind::bgr8;
    out.width = width;
    out.height = height;
}

// Copies the sensor values as they are, margins included, and records in the comments where the
// visible frame lies and how the colour filters repeat.
void load_unprocessed(LibRaw& raw, tl::raw::image& out)
{
    if (raw.unpack() != LIBRAW_SUCCESS)
        throw failure{"LibRaw : failed to unpack data"};
    const libraw_iparams_t& id = raw.imgdata.idata;
    // Nonzero filters mean a mosaic sensor; a single colour is a monochrome one, which also has
    // one value per position.
    if (!(id.filters || id.colors == 1))
        throw failure{"LibRaw : only Bayer-pattern RAW files are supported"};
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    const unsigned short* src = raw.imgdata.rawdata.raw_image;
    if (!src || !s.raw_width || !s.raw_height)
        throw failure{kDibFailed};
    out.type = tl::raw::image::kind::gray16;
    out.width = s.raw_width;
    out.height = s.raw_height;
    const size_t row = static_cast<size_t>(s.raw_width) * 2;
    try
    {
        out.pixels.resize(row * s.raw_height);
    }
    catch (const std::bad_alloc&)
    {
        throw failure{kDibFailed};
    }
    // raw_pitch counts bytes and may include padding, hence the char pointer below. The output
    // rows are packed, so each row is copied separately.
    const size_t pitch = s.raw_pitch ? s.raw_pitch : row;
    for (int y = 0; y < s.raw_height; ++y)
        std::memcpy(out.pixels.data() + y * row, reinterpret_cast<const char*>(src) + y * pitch, row);
    auto add = [&](const char* key, int v) { out.comments.emplace_back(key, std::to_string(v)); };
    add("Raw.Output.Width", s.iwidth);
    add("Raw.Output.Height", s.iheight);
    add("Raw.Frame.Left", s.left_margin);
    add("Raw.Frame.Top", s.top_margin);
    add("Raw.Frame.Width", s.width);
    add("Raw.Frame.Height", s.height);
    if (id.filters)
    {
        char cdesc[5];
        std::memcpy(cdesc, id.cdesc, 5);
        // A description such as "RGB" has no fourth letter, yet COLOR() can return 3 for the
        // second green. Without the G the pattern would contain a zero character.
        if (!cdesc[3])
            cdesc[3] = 'G';
        std::string pattern;
        // Walks 8 rows of 2 columns: i = 5 is row 2, column 1.
        for (int i = 0; i < 16; ++i)
            pattern.push_back(cdesc[raw.COLOR(i >> 1, i & 1)]);
        out.comments.emplace_back("Raw.BayerPattern", pattern);
    }
}

} // namespace

namespace tl::raw {

// In each group the first matching flag wins, whatever else is set. RAW_FBDD_OFF with
// RAW_FBDD_LIGHT (0x30) gives 0, and preview with display gives embedded_preview.
settings settings_from_flags(int flags)
{
    settings s;
    s.half_size = (flags & flag_halfsize) != 0;
    if (flags & RAW_FBDD_OFF)
        s.fbdd_noiserd = 0;
    else if (flags & RAW_FBDD_LIGHT)
        s.fbdd_noiserd = 1;
    else if (flags & RAW_FBDD_FULL)
        s.fbdd_noiserd = 2;
    if (flags & RAW_DENOISE_100)
        s.threshold = 100.f;
    else if (flags & RAW_DENOISE_150)
        s.threshold = 150.f;
    else if (flags & RAW_DENOISE_180)
        s.threshold = 180.f;
    if (flags & flag_no_pixels)
        s.decode_mode = mode::header_only;
    else if (flags & flag_unprocessed)
        s.decode_mode = mode::unprocessed;
    else if (flags & flag_preview)
        s.decode_mode = mode::embedded_preview;
    else if (flags & flag_display)
        s.decode_mode = mode::processed_8;
    else
        s.decode_mode = mode::processed_16;
    return s;
}

// After a signature match the position stays behind the 32 bytes read, so a caller that goes on
// reading must seek by itself.
bool validate(const input& in)
{
    const long start = in.tell(in.handle);
    unsigned char head[32];
    if (in.read(head, 1, 32, in.handle) == 32 && matches_signature(head))
        return true;
    // A short read also ends up here. LibRaw has to see the stream from where it began, not from
    // behind the probe.
    in.seek(in.handle, start, SEEK_SET);
    processor_ptr raw(new (std::nothrow) LibRaw(0));
    if (!raw)
        return false;
    LibRaw_freeimage_datastream stream(in);
    return raw->open_datastream(&stream) == LIBRAW_SUCCESS;
}

image decode(const input& in, int flags)
{
    image out;
    processor_ptr raw(new (std::nothrow) LibRaw(0));
    if (!raw)
    {
        out.error = "Memory allocation failed";
        return out;
    }
    LibRaw_freeimage_datastream stream(in);
    const settings s = settings_from_flags(flags);
    apply_settings(*raw, s);
    try
    {
        if (raw->open_datastream(&stream) != LIBRAW_SUCCESS)
            throw failure{"LibRaw : failed to open input stream (unknown format)"};
        switch (s.decode_mode)
        {
        case mode::header_only:
            // Opening the stream has already filled the sizes, so nothing is unpacked in this
            // mode.
            out.type = image::kind::header_rgb16;
            out.width = raw->imgdata.sizes.width;
            out.height = raw->imgdata.sizes.height;
            break;
        case mode::unprocessed:
            load_unprocessed(*raw, out);
            break;
        case mode::embedded_preview:
        {
            bool ok = false;
            try
            {
                ok = load_preview(*raw, 0, false, out);
            }
            catch (const failure&)
            {
                ok = false;
            }
            // A missing or unusable preview falls back to full 8-bit processing, starting from an
            // empty image. A bad_alloc skips this fallback and reaches the outer handler.
            if (!ok)
            {
                out = image();
                load_processed(*raw, 8, out);
            }
            break;
        }
        case mode::processed_8:
            load_processed(*raw, 8, out);
            break;
        case mode::processed_16:
            load_processed(*raw, 16, out);
            break;
        }
        const libraw_colordata_t& color = raw->imgdata.color;
        if (color.profile && color.profile_length)
        {
            const auto* p = static_cast<const uint8_t*>(color.profile);
            // Copied because the profile belongs to the processor, which is destroyed on return.
            out.icc.assign(p, p + color.profile_length);
        }
        if (!(flags & flag_preview))
        {
            image preview;
            try
            {
                if (load_preview(*raw, 0, true, preview) && preview.type == image::kind::encoded)
                    out.preview_for_metadata = std::move(preview.encoded);
            }
            catch (const failure&)
            {
                // Only the preview's EXIF is lost.
            }
        }
    }
    catch (const failure& f)
    {
        // Dropping what was filled so far keeps the rule that an error text comes with type none.
        out = image();
        out.error = f.text;
    }
    catch (const std::bad_alloc&)
    {
        out = image();
        out.error = kDibFailed;
    }
    return out;
}

} // namespace tl::raw
