/*
 * Builds wildcard patterns such as *.png from space-separated suffix strings. Each list is a
 * function-local static, filled on its first call and returned by reference from then on. The
 * combined list draws on the other two, so its first use builds them as well.
 */
#include "tl/files/freeimage_file_extensions.h"

namespace tl {

namespace {

QStringList patterns(const char* suffixes)
{
    QStringList list;
    for (const QString& s : QString::fromLatin1(suffixes).split(' ', Qt::SkipEmptyParts))
        list << "*." + s;
    return list;
}

} // namespace

const QStringList& freeimage_file_extensions::filter_normal()
{
    static const QStringList list = patterns(
        "png jpg jpeg jif jfif jfi jpe gif bmp tif tiff psd tga targa jp2 j2k j2c ico hdr cut dds exr g3 iff lbm "
        "jng jxr wdp hdp koa mng pbm pcd pcx pfm pgm pct pict pic ppm ras sgi wap wbmp wbm webp xbm xpm");
    return list;
}

const QStringList& freeimage_file_extensions::filter_raw()
{
    static const QStringList list = patterns(
        "3fr arw bay bmq cap cine cr2 crw cs1 dc2 dcr dng drf dsc erf fff hdr ia iiq k25 kc2 kdc mdc mef mos mrw "
        "nef nrw orf pef ptx pxn qtk raf raw rdc rw2 rwz sr2 srf sti x3f");
    return list;
}

const QStringList& freeimage_file_extensions::filter_all()
{
    // The suffix hdr is in both strings, so *.hdr occurs twice here.
    static const QStringList list = filter_normal() + filter_raw();
    return list;
}

} // namespace tl
