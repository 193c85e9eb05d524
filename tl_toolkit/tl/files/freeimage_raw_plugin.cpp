// FreeImage's side of the RAW format: a local plug-in named "RAW" that takes
// the place of FreeImage's own RAW plug-in and decodes through tl::raw.

#include "tl/files/freeimage_raw_plugin.h"
#include "tl/files/image_header_check.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/raw_decoder.h"

#include <cstring>

// Exported by FreeImage for plug-ins, declared only in its internal headers.
extern "C" FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type, int width,
                                                            int height, int bpp, unsigned red_mask,
                                                            unsigned green_mask, unsigned blue_mask);

namespace {

// Written by init_raw_plugin when FreeImage registers the plug-in. Until then it is -1, the value
// of FIF_UNKNOWN.
int s_format_id = -1;

const char* DLL_CALLCONV raw_format()
{
    return "RAW";
}
const char* DLL_CALLCONV raw_description()
{
    return "RAW camera image";
}
const char* DLL_CALLCONV raw_extensions()
{
    // FreeImage expects a comma-separated list. It is kept apart from
    // freeimage_file_extensions::filter_raw and differs from it: rwl and srw are only here, hdr is
    // only there. A new suffix therefore has to be entered in both.
    return "3fr,arw,bay,bmq,cap,cine,cr2,crw,cs1,dc2,dcr,drf,dsc,dng,erf,fff,ia,iiq,k25,kc2,kdc,mdc,mef,mos,mrw,"
           "nef,nrw,orf,pef,ptx,pxn,qtk,raf,raw,rdc,rw2,rwl,rwz,sr2,srf,srw,sti,x3f";
}
const char* DLL_CALLCONV raw_regexpr()
{
    // With no pattern to offer, recognition by content rests on raw_validate.
    return nullptr;
}
const char* DLL_CALLCONV raw_mime()
{
    return "image/x-dcraw";
}
BOOL DLL_CALLCONV raw_supports_export_bpp(int)
{
    return FALSE;
}
BOOL DLL_CALLCONV raw_supports_export_type(FREE_IMAGE_TYPE)
{
    return FALSE;
}
BOOL DLL_CALLCONV raw_supports_icc_profiles()
{
    return TRUE;
}
BOOL DLL_CALLCONV raw_supports_no_pixels()
{
    // The promise is kept by raw_load, which passes the load flags to the decoder and turns a
    // header_rgb16 result into a bitmap without pixels.
    return TRUE;
}

// Only the callbacks and the handle are copied, so the result is usable just as long as
// FreeImage's handle is.
tl::raw::input input_of(FreeImageIO* io, fi_handle handle)
{
    tl::raw::input in;
    in.read = io->read_proc;
    in.seek = io->seek_proc;
    in.tell = io->tell_proc;
    in.handle = handle;
    return in;
}

BOOL DLL_CALLCONV raw_validate(FreeImageIO* io, fi_handle handle)
{
    return tl::raw::validate(input_of(io, handle)) ? TRUE : FALSE;
}

// Rows arrive top first; FreeImage keeps them bottom up.
FIBITMAP* bitmap_from_rows(FREE_IMAGE_TYPE type, int bpp, const tl::raw::image& img)
{
    FIBITMAP* dib = type == FIT_BITMAP ? FreeImage_Allocate(img.width, img.height, bpp, FI_RGBA_RED_MASK,
                                                            FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK)
                                       : FreeImage_AllocateT(type, img.width, img.height, bpp);
    if (!dib)
        return nullptr;
    // Source rows are packed while FreeImage pads its scan lines to 4 bytes, hence the copy row by
    // row: 101 pixels of 24 bits are 303 bytes here but 304 in the bitmap.
    const size_t row = static_cast<size_t>(img.width) * (bpp / 8);
    for (int y = 0; y < img.height; ++y)
        std::memcpy(FreeImage_GetScanLine(dib, img.height - 1 - y), img.pixels.data() + y * row, row);
    return dib;
}

// Decodes a picture embedded in the RAW file, or returns null when its format is unknown, its
// header check fails or its reader gives up. Neither the memory stream nor the view copies the
// bytes, so the vector must stay unchanged until this returns.
FIBITMAP* load_encoded(const std::vector<uint8_t>& bytes, int flags, bool exif_rotate)
{
    FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    FIBITMAP* dib = nullptr;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    // The header check comes before the decode, so a refused picture never reaches its reader.
    // JPEG_EXIFROTATE is added for JPEG only, because load flag bits mean different things from
    // format to format.
    if (fif != FIF_UNKNOWN && tl::image_header_fits(fif, view))
        dib = tl::freeimage_load_bytes_in_process(fif, view, flags | (exif_rotate && fif == FIF_JPEG ? JPEG_EXIFROTATE : 0));
    FreeImage_CloseMemory(mem);
    return dib;
}

// The caller owns the bitmap. Null means that there was no picture, an allocation failed or an
// encoded picture could not be read; raw_load tells the last case apart by img.type.
FIBITMAP* to_bitmap(const tl::raw::image& img)
{
    switch (img.type)
    {
    case tl::raw::image::kind::header_rgb16:
        // Only the header is allocated, at 3 x 16 = 48 bits a pixel, so the scan lines of this
        // bitmap must not be touched.
        return FreeImage_AllocateHeaderT(TRUE, FIT_RGB16, img.width, img.height, 48, 0, 0, 0);
    case tl::raw::image::kind::rgb16:
        return bitmap_from_rows(FIT_RGB16, 48, img);
    case tl::raw::image::kind::bgr8:
        return bitmap_from_rows(FIT_BITMAP, 24, img);
    case tl::raw::image::kind::gray16:
        return bitmap_from_rows(FIT_UINT16, 16, img);
    case tl::raw::image::kind::encoded:
        return load_encoded(img.encoded, 0, true);
    case tl::raw::image::kind::none:
        break;
    }
    return nullptr;
}

// Decodes, converts the result to a bitmap, then attaches comments, ICC profile and the preview's
// metadata. Null tells FreeImage that the load failed.
FIBITMAP* DLL_CALLCONV raw_load(FreeImageIO* io, fi_handle handle, int, int flags, void*)
{
    // Decoding moves the stream, so the start is kept for a possible second pass.
    const long start = io->tell_proc(handle);
    tl::raw::image img = tl::raw::decode(input_of(io, handle), flags);
    FIBITMAP* dib = to_bitmap(img);
    if (!dib && img.type == tl::raw::image::kind::encoded)
    {
        // A preview FreeImage cannot read: the 8-bit processed image instead.
        io->seek_proc(handle, start, SEEK_SET);
        // Without clearing flag_preview the decoder could return the same unreadable preview. The
        // new result replaces img whole, so the error, comments and profile used below belong to
        // this second pass.
        img = tl::raw::decode(input_of(io, handle), (flags & ~tl::raw::flag_preview) | tl::raw::flag_display);
        dib = to_bitmap(img);
    }
    if (!dib)
    {
        // The decoder's own message wins over the general one. It is passed as an argument to
        // "%s", so a percent sign in it is not taken as a format.
        FreeImage_OutputMessageProc(s_format_id, "%s",
                                    img.error.empty()
                                        ? "DIB allocation failed, maybe caused by an invalid image size or by a lack of memory"
                                        : img.error.c_str());
        return nullptr;
    }
    for (const auto& kv : img.comments)
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, dib, kv.first.c_str(), kv.second.c_str());
    // FreeImage copies the profile bytes, so img may go out of scope afterwards.
    if (!img.icc.empty())
        FreeImage_CreateICCProfile(dib, img.icc.data(), static_cast<long>(img.icc.size()));
    if (!img.preview_for_metadata.empty())
    {
        // Only the metadata is wanted, so the preview is read without pixels and without rotation.
        // If it cannot be read, the picture is still returned, just without that metadata.
        if (FIBITMAP* preview = load_encoded(img.preview_for_metadata, FIF_LOAD_NOPIXELS, false))
        {
            FreeImage_CloneMetadata(dib, preview);
            FreeImage_Unload(preview);
        }
    }
    return dib;
}

