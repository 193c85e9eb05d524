/*
 * Sends generated pixels through image files, in-memory PNG blocks and ICC profile calls, and
 * compares the bytes and profile names that come out. pattern() supplies the pixels,
 * attach_adobe() a profile that differs from the sRGB fallback, and bytes_of() and description()
 * turn both into values that can be compared. Blocks from save_to_memory_fpng() belong to the
 * caller, who frees them with std::free once the last reader is done.
 */
#include "tl/files/fpng.h"
#include "tl/colour/image_icc.h"
#include "tl/image/image_unified.h"
#include "tl/colour/monitor_profile_helper.h"

#include <FreeImage.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

// Named, not anonymous: test sources are compiled together in batches.
namespace image_files_test {

using fi_image = tl::image_unified<tl::image_freeimage>;
using cb_image = tl::image_unified<tl::image_crossbreed>;

fi_image pattern(int w, int h)
{
    fi_image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            std::uint8_t* p = img.data_row(y) + 4 * x;
            // Channels and neighbouring pixels get different values, so exchanged channels or
            // shifted rows show up: pixel (3, 1) is 27, 7, 4, 252. The casts wrap at 256 for
            // larger pictures.
            p[0] = std::uint8_t(x * 9), p[1] = std::uint8_t(y * 7), p[2] = std::uint8_t(x + y), p[3] = std::uint8_t(255 - x);
        }
    return img;
}

QByteArray bytes_of(const tl::image_freeimage& img)
{
    // This constructor copies the bytes, so a result taken earlier can be compared with the image
    // after it was changed in place.
    return QByteArray(reinterpret_cast<const char*>(img.data()), int(img.size()));
}

QString description(void* profile)
{
    return tl::monitor_profile_helper::get_profile_description(profile);
}

void attach_adobe(tl::image_freeimage& img)
{
    img.set_icc_profile(tl::load_adobe_rgb_profile().get());
}


TEST(image_files, load_and_save_keep_pixels_and_profile)
{
    QTemporaryDir dir;
    fi_image img = pattern(12, 7);
    attach_adobe(img);
    EXPECT_TRUE(img.profile_is_d50());
    for (const char* suffix : {"png", "tif"})
    {
        const QString path = dir.filePath(QString("a.") + suffix);
        ASSERT_TRUE(img.save(path, -1, tl::save_libraries::freeimage, QString()));
        // The tag map is empty, so the Adobe profile found below can only have come from the file.
        tl::image_freeimage back(path, false, tl::exif_tag_map());
        ASSERT_TRUE(bool(back)) << suffix;
        EXPECT_EQ(back.load_error, 0);
        EXPECT_EQ(bytes_of(back), bytes_of(img)) << suffix;
        EXPECT_EQ(description(back.icc_profile.get()), "Adobe RGB (1998)");
        EXPECT_NE(back.get_icc_profile_transform(), nullptr);
        EXPECT_NE(back.get_icc_profile_transform_reverse(), nullptr);
    }

    // The fast PNG branch: a PNG of the fast encoder with the profile.
    const QString fast = dir.filePath("fast.jpg");
    ASSERT_TRUE(img.save(fast, 80, tl::save_libraries::fpng, "JPEG"));
    QFile f(fast);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    std::uint32_t w, h, ch;
    // fpng's reader returns 0 only for PNGs that fpng wrote, which proves that the library
    // argument won over the suffix, the quality and the "JPEG" format.
    EXPECT_EQ(fpng::fpng_get_info(file.constData(), std::uint32_t(file.size()), w, h, ch), 0u);
    EXPECT_EQ(w, 12u);
    EXPECT_EQ(ch, 4u);

    // Named .jpg but holding a PNG: the file load goes by the name, the
    // in-memory load by the content.
    tl::image_freeimage by_name;
    by_name.load(fast, {}, false);
    EXPECT_FALSE(bool(by_name));
    // Error 2 is a file that is there but does not decode under its name; a missing file gives 1,
    // as checked at the end.
    EXPECT_EQ(by_name.load_error, 2);
    tl::image_freeimage by_content;
    by_content.loadFromData(file, {});
    ASSERT_TRUE(bool(by_content));
    EXPECT_EQ(bytes_of(by_content), bytes_of(img));
    EXPECT_EQ(description(by_content.icc_profile.get()), "Adobe RGB (1998)");
    // Empty data drops the picture held before, yet load_error is 0: a caller has to test the
    // image itself, not the error alone.
    by_content.loadFromData(QByteArray(), {});
    EXPECT_FALSE(bool(by_content));
    EXPECT_EQ(by_content.load_error, 0);

    tl::image_freeimage missing(dir.filePath("none.png"), false, {});
    EXPECT_EQ(missing.load_error, 1);
}

