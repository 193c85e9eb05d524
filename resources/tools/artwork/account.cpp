// The sign-in dialog's top bar: the account service's logo and the program's
// logo in the form the account layer shows it.
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

using namespace artwork;

namespace {

QImage make_service_logo()
{
    QImage image = canvas(210, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // Three interlaced loops.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(4 + i * 12, 9, 32, 32));
    p.setBrush(QColor(0, 0, 0));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(10 + i * 12, 15, 20, 20));
    QFont font("DejaVu Sans");
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(text_colour);
    p.drawText(QRectF(68, 0, 142, 50), Qt::AlignVCenter | Qt::AlignLeft, "Loomhub");
    return image;
}

artwork::add service_logo("loomhub/images/loomhub.png", make_service_logo);
artwork::add application_logo("images/Logo_loomhub.png", [] {
    // A smaller, simpler form of the program's logo for the dark top bar.
    QImage image = canvas(300, 100);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(QPointF(8, 8), QPointF(92, 92));
    fill.setColorAt(0, accent);
    fill.setColorAt(1, accent_dark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(8, 8, 84, 84));
    QFont font("DejaVu Sans");
    font.setPixelSize(52);
    font.setBold(true);
    p.setFont(font);
    p.setPen(text_colour);
    p.drawText(QRectF(108, 0, 192, 100), Qt::AlignVCenter | Qt::AlignLeft, "Vireo");
    return image;
});

} // namespace
