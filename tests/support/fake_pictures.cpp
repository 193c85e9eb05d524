/*
 * Draws pictures whose colours depend on the prompt alone, through prompt_hue, so a repeated
 * prompt gives the same colours in a new picture and in a tinted one. Both drawing functions paint
 * on an RGB32 image and encode it with image_bytes.
 */
#include "fake_pictures.h"
#include "image_bytes.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace vireo_test {

namespace {

// A hue that follows the prompt, so different prompts look different.
int prompt_hue(QString const& prompt)
{
    // A fixed hash rather than qHash, whose seed can vary between runs.
    QByteArray const hash = QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Md5);
    // The cast keeps bytes above 127 positive; the largest, 255, gives hue 358.
    return int(quint8(hash[0]) * 360 / 256);
}

} // namespace

QSize generated_picture_size(int w, int h, double pixels)
{
    if (w <= 0 || h <= 0)
        w = h = 1;
    double const ratio = double(w) / double(h);
    // From width * height = pixels and width / height = ratio. For 16:9 and 1048576 pixels the
    // width is 1365.33 and the height 768, so 1365 x 768.
    double const width = std::sqrt(pixels * ratio);
    return QSize(qMax(1, int(std::lround(width))), qMax(1, int(std::lround(width / ratio))));
}

QByteArray draw_generated_picture(QString const& prompt, int w, int h, double pixels)
{
    QSize const size = generated_picture_size(w, h, pixels);
    QImage image(size, QImage::Format_RGB32);
    int const hue = prompt_hue(prompt);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((hue + 140) % 360, 200, 90));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), gradient);
    QFont font("DejaVu Sans");
    font.setPixelSize(qMax(18, qMin(size.width(), size.height()) / 14));
    font.setBold(true);
    p.setFont(font);
    QRect const text_area = image.rect().adjusted(size.width() / 12, size.height() / 12, -size.width() / 12,
                                                  -size.height() / 12);
    QString const text = prompt.simplified().left(400);
    // A translucent dark copy, 3 pixels off, keeps the white text readable on light parts of the
    // gradient.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(text_area.translated(3, 3), Qt::AlignCenter | Qt::TextWordWrap, text);
    p.setPen(Qt::white);
    p.drawText(text_area, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.end();
    return image_bytes(image);
}

QByteArray tint_picture(QByteArray const& picture, QString const& prompt)
{
    QImage image = QImage::fromData(picture).convertToFormat(QImage::Format_RGB32);
    // Converting a null image gives a null image, so this one check covers undecodable bytes.
    if (image.isNull())
        return {};
    QPainter p(&image);
    // Multiplying turns white into the tint and leaves black black, so the picture stays
    // recognisable.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(image.rect(), QColor::fromHsv(prompt_hue(prompt), 110, 255));
    p.end();
    return image_bytes(image);
}

} // namespace vireo_test