TEST(image_files, exif_tags_choose_the_profile_of_files_without_one)
{
    QTemporaryDir dir;
    fi_image img = pattern(8, 8);
    // The cast picks the overload that takes FreeImage's profile struct; null removes the profile,
    // so the file is written without one.
    img.set_icc_profile(static_cast<FIICCPROFILE*>(nullptr));
    const QString path = dir.filePath("plain.bmp");
    ASSERT_TRUE(img.save(path, -1, tl::save_libraries::freeimage, QString()));
    // ColorSpace is the same in both loads; InteropIndex decides, R03 giving Adobe RGB and R98
    // sRGB.
    tl::exif_tag_map adobe_tags{{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R03 - DCF option file (Adobe RGB)"}};
    tl::image_freeimage adobe(path, false, adobe_tags);
    EXPECT_EQ(description(adobe.icc_profile.get()), "Adobe RGB (1998)");
    tl::image_freeimage srgb(path, false, {{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R98"}});
    EXPECT_EQ(description(srgb.icc_profile.get()), "sRGB built-in");
    // Every loaded image carries an ICC block.
    ASSERT_NE(srgb.get_icc_profile(), nullptr);
    EXPECT_GT(srgb.get_icc_profile()->size, 0u);
}

TEST(image_files, profile_checks_and_transforms)
{
    tl::image_freeimage empty;
    EXPECT_FALSE(empty.profile_is_d50());
    fi_image img = pattern(2, 2);
    EXPECT_FALSE(img.profile_is_d50()) << "no profile handle yet";
    attach_adobe(img);
    EXPECT_TRUE(img.profile_is_d50());
    img.create_dummy_transform();
    ASSERT_NE(img.get_icc_profile_transform(), nullptr);
    const QByteArray before = bytes_of(img);
    // The count is in pixels, not bytes: 4 covers the 2 x 2 picture. Source and destination are
    // the same memory, and the dummy transform must leave it as it was.
    cmsDoTransform(img.get_icc_profile_transform(), img.data(), img.data(), 4);
    EXPECT_EQ(bytes_of(img), before);
    img.set_icc_profile(static_cast<FIICCPROFILE*>(nullptr));
    EXPECT_FALSE(img.profile_is_d50());
    EXPECT_NE(img.get_icc_profile_transform(), nullptr) << "transforms stay usable";
}

TEST(image_files, memory_png_round_trips_per_container)
{
    fi_image fi = pattern(13, 5);
    attach_adobe(fi);
    fi.orientation = 6;
    tl::memory_plain<char> block = fi.save_to_memory_fpng();
    ASSERT_GT(block.size, 0);
    fi_image fi_back = pattern(2, 2);
    // Set before loading, so the check below shows that loading leaves the orientation alone, not
    // that the block carries it.
    fi_back.orientation = 6;
    attach_adobe(fi_back);
    ASSERT_TRUE(fi_back.load_from_memory_fpng(block));
    EXPECT_EQ(bytes_of(fi_back), bytes_of(fi));
    EXPECT_EQ(fi_back.icc_profile, nullptr) << "loading clears the profile";
    EXPECT_EQ(fi_back.orientation, 6);
    // Another reader sees blue and red exchanged and no profile.
    QImage other = QImage::fromData(reinterpret_cast<const uchar*>(block.data), int(block.size), "PNG");
    ASSERT_FALSE(other.isNull());
    // Byte 12 of the row is the first byte of pixel 3, with the value 3 * 9 = 27; the other reader
    // takes it for red.
    EXPECT_EQ(qRed(other.pixel(3, 1)), fi.data_row(1)[12]);
    EXPECT_FALSE(other.colorSpace().isValid());
    std::free(block.data);

    cb_image cb(9, 4, false);
    // 9 x 4 makes 36 pixels of 32 bits. The unsigned product wraps from i = 15 on, where
    // 0x10203040 * 16 leaves 0x02030400, which still gives varied pixels.
    for (int i = 0; i < 36; ++i)
        reinterpret_cast<std::uint32_t*>(cb.bits())[i] = 0x10203040u * std::uint32_t(i + 1);
    block = cb.save_to_memory_fpng();
    cb_image cb_back(1, 1, true);
    ASSERT_TRUE(cb_back.load_from_memory_fpng(block));
    EXPECT_EQ(static_cast<QImage const&>(cb_back), static_cast<QImage const&>(cb));
    std::free(block.data);

    tl::image_simple_3 s3(7, 3, false);
    tl::image_simple_4 s4(7, 3, false);
    for (int i = 0; i < 21 * 4; ++i)
    {
        // 7 x 3 pixels are 63 bytes in three channels and 84 in four, so the shared loop must stop
        // writing to s3 earlier.
        if (i < 21 * 3)
            s3.data()[i] = std::uint8_t(i * 3);
        s4.data()[i] = std::uint8_t(i * 5);
    }
    block = s3.save_to_memory_fpng();
    tl::image_simple_3 s3_back;
    ASSERT_TRUE(s3_back.load_from_memory_fpng(block));
    EXPECT_EQ(std::memcmp(s3_back.data(), s3.data(), 21 * 3), 0);
    EXPECT_EQ(s3_back.width(), 7);
    std::free(block.data);
    block = s4.save_to_memory_fpng();
    tl::image_simple_4 s4_back;
    ASSERT_TRUE(s4_back.load_from_memory_fpng(block));
    EXPECT_EQ(std::memcmp(s4_back.data(), s4.data(), 21 * 4), 0);
    std::free(block.data);

    tl::image_simple_1 s1(4, 4, false);
    // A one-channel image has no such PNG form and gives a null block, so there is nothing to
    // free.
    EXPECT_EQ(s1.save_to_memory_fpng().data, nullptr);
    fi_image nothing;
    EXPECT_EQ(nothing.save_to_memory_fpng().size, 0);
    EXPECT_FALSE(s4_back.load_from_memory_fpng({}));
    EXPECT_EQ(s4_back.width(), 7) << "an empty block changes nothing";
}

TEST(image_files, memory_png_from_another_writer_is_refused)
{
    QImage qt(6, 2, QImage::Format_ARGB32);
    qt.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qt.save(&buffer, "PNG");
    // The block only borrows the bytes of png, so it must not be freed and png has to outlive it.
    tl::memory_plain<char> block{png.data(), png.size()};
    // A refused file sizes nothing: its header may claim any size at all.
    fi_image img = pattern(2, 2);
    EXPECT_FALSE(img.load_from_memory_fpng(block));
    // A refused block empties the 2 x 2 image, whereas an empty block, as in the test above,
    // leaves the image as it was.
    EXPECT_EQ(img.width(), 0);
    EXPECT_EQ(img.height(), 0);
    tl::image_simple_1 grey;
    EXPECT_FALSE(grey.load_from_memory_fpng(block));
    EXPECT_EQ(grey.width(), 0);
}

TEST(image_files, broken_profile_loads_as_srgb_on_another_thread)
{
    QTemporaryDir dir;
    fi_image img = pattern(4, 4);
    QByteArray garbage(400, '\x5A');
    // Attached through FreeImage directly, so the 400 meaningless bytes reach the file as its
    // profile.
    FreeImage_CreateICCProfile(img.bitmap, garbage.data(), garbage.size());
    const QString path = dir.filePath("broken.tif");
    ASSERT_TRUE(img.save(path, -1, tl::save_libraries::freeimage, QString()));
    QString profile;
    bool valid = false;
    std::thread loader([&] {
        tl::image_freeimage back(path, false, {});
        valid = bool(back);
        profile = description(back.icc_profile.get());
    });
    // The thread writes valid and profile by reference without a lock; only after the join may
    // they be read here.
    loader.join();
    EXPECT_TRUE(valid);
    EXPECT_EQ(profile, "sRGB built-in");
}

} // namespace image_files_test
