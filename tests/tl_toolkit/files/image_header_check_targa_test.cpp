// Run-length Targa: FreeImage does not stop a packet at the picture's last
// pixel, so every packet must end within the picture.
#include "image_header_check_test_util.h"

#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>

#include <gtest/gtest.h>

namespace image_header_check_test {

// ImageMagick's files pass whole; the same packets under a narrower picture
// run past its last pixel, and packets short of it leave pixels unset.
TEST(ImageHeaderCheck, TargaPacketsEndWithinThePicture)
{
    for (const char* name : {"rgb8-rle.tga", "rgb8-truecolour-rle.tga", "rgba8-rle.tga"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(VIREO_TEST_DIR "/data/pictures/targa/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        ASSERT_GT(whole.size(), 18);
        EXPECT_TRUE(tl::image_header_fits(FIF_TARGA, whole));
        expect_decodes(whole, 20);
        for (int width : {1, 3, 19}) {
            SCOPED_TRACE(width);
            QByteArray narrower = whole;
            narrower[12] = char(width);
            EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, narrower));
            EXPECT_EQ(tl::freeimage_decode_memory(narrower), nullptr);
        }
        QByteArray taller = whole;
        taller[14] = char(13);
        EXPECT_FALSE(tl::image_header_fits(FIF_TARGA, taller));
    }
}

} // namespace image_header_check_test
