/*
 * Finds the colour profile of a decoded bitmap and converts pixels between profiles through Little
 * CMS. determine_image_profile yields an open profile together with its serialised bytes, and
 * set_icc_block puts such bytes on a bitmap. icc_block_is_d50 tests a block's illuminant; for one
 * that is not D50, non_d50_target_profile supplies the target, create_transforms builds both
 * directions and apply_transform_in_place runs one of them over the pixels. The serialised
 * built-in sRGB profile is the only shared state: it is made once and reused.
 */
#include "tl/colour/image_icc.h"

#include "tl/colour/monitor_profile_helper.h"
#include "tl/core/debug_output.h"

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tl {

namespace {
const char* const kAdobeResource = ":/data/icc/AdobeRGB1998.icc";
}

// Null in two cases: the resource cannot be opened, which prints a line, or Little CMS does not
// accept its bytes, which prints nothing here. Callers have to test the result.
cms_profile load_adobe_rgb_profile()
{
    QFile file(kAdobeResource);
    if (!file.open(QIODevice::ReadOnly))
    {
        std::cout << "Couldn't load embedded AdobeRGB profile!" << std::endl;
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return cms_profile(cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size())));
}

// Reverses the four bytes whatever the machine's own order is: 0x12345678 gives 0x78563412. A
// second call restores the value.
unsigned int cmsAdjustEndianess32(unsigned int v)
{
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// Splits the magnitude into 16 whole and 16 fraction bits and puts the sign back last: 98304
// (0x18000) gives 1 + 32768 / 65536 = 1.5, and -98304 gives -1.5.
double cms15Fixed16toDouble(int v)
{
    // Widened first because the absolute value of the smallest int does not fit an int:
    // -2147483648 becomes 2147483648 here and -32768.0 in the end.
    const unsigned m = static_cast<unsigned>(std::abs(static_cast<long long>(v)));
    const double magnitude = (m >> 16) + (m & 0xFFFF) / 65536.0;
    return v < 0 ? -magnitude : magnitude;
}

// Rounds to the nearest 1/65536, halves upwards: 0.9642 * 65536 = 63189.81 becomes 63190. x must
// lie from -32768 to just under 32768, since the cast is undefined beyond the range of int.
int cmsDoubleTo15Fixed16(double x)
{
    return static_cast<int>(std::floor(x * 65536.0 + 0.5));
}

namespace {

// Asks Little CMS twice, first without a buffer to learn the size, then with one of that size.
// Empty for a null profile, a zero size or a failed save.
QByteArray saved_profile_bytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || !size)
        return {};
    QByteArray bytes(static_cast<int>(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

// Serialised on the first call and kept; the initialisation of a local static is thread-safe. It
// must use saved_profile_bytes, because icc_profile_bytes leads back here through
// is_builtin_srgb_profile and would re-enter the unfinished initialisation.
QByteArray const& builtin_srgb_bytes()
{
    static QByteArray const srgb = [] {
        cms_profile const profile(cmsCreate_sRGBProfile());
        return saved_profile_bytes(profile.get());
    }();
    return srgb;
}

} // namespace

QByteArray icc_profile_bytes(cmsHPROFILE profile)
{
    QByteArray const bytes = saved_profile_bytes(profile);
    // Each built-in sRGB profile carries the second it was made in: one copy
    // of its bytes for all, so two decodes of one file carry the same profile.
    return is_builtin_srgb_profile(bytes) ? builtin_srgb_bytes() : bytes;
}

bool is_builtin_srgb_profile(QByteArray const& bytes)
{
    QByteArray const& srgb = builtin_srgb_bytes();
    // An ICC header is 128 bytes long, so the fixed ranges below stay inside both arrays. The test
    // also gives false when the built-in profile could not be serialised.
    if (srgb.size() < 128 || bytes.size() != srgb.size())
        return false;
    // Header bytes 24-35 hold the creation date, 84-99 the profile ID.
    auto same = [&](int from, int to) {
        return std::memcmp(bytes.constData() + from, srgb.constData() + from, std::size_t(to - from)) == 0;
    };
    return same(0, 24) && same(36, 84) && same(100, int(bytes.size()));
}

// An embedded block that does not open leads straight to sRGB; the tags are consulted only when
// there is no block at all.
cms_profile determine_image_profile(FIBITMAP* dib, exif_colour_tags const& tags, QString const& who,
                                    QByteArray& bytes)
{
    const std::string p = who.toStdString();
    const FIICCPROFILE* block = FreeImage_GetICCProfile(dib);
    if (block && block->data && block->size)
    {
        // A deep copy, so the bytes outlive the bitmap's own block. If the profile opens, they are
        // handed back exactly as embedded.
        bytes = QByteArray(static_cast<const char*>(block->data), static_cast<int>(block->size));
        if (cms_profile profile{cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()))})
        {
            debug_out() << p << " has embedded ICC profile. Description: "
                      << monitor_profile_helper::get_profile_description(profile.get()).toStdString() << std::endl;
            return profile;
        }
        // A broken profile must not end a load on any thread: go on as sRGB.
        debug_out() << p << " has a broken embedded ICC profile. Assuming sRGB" << std::endl;
        cms_profile srgb(cmsCreate_sRGBProfile());
        bytes = icc_profile_bytes(srgb.get());
        return srgb;
    }

    debug_out() << p << " has no embedded ICC profile. Trying EXIF... ";
    // Stays null on every path but AdobeRGB, and being null is what selects sRGB at the end.
    cms_profile profile;
    if (!tags.color_space)
        debug_out() << "EXIF profile detection failed or not available. Assuming sRGB" << std::endl;
    else if (*tags.color_space == "Uncalibrated" && tags.interop_index && tags.interop_index->left(3) == "R03")
    {
        debug_out() << "AdobeRGB profile detected" << std::endl;
        profile = load_adobe_rgb_profile();
        // A missing resource gives sRGB instead of ending the process.
        if (!profile)
            debug_out() << "Assuming sRGB" << std::endl;
    }
    else if (*tags.color_space == "sRGB")
        debug_out() << "sRGB profile detected" << std::endl;
    else
        debug_out() << "Can't figure out color profile via EXIF! Assuming sRGB" << std::endl;
    if (!profile)
        profile.reset(cmsCreate_sRGBProfile());
    bytes = icc_profile_bytes(profile.get());
    return profile;
}

