#pragma once

#include <QByteArray>
#include <QString>

namespace vireo_test {

// Pictures a stand-in AI service answers with, so results can be told apart
// at a glance. Both give PNG file bytes; they need a QGuiApplication.

// The prompt's words over a colour gradient, at the ratio w:h (1:1 when
// either is not above 0), 1024 pixels on the long edge.
QByteArray draw_generated_picture(QString const& prompt, int w, int h);

// The picture sent for an edit, tinted with a colour taken from the prompt;
// an empty result when the bytes are not a picture.
QByteArray tint_picture(QByteArray const& picture, QString const& prompt);

} // namespace vireo_test
