/*
 * Dims the area behind it and paints two lines of text, the upper one followed by moving dots. The
 * setters and the timer's tick only change strings and then repaint at once, and paintEvent draws
 * whatever those strings hold. Showing the widget starts the timer and hiding it stops it, so
 * show_waiting_overlay and its guard control the animation through visibility alone.
 */
#include "photoshop_waiting_overlay.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace tl {

photoshop_waiting_overlay::photoshop_waiting_overlay(bool animated_, QWidget* parent)
    : QWidget(parent), animated(animated_)
{
    // The dots run from the first show: a hidden overlay must not wake the
    // idle program twice a second.
    if (animated) {
        timer.setInterval(450);
        connect(&timer, &QTimer::timeout, this, &photoshop_waiting_overlay::tick);
    }
}

void photoshop_waiting_overlay::tick()
{
    if (top.isEmpty())
        return;
    // The string is built before the counter moves on, so the ticks give no dot, one, two, three
    // and then none again; at 450 ms a step the cycle lasts 1.8 seconds.
    dots = QString(counter, QLatin1Char('.'));
    counter = (counter + 1) % 4;
    repaint();
}

void photoshop_waiting_overlay::set_text_top(QString const& text)
{
    top = text;
    counter = 0;
    repaint();
}

void photoshop_waiting_overlay::set_text_bot(QString const& text)
{
    bottom = text;
    repaint();
}

void photoshop_waiting_overlay::showEvent(QShowEvent* event)
{
    counter = 0;
    if (animated && !timer.isActive())
        timer.start();
    QWidget::showEvent(event);
}

void photoshop_waiting_overlay::hideEvent(QHideEvent* event)
{
    if (timer.isActive())
        timer.stop();
    QWidget::hideEvent(event);
}

void photoshop_waiting_overlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int const w = width();
    int const h = height();
    p.setOpacity(0.6);
    p.fillRect(rect(), Qt::black);
    p.setOpacity(1.0);
    p.setPen(QColor(198, 213, 210));

    QFont big = font();
    big.setPointSize(18);
    p.setFont(big);
    int const top_width = QFontMetrics(big).horizontalAdvance(top);
    QRect const top_box((w - top_width) / 2, 0, top_width, h / 2 - 6);
    p.drawText(top_box, Qt::AlignHCenter | Qt::AlignBottom, top);
    // The dots get their own box so that the centred text stays still as they grow. With w = 400
    // and a text 100 wide, the text covers 150 to 249 and the dots start at 250.
    QRect const dots_box(top_box.right() + 1, 0, top_width, h / 2 - 6);
    p.drawText(dots_box, Qt::AlignLeft | Qt::AlignBottom, dots);

    p.setFont(font());
    p.drawText(QRect(0, h / 2 + 5, w, h - (h / 2 + 5)), Qt::AlignHCenter | Qt::AlignTop, bottom);
}

std::shared_ptr<photoshop_waiting_overlay::auto_hider> show_waiting_overlay(photoshop_waiting_overlay* overlay,
                                                                            QString const& text)
{
    overlay->set_text_bot(text);
    overlay->show();
    overlay->raise();
    // Paint now: the caller is about to block in the editor.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // The caller must keep this pointer while it waits: a discarded result is the last holder and
    // hides the overlay at once.
    return std::make_shared<photoshop_waiting_overlay::auto_hider>(overlay);
}

} // namespace tl