// FreeImage calls this during registration with the number it has given the format. The null open
// and close entries mean no state is kept between calls, so raw_load ignores its data argument;
// the null page entries make it a single-picture format, and the null save entry makes it
// read-only.
void DLL_CALLCONV init_raw_plugin(Plugin* plugin, int format_id)
{
    s_format_id = format_id;
    plugin->format_proc = raw_format;
    plugin->description_proc = raw_description;
    plugin->extension_proc = raw_extensions;
    plugin->regexpr_proc = raw_regexpr;
    plugin->open_proc = nullptr;
    plugin->close_proc = nullptr;
    plugin->pagecount_proc = nullptr;
    plugin->pagecapability_proc = nullptr;
    plugin->load_proc = raw_load;
    plugin->save_proc = nullptr;
    plugin->validate_proc = raw_validate;
    plugin->mime_proc = raw_mime;
    plugin->supports_export_bpp_proc = raw_supports_export_bpp;
    plugin->supports_export_type_proc = raw_supports_export_type;
    plugin->supports_icc_profiles_proc = raw_supports_icc_profiles;
    plugin->supports_no_pixels_proc = raw_supports_no_pixels;
}

} // namespace

namespace tl {

FREE_IMAGE_FORMAT register_raw_plugin()
{
    // FreeImage's own RAW plug-in ignores the program's flags; ours answers
    // to the same name and extensions instead.
    FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
    // The registration runs init_raw_plugin before it returns, so s_format_id is set by then.
    return FreeImage_RegisterLocalPlugin(init_raw_plugin);
}

FREE_IMAGE_FORMAT freeimage_raw_format()
{
    // Registered with FreeImage's set-up, which a process that leaves its
    // decodes to a decoder may not have run yet.
    freeimage_init();
    return static_cast<FREE_IMAGE_FORMAT>(s_format_id);
}

} // namespace tl
