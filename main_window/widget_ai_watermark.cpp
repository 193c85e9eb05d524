/*
 * Loads a label picture once, keeps only a scaled copy of it and paints that copy over the flat
 * button at each repaint.
 */
#include "widget_ai_watermark.h"

#include "ai_watermark.h"

#include <QPainter>

widget_ai_watermark::widget_ai_watermark(QString const& path_, QWidget* parent)
    : tl::button_dark_flat(QString(), parent)
    , path(path_)
{
    tl::image_unified<tl::image_crossbreed> const picture(path, tl::image_load_options::without_metadata());
    QSize const size = vireo::ai_watermark_preview_size(QSize(picture.width(), picture.height()));
    // When loading fails or a side comes out as 0, preview stays null and paintEvent draws the
    // bare button.
    if (!picture.isNull() && size.width() > 0 && size.height() > 0)
        preview = picture.scaled_bilinear(size.width(), size.height());
}

void widget_ai_watermark::paintEvent(QPaintEvent* event)
{
    // The button paints first, since it would otherwise cover the preview.
    tl::button_dark_flat::paintEvent(event);
    if (preview.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(vireo::fit_centred(preview.size(), rect()), preview);
}
