#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vireo_test {

// Pictures a stand-in AI service answers with, so results can be told apart
// at a glance. Both give PNG file bytes; they need a QGuiApplication.

// The size of a generated picture: about `pixels` pixels (a model's nominal
// pixel count) at the ratio w:h (1:1 when either is not above 0).
QSize generated_picture_size(int w, int h, double pixels);

// The prompt's words over a colour gradient, of generated_picture_size.
QByteArray draw_generated_picture(QString const& prompt, int w, int h, double pixels = 1048576);

// The picture sent for an edit, tinted with a colour taken from the prompt;
// an empty result when the bytes are not a picture.
QByteArray tint_picture(QByteArray const& picture, QString const& prompt);

} // namespace vireo_test
