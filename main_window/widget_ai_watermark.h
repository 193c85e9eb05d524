#pragma once

#include "tl/image/image_unified.h"
#include "tl/widgets/button_dark.h"

#include <QString>

// One entry of the AI watermark drop-down: a flat button showing a preview of
// its label picture, centred and fitted.
class widget_ai_watermark : public tl::button_dark_flat
{
    Q_OBJECT

public:
    widget_ai_watermark(QString const& path, QWidget* parent = nullptr);

    QString path;
    // At most 60 high and 320 wide; null when the picture did not load.
    tl::image_unified<tl::image_crossbreed> preview;

protected:
    void paintEvent(QPaintEvent* event) override;
};
