/*
 * Draws numbered scenes, encodes them as JPEG and stores them in the proxy's public visualizer
 * members under the ids it lists there. One running index goes through the categories and then the
 * entries, so each gets a scene of its own, and the same input gives the same catalogue on each
 * run. It paints text, so a QGuiApplication must exist first.
 */
#include "fake_visualizer_catalogue.h"

#include "fake_ai_proxy.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vireo_test {

namespace {

// A scene of sky, sun and hills in colours taken from its number, labelled.
QImage scene(QString const& label, int index, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // Everything below is drawn in a 540 x 360 space and scaled by the width alone, so size should
    // be 3:2. At 1536 x 1024 the factor is 2.84 and the space fills the image exactly.
    double const s = size.width() / 540.0;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);
    // Neighbouring numbers land 47 degrees apart; index 9 gives 423 % 360 = 63.
    int const hue = (index * 47) % 360;
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 120));
    p.fillRect(QRectF(0, 0, 540, 360), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 250));
    p.drawEllipse(QPointF(120 + (index * 53) % 300, 110), 45, 45);
    // Back to front: each layer starts 50 lower and is darker (value 90, 65, 40), and covers the
    // foot of the one before.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills(QPointF(0, 360));
        // The remainder makes the ridge uneven but repeatable: index 0, layer 1, x 60 gives 250 +
        // 277 % 70 = 317.
        for (int x = 0; x <= 540; x += 60)
            hills.lineTo(x, 200 + layer * 50 + ((x * (index + 3) + layer * 97) % 70));
        hills.lineTo(540, 360);
        p.setBrush(QColor::fromHsv((hue + 200 + layer * 20) % 360, 140, 90 - layer * 25));
        p.drawPath(hills);
    }
    QFont font("FreeSans");
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRectF(0, 0, 524, 350), Qt::AlignRight | Qt::AlignBottom, label);
    p.end();
    return image;
}

QByteArray jpeg(QImage const& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

void fill_sample_visualizer_catalogue(fake_ai_proxy& proxy)
{
    static char const* const names[] = {"Portraits", "Landscapes", "Architecture", "Animals", "Still Life",
                                        "Fantasy", "Science Fiction", "Food", "Vintage Posters"};
    static char const* const subjects[] = {
        "a quiet mountain lake at dawn", "rolling hills under a late summer sky", "a lone tree on a windy ridge",
        "a desert valley in the last light", "a misty fjord seen from above", "terraced fields after the rain",
        "a volcanic coast at dusk", "snowy peaks over a pine forest", "a river bend in golden hour",
        "a lavender field under a pale moon", "dunes rippling towards the horizon", "a canyon in warm evening light",
        "green highlands with drifting fog", "an island chain in a calm sea"};
    QJsonArray categories;
    int index = 0;
    for (char const* name : names) {
        // "Still Life" becomes "cat-still-life". The prefix keeps category ids apart from entry
        // ids, as both share vis_thumbnails.
        QString const id = "cat-" + QString::fromLatin1(name).toLower().replace(' ', '-');
        categories.append(QJsonObject{{"name", QString::fromLatin1(name)}, {"id", id}});
        proxy.vis_thumbnails.insert(id, jpeg(scene(QString::fromLatin1(name), index++, QSize(540, 360))));
    }
    proxy.vis_categories = QJsonArray{QJsonArray{"all", categories}};
    int entry = 0;
    for (char const* subject : subjects) {
        QString const id = QString("ex-%1").arg(++entry);
        // Appended, while the maps overwrite by id: a second call on the same proxy would list
        // each id twice.
        proxy.vis_ids << id;
        proxy.vis_thumbnails.insert(id, jpeg(scene(id, index, QSize(540, 360))));
        // Same index as the thumbnail, so the large picture shows the same scene; index moves on
        // only after both.
        proxy.vis_full_images.insert(id, jpeg(scene(id, index, QSize(1536, 1024))));
        proxy.vis_prompts.insert(id, QStringLiteral("A painterly landscape: %1, soft layered colours, "
                                                    "a low sun and distant hills")
                                         .arg(QString::fromLatin1(subject)));
        ++index;
    }
}

} // namespace vireo_test
