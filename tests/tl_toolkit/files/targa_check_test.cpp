#include "tl/files/freeimage_codec.h"
#include "tl/files/targa_check.h"
#include "tl/image/image_unified.h"

#include <FreeImage.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A TARGA file as FreeImage writes it, uncompressed or run-length coded.
QByteArray targa(int w, int h, int flags)
{
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    FIMEMORY* mem = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_TARGA, dib, mem, flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem, &data, &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(mem);
    FreeImage_Unload(dib);
    return bytes;
}

bool fits(const QByteArray& bytes)
{
    return tl::targa_data_fits(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), bytes.size());
}

} // namespace

// Headers claiming more pixels than the file can hold are refused before
// FreeImage sizes anything from them; whole files of both codings pass.
TEST(TargaCheck, HeadersMustFitTheFile)
{
    const QByteArray plain = targa(40, 30, TARGA_DEFAULT);
    const QByteArray rle = targa(40, 30, TARGA_SAVE_RLE);
    ASSERT_GT(plain.size(), 18);
    ASSERT_GT(rle.size(), 18);
    EXPECT_TRUE(fits(plain));
    EXPECT_TRUE(fits(rle));
    EXPECT_FALSE(fits(plain.left(plain.size() / 2))); // uncompressed pixels cut off
    QByteArray huge = rle;
    huge[12] = char(0xff), huge[13] = char(0xff), huge[14] = char(0xff), huge[15] = char(0xff);
    EXPECT_FALSE(fits(huge)); // 65535 x 65535 from a few hundred bytes
    QByteArray long_id = plain;
    long_id[0] = char(0xff);
    EXPECT_FALSE(fits(long_id.left(18 + 100)));
    EXPECT_FALSE(fits(plain.left(17)));
    QByteArray no_depth = plain;
    no_depth[16] = 0;
    EXPECT_FALSE(fits(no_depth));
    QByteArray unknown = plain.left(18);
    unknown[2] = 32; // a type FreeImage judges itself
    EXPECT_TRUE(fits(unknown));
}

// Files that crashed FreeImage's reader or made it ask for gigabytes load as
// nothing, from memory and from a file.
TEST(TargaCheck, HostileFilesLoadAsNothing)
{
    QTemporaryDir dir;
    for (const char* name : {"freeimage-targa-crash.tga", "freeimage-targa-2gb.tga"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(VIREO_TEST_DIR "/../fuzz/corpus/image_codec/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(tl::freeimage_decode_memory(bytes), nullptr);
        const QString path = dir.filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        int error = 0;
        EXPECT_EQ(tl::freeimage_decode_file(path, false, error), nullptr);
        EXPECT_EQ(error, 2);
    }
    // A whole file still loads.
    const QString good = dir.filePath("good.tga");
    QFile out(good);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(targa(5, 4, TARGA_SAVE_RLE));
    out.close();
    int error = 0;
    FIBITMAP* dib = tl::freeimage_decode_file(good, false, error);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(dib), 5u);
    FreeImage_Unload(dib);
}