// Compares the three s15.16 numbers in header bytes 68 to 79, hence the minimum of 80 bytes. The
// match is exact in fixed point: X = 0.9642 must be stored as 63190, the bytes 00 00 F6 D6.
bool icc_block_is_d50(const FIICCPROFILE* block)
{
    if (!block || !block->data || block->size < 80)
        return false;
    const auto* b = static_cast<const unsigned char*>(block->data);
    const double d50[3] = {cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z};
    for (int i = 0; i < 3; ++i)
    {
        const unsigned char* q = b + 68 + 4 * i;
        const int v = static_cast<int>((static_cast<unsigned>(q[0]) << 24) | (static_cast<unsigned>(q[1]) << 16) |
                                       (static_cast<unsigned>(q[2]) << 8) | q[3]);
        if (v != cmsDoubleTo15Fixed16(d50[i]))
            return false;
    }
    return true;
}

void set_icc_block(FIBITMAP* dib, QByteArray const& bytes)
{
    if (!dib)
        return;
    // The old block goes first, so bytes must not refer to its memory.
    FreeImage_DestroyICCProfile(dib);
    if (!bytes.isEmpty())
        FreeImage_CreateICCProfile(dib, const_cast<char*>(bytes.constData()), bytes.size());
}

// The two directions are made independently, so one can be null while the other is valid; test
// each before use.
void create_transforms(cmsHPROFILE from, cmsHPROFILE to, unsigned bits_per_pixel, unsigned flags,
                       cms_transform& forward, cms_transform& reverse)
{
    forward.reset();
    reverse.reset();
    if (!from)
    {
        std::cerr << "create_transform" << " from_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    if (!to)
    {
        std::cerr << "create_transform" << " to_profile is nullptr. Can't create transform!" << std::endl;
        return;
    }
    const cmsUInt32Number type = bits_per_pixel > 32 ? TYPE_RGBA_16 : TYPE_BGRA_8;
    forward.reset(cmsCreateTransform(from, type, to, type, INTENT_PERCEPTUAL, flags));
    reverse.reset(cmsCreateTransform(to, type, from, type, INTENT_PERCEPTUAL, flags));
    if (!forward)
        std::cerr << "create_transform" << " failed to create icc_profile_transform!" << std::endl;
    if (!reverse)
        std::cerr << "create_transform" << " failed to create icc_profile_transform_reverse!" << std::endl;
}

bool icc_transformable(FIBITMAP* dib)
{
    if (!dib)
        return false;
    // The depth alone would not do, as FIT_FLOAT and FIT_UINT32 images also have 32 bits per
    // pixel.
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    return (type == FIT_BITMAP && FreeImage_GetBPP(dib) == 32) || type == FIT_RGBA16;
}

void apply_transform_in_place(FIBITMAP* dib, cmsHTRANSFORM transform)
{
    if (!dib || !transform)
        return;
    // The transform walks width times its pixel size on every row: a format
    // wider than the bitmap's pixels would run past the rows.
    const auto pixel_bytes = [](cmsUInt32Number f) { return T_BYTES(f) * (T_CHANNELS(f) + T_EXTRA(f)); };
    // TYPE_BGRA_8 counts 1 * (3 + 1) = 4 bytes, TYPE_RGBA_16 2 * (3 + 1) = 8. Both ends are
    // checked because the output overwrites the input.
    const cmsUInt32Number in = cmsGetTransformInputFormat(transform), out = cmsGetTransformOutputFormat(transform);
    const unsigned bytes = FreeImage_GetBPP(dib) / 8;
    if (!icc_transformable(dib) || pixel_bytes(in) != bytes || pixel_bytes(out) != bytes)
        return;
    const cmsUInt32Number pitch = FreeImage_GetPitch(dib);
    BYTE* bits = FreeImage_GetBits(dib);
    cmsDoTransformLineStride(transform, bits, bits, FreeImage_GetWidth(dib), FreeImage_GetHeight(dib), pitch, pitch,
                             0, 0);
}

// For 1 the result is null when the AdobeRGB profile cannot be loaded; create_transforms then
// leaves both transforms null.
cms_profile non_d50_target_profile(int fallback)
{
    debug_out() << "Profile does NOT have a D50 illuminant. ";
    if (fallback == 1)
    {
        debug_out() << "Converting to AdobeRGB." << std::endl;
        return load_adobe_rgb_profile();
    }
    if (fallback == 0)
        debug_out() << "Converting to sRGB." << std::endl;
    else
    {
        debug_out() << std::endl;
        std::cerr << "Unknown fallback profile selected. Fallback to sRGB!!!" << std::endl;
    }
    return cms_profile(cmsCreate_sRGBProfile());
}

} // namespace tl
