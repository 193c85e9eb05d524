// Pictures decoded in the decoder process: what arrives is what the decode
// made, and a decoder that crashes, hangs or is killed costs only itself.
#include "tl/core/sanitizers.h"
#include "tl/decoder/decoded_bitmap.h"
#include "tl/decoder/decoder_client.h"
#include "tl/decoder/decoder_process.h"
#include "tl/files/checked_image_read.h"
#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_header_read.h"
#include "tl/files/image_header_check.h"
#include "tl/image/image_freeimage.h"
#include "tl/image/image_unified.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace decoder_process_test {

QString picture(char const* name) { return QStringLiteral(VIREO_TEST_DIR "/data/pictures/") + name; }

// Resident memory of this process, in kB.
long resident_kb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray const& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Open files other than sockets: the decoders waiting for requests keep
// theirs.
int open_files()
{
    int files = 0;
    for (QFileInfo const& fd : QDir("/proc/self/fd").entryInfoList(QDir::NoDotAndDotDot | QDir::System))
        files += !fd.symLinkTarget().contains(QLatin1String("socket:"));
    return files;
}

bool same_pixels(FIBITMAP* a, FIBITMAP* b)
{
    if (FreeImage_GetLine(a) != FreeImage_GetLine(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
        return false;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), FreeImage_GetLine(a)))
            return false;
    return true;
}

QByteArray icc_of(FIBITMAP* dib)
{
    FIICCPROFILE const* icc = FreeImage_GetICCProfile(dib);
    return icc && icc->data ? QByteArray(static_cast<char const*>(icc->data), int(icc->size)) : QByteArray();
}

class DecoderProcess : public ::testing::Test
{
protected:
    void TearDown() override
    {
        tl::decoder::set_decoder_arguments_for_tests({}, tl::decoder::decode_timeout_ms);
        tl::decoder::set_size_check_for_tests(true);
    }
};

// Every kind of bitmap arrives as the decode made it: pixels, layout,
// palette and transparency, profile, metadata (which FreeImage's savers write
// back) and thumbnail; its pixels read from the decoder's memory, and sent in
// a block where that is not allowed.
class DecodedBitmap : public DecoderProcess, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DecodedBitmap, arrives_as_the_decode_made_it)
{
    tl::decoder::set_pixels_read_for_tests(GetParam());
    char const* const files[] = {
        "formats/palette.xpm",        "other/bilevel1.png",       "other/cmyk8.jpg",
        "other/rgb16.ppm",            "formats/rgb-float.pfm",    "formats/rgba16-Zip.exr",
        "metadata/city-iptc-and-xmp.jpg", "metadata/dates-in-exif.tif", "metadata/thumbnail-and-exif.psd",
        "other/palette4-bmp3.bmp",
    };
    for (char const* name : files) {
        SCOPED_TRACE(name);
        int here_error = 0, there_error = 0;
        FIBITMAP* here = tl::freeimage_decode_file_in_process(picture(name), false, here_error);
        FIBITMAP* there = tl::freeimage_decode_file(picture(name), false, there_error);
        ASSERT_TRUE(here);
        ASSERT_TRUE(there);
        EXPECT_EQ(there_error, 0);
        EXPECT_EQ(FreeImage_GetImageType(there), FreeImage_GetImageType(here));
        EXPECT_EQ(FreeImage_GetBPP(there), FreeImage_GetBPP(here));
        EXPECT_EQ(FreeImage_GetWidth(there), FreeImage_GetWidth(here));
        EXPECT_EQ(FreeImage_GetPitch(there), FreeImage_GetPitch(here));
        EXPECT_EQ(FreeImage_GetRedMask(there), FreeImage_GetRedMask(here));
        EXPECT_EQ(FreeImage_GetColorType(there), FreeImage_GetColorType(here));
        EXPECT_TRUE(same_pixels(there, here));
        EXPECT_EQ(FreeImage_GetColorsUsed(there), FreeImage_GetColorsUsed(here));
        if (FreeImage_GetPalette(here)) {
            EXPECT_EQ(std::memcmp(FreeImage_GetPalette(there), FreeImage_GetPalette(here),
                                  FreeImage_GetColorsUsed(here) * sizeof(RGBQUAD)),
                      0);
        }
        EXPECT_EQ(FreeImage_IsTransparent(there), FreeImage_IsTransparent(here));
        EXPECT_EQ(FreeImage_GetTransparencyCount(there), FreeImage_GetTransparencyCount(here));
        EXPECT_EQ(FreeImage_GetDotsPerMeterX(there), FreeImage_GetDotsPerMeterX(here));
        EXPECT_EQ(icc_of(there), icc_of(here));
        for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
            EXPECT_EQ(FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), there),
                      FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), here))
                << "model " << model;
        FIBITMAP* thumbnail = FreeImage_GetThumbnail(here);
        ASSERT_EQ(FreeImage_GetThumbnail(there) != nullptr, thumbnail != nullptr);
        if (thumbnail) {
            EXPECT_TRUE(same_pixels(FreeImage_GetThumbnail(there), thumbnail));
        }
        tl::freeimage_unload(here);
        tl::freeimage_unload(there);
    }
    tl::decoder::set_pixels_read_for_tests(true);
}

INSTANTIATE_TEST_SUITE_P(Pixels, DecodedBitmap, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                             return info.param ? "read_from_the_decoder" : "sent_in_a_block";
                         });

