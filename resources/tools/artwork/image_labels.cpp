// Labels put on the image: the AI watermark pictures of ":/ai_watermarks/"
// and the icons of the text-label bar (move, confirm, cancel).
#include "artwork.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <functional>

using namespace artwork;

namespace {

QString bold_family()
{
    static QString const family = [] {
        int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/freefont/FreeSansBold.ttf"));
        QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Sans") : families.first();
    }();
    return family;
}

// A watermark label: the words centred in the picture, in the largest bold
// size that leaves a margin. "Opaque" labels sit on a rounded plate of the
// colour with the words in the opposite colour; transparent ones are the words
// alone, so only the text covers the image. The long labels are 1200 x 200,
// "AI" alone 440 x 200: at the widths the watermark rule gives them (18 % and
// 7 % of the mean image side) the words come out about equally high.
QImage watermark(QString const& words, bool black, bool transparent)
{
    int const width = words == QLatin1String("AI") ? 440 : 1200, height = 200;
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor const plate = black ? QColor(0, 0, 0) : QColor(255, 255, 255);
    QColor const ink = transparent ? plate : (black ? QColor(255, 255, 255) : QColor(0, 0, 0));
    if (!transparent) {
        p.setPen(Qt::NoPen);
        p.setBrush(plate);
        p.drawRoundedRect(QRectF(0, 0, width, height), 28, 28);
    }
    QFont font(bold_family());
    font.setBold(true);
    QRectF const room(36, 30, width - 72, height - 60);
    int size = 140;
    for (; size > 10; size -= 2) {
        font.setPixelSize(size);
        QRectF const ink_box = QFontMetricsF(font).tightBoundingRect(words);
        if (ink_box.width() <= room.width() && ink_box.height() <= room.height())
            break;
    }
    font.setPixelSize(size);
    // Centred on the ink, not on the line box: capitals have no descenders.
    QRectF const ink_box = QFontMetricsF(font).tightBoundingRect(words);
    QPointF const origin(room.center().x() - ink_box.center().x(), room.center().y() - ink_box.center().y());
    QPainterPath path;
    path.addText(origin, font, words);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
    return image;
}

struct watermark_entry
{
    char const* words;
    bool black;
    bool transparent;
};

// "LABEL_<words>_<black|white>[ transparent].png"
QString watermark_path(watermark_entry const& e)
{
    return QStringLiteral("ai_watermarks/LABEL_%1_%2%3.png")
        .arg(QLatin1String(e.words), e.black ? QStringLiteral("black") : QStringLiteral("white"),
             e.transparent ? QStringLiteral(" transparent") : QString());
}

artwork::add_many watermarks([] {
    for (char const* words : {"AI GENERATED", "AI MODIFIED", "AI"})
        for (bool black : {true, false})
            for (bool transparent : {true, false}) {
                watermark_entry const e{words, black, transparent};
                registry().push_back({watermark_path(e), [e] {
                                          return watermark(QString::fromLatin1(e.words), e.black, e.transparent);
                                      }});
            }
});

// Grey line icons of 20 x 20 for the text bar's 30 x 30 buttons; the button
// tints the grey (129, 136, 133) to its highlight colour.
QImage bar_icon(std::function<void(QPainter&)> const& draw)
{
    QImage image = canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(129, 136, 133), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

void arrow_head(QPainter& p, QPointF tip, QPointF back_a, QPointF back_b)
{
    QPainterPath head;
    head.moveTo(back_a);
    head.lineTo(tip);
    head.lineTo(back_b);
    p.drawPath(head);
}

artwork::add move_icon("images/annotations_move.png", [] {
    return bar_icon([](QPainter& p) {
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        arrow_head(p, QPointF(10, 2), QPointF(7, 5), QPointF(13, 5));
        arrow_head(p, QPointF(10, 18), QPointF(7, 15), QPointF(13, 15));
        arrow_head(p, QPointF(2, 10), QPointF(5, 7), QPointF(5, 13));
        arrow_head(p, QPointF(18, 10), QPointF(15, 7), QPointF(15, 13));
    });
});
artwork::add confirm_icon("images/annotations_confirm.png", [] {
    return bar_icon([](QPainter& p) {
        p.setPen(QPen(QColor(129, 136, 133), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        arrow_head(p, QPointF(8, 15), QPointF(3, 10), QPointF(17, 4));
    });
});
artwork::add cancel_icon("images/annotations_cancel.png", [] {
    return bar_icon([](QPainter& p) {
        p.setPen(QPen(QColor(129, 136, 133), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
    });
});

} // namespace
