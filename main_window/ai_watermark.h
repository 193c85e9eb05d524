#pragma once

// The AI watermark's rules, free of widgets: which label pictures are
// offered, where a label goes on an image, and which corner a click on the
// corner chooser means.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace vireo {

// The resource folder of the label pictures.
extern QString const ai_watermark_folder;

// The ".png" files of folder (case-sensitive suffix) in the folder's name
// order (case-insensitive), as full paths.
QStringList ai_watermark_paths(QString const& folder = ai_watermark_folder);

// Corners: 0 top right, 1 bottom right, 2 bottom left, 3 top left.
// The label's rectangle on an image (scene) of the given size: 18 % of the
// mean side wide for the long "GENERATED" and "MODIFIED" labels (the test is
// case-sensitive), else 7 %; as high as the picture's aspect ratio gives;
// 2 % of the mean side from the two edges of its corner. A picture without
// size gives a label without height.
QRectF ai_watermark_rect(QSizeF scene, QSize picture, QString const& path, int corner);

// The corner a click at pos inside a chooser of the given size picks: right
// half (x / width > 0.5) top 0, else 1; left half bottom (y / height > 0.5)
// 2, else 3. The exact centre therefore picks 3.
int watermark_corner_at(QPointF pos, QSizeF size);

// The corner after keyboard activation: one further, 3 wrapping to 0.
int next_watermark_corner(int corner);

// The preview of a picture: at most 60 high and 320 wide, aspect kept,
// truncated to whole pixels.
QSize ai_watermark_preview_size(QSize picture);

// A picture of the given size fitted into box keeping its aspect ratio and
// centred in whole pixels: full width when it is relatively wider than box,
// else full height.
QRect fit_centred(QSize picture, QRect box);

} // namespace vireo