// The memory decodes and header reads answer as they do here, and the
// checked Qt read brings the picture with its colour space.
TEST_F(DecoderProcess, memory_decodes_header_reads_and_qt_reads_answer_as_here)
{
    QFile file(picture("metadata/city-iptc-and-xmp.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const bytes = file.readAll();
    FIBITMAP* here = tl::freeimage_decode_memory_in_process(bytes);
    FIBITMAP* there = tl::freeimage_decode_memory(bytes);
    FIBITMAP* loaded = tl::freeimage_load_bytes(FIF_JPEG, bytes, JPEG_ACCURATE);
    ASSERT_TRUE(here && there && loaded);
    EXPECT_TRUE(same_pixels(there, here));
    EXPECT_TRUE(same_pixels(loaded, here));
    tl::freeimage_unload(here);
    tl::freeimage_unload(there);
    tl::freeimage_unload(loaded);

    QFile tiff(picture("metadata/dates-in-exif.tif"));
    ASSERT_TRUE(tiff.open(QIODevice::ReadOnly));
    auto const header = tl::freeimage_read_header(FIF_TIFF, tiff);
    auto const header_here = tl::freeimage_read_header_in_process(FIF_TIFF, tiff);
    ASSERT_TRUE(header && header_here);
    EXPECT_EQ(header->size, header_here->size);
    EXPECT_EQ(header->bits_a_pixel, header_here->bits_a_pixel);

    QImage const read = tl::read_image_checked(picture("source-rgba.png"));
    QImage const expected(picture("source-rgba.png"));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    QImage const from_bytes = tl::read_image_checked(bytes);
    EXPECT_EQ(from_bytes.size(), QImage(picture("metadata/city-iptc-and-xmp.jpg")).size());
    EXPECT_EQ(from_bytes.colorSpace(), QImage(picture("metadata/city-iptc-and-xmp.jpg")).colorSpace());
}

// A decoder that exits at start, hangs or is killed mid-decode ends its
// request as a picture that could not be read; the next decode works.
TEST_F(DecoderProcess, a_decoder_that_fails_costs_one_request)
{
    QString const photo = picture("other/grey8.jpg");
    for (char const* fault : {"exit-at-start", "hang", "killed"}) {
        SCOPED_TRACE(fault);
        // A hang is cut short; nothing that answers takes so long.
        tl::decoder::set_decoder_arguments_for_tests({}, std::strcmp(fault, "hang") == 0 ? 2000 : 60000);
        tl::decoder::set_next_decoder_fault_for_tests(fault);
        int load_error = 0;
        EXPECT_EQ(tl::freeimage_decode_file(photo, false, load_error), nullptr);
        EXPECT_EQ(load_error, 2);
        EXPECT_EQ(tl::decoder::last_decoder_pid(), 0) << "the ended decoder is let go";
        tl::image_unified<tl::image_freeimage> const image(photo, tl::image_load_options::upright());
        EXPECT_TRUE(bool(image));
        EXPECT_NE(tl::decoder::last_decoder_pid(), 0);
    }
}

// A file whose decode ended a decoder is not decoded again for a preview,
// but still is when it is opened.
TEST_F(DecoderProcess, a_file_that_ended_a_decoder_gets_no_second_preview)
{
    QString const photo = picture("other/grey8.jpg");
    tl::decoder::set_next_decoder_fault_for_tests("killed");
    int load_error = 0;
    EXPECT_EQ(tl::freeimage_decode_file(photo, false, load_error, 0, {true, 64}), nullptr);
    pid_t const before = tl::decoder::last_decoder_pid();
    EXPECT_EQ(tl::freeimage_decode_file(photo, false, load_error, 0, {true, 64}), nullptr);
    EXPECT_EQ(tl::decoder::last_decoder_pid(), before) << "no decoder was asked";
    FIBITMAP* opened = tl::freeimage_decode_file(photo, false, load_error);
    EXPECT_NE(opened, nullptr);
    tl::freeimage_unload(opened);
}

// Every hostile file, with the size check off, is refused or decoded in a
// decoder without harm here: the process's memory and open files stay as
// they were. The decoders get less address space and time, so that what the
// check would stop ends soon; four threads share the files, each with its
// own decoder.
TEST_F(DecoderProcess, hostile_files_without_the_size_check_cost_only_a_decoder)
{
    QStringList paths;
    for (QString const& folder : {QStringLiteral(VIREO_TEST_DIR "/data/hostile"),
                                  QStringLiteral(VIREO_TEST_DIR "/../../shared/hostile-inputs")})
        for (QFileInfo const& file : QDir(folder).entryInfoList(QDir::Files))
            if (file.suffix() != QLatin1String("md") && file.suffix() != QLatin1String("json") &&
                file.suffix() != QLatin1String("zip"))
                paths << file.absoluteFilePath();
    ASSERT_GT(paths.size(), 50);
    tl::decoder::set_decoder_arguments_for_tests({"--address-space=" + std::to_string(2ull << 30)}, 3000);
    tl::decoder::set_size_check_for_tests(false);
    auto decode = [](QString const& path) {
        tl::image_unified<tl::image_freeimage> const image(path, tl::image_load_options::upright());
        QImage const read = tl::read_image_checked(path);
        return bool(image) || !read.isNull();
    };
    // A first decode maps what every decode maps.
    ASSERT_TRUE(decode(picture("other/grey8.jpg")));
    long const resident = resident_kb();
    int const files = open_files();
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++)
                decode(paths[i]);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(open_files(), files);
    // AddressSanitizer keeps freed memory in its quarantine, 256 MB at most.
    long const allowed_kb = (tl::built_with_address_sanitizer ? 256 + 64 : 64) * 1024;
    EXPECT_LT(resident_kb() - resident, allowed_kb) << "kB more resident";
    EXPECT_TRUE(decode(picture("other/grey8.jpg")));
}

} // namespace decoder_process_test
