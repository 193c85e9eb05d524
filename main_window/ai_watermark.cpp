/*
 * Works out which label pictures exist, where one sits on an image and how it is previewed. The
 * corner numbers tie the functions together: a click or the keyboard yields one and
 * ai_watermark_rect places the label by it. Nothing is kept between calls.
 */
#include "ai_watermark.h"

#include <QDir>
#include <QFileInfo>

namespace vireo {

// The extern declaration in the header gives this constant external linkage, which a const at
// namespace scope would otherwise lack.
QString const ai_watermark_folder = QStringLiteral(":/ai_watermarks/");

QStringList ai_watermark_paths(QString const& folder)
{
    QStringList paths;
    QDir const dir(folder, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files);
    for (QFileInfo const& info : dir.entryInfoList())
        if (info.filePath().endsWith(QLatin1String(".png"), Qt::CaseSensitive))
            paths.append(info.filePath());
    return paths;
}

QRectF ai_watermark_rect(QSizeF scene, QSize picture, QString const& path, int corner)
{
    double const W = scene.width(), H = scene.height();
    double const s = (W + H) / 2;
    // The whole path is searched, so a folder name can match too.
    bool const long_label = path.contains(QLatin1String("GENERATED"), Qt::CaseSensitive) ||
                            path.contains(QLatin1String("MODIFIED"), Qt::CaseSensitive);
    // A 1000 x 600 scene has a mean side of 800: a long label is 144 wide with a margin of 16, and
    // in corner 0 starts at x = 840.
    double const w = (long_label ? 0.18 : 0.07) * s;
    double const h = picture.width() > 0 ? w * picture.height() / picture.width() : 0.0;
    double const m = 0.02 * s;
    switch (corner) {
    case 0:
        return {W - w - m, m, w, h};
    case 1:
        return {W - w - m, H - h - m, w, h};
    case 2:
        return {m, H - h - m, w, h};
    default:
        return {m, m, w, h};
    }
}

int watermark_corner_at(QPointF pos, QSizeF size)
{
    double const x = size.width() > 0 ? pos.x() / size.width() : 0.0;
    double const y = size.height() > 0 ? pos.y() / size.height() : 0.0;
    if (x > 0.5)
        return y < 0.5 ? 0 : 1;
    return y > 0.5 ? 2 : 3;
}

// Values outside 0 to 3 also restart at 0.
int next_watermark_corner(int corner) { return corner >= 3 || corner < 0 ? 0 : corner + 1; }

QSize ai_watermark_preview_size(QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    double const r = double(picture.width()) / picture.height();
    // Wider than 320:60, the width is the limit: 800 x 100 gives 320 x 40, while 200 x 100 gives
    // 120 x 60.
    if (r > 320.0 / 60.0)
        return {320, int(320 / r)};
    return {int(60 * r), 60};
}

QRect fit_centred(QSize picture, QRect box)
{
    if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return {};
    double const r = double(picture.width()) / picture.height();
    double w = box.width(), h = box.height();
    if (r > w / h)
        h = w / r;
    else
        w = h * r;
    int const x = int(box.width() / 2.0 - w / 2), y = int(box.height() / 2.0 - h / 2);
    return {box.x() + x, box.y() + y, int(w), int(h)};
}

} // namespace vireo
