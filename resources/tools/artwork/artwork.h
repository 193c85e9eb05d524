#pragma once

// The program's artwork is drawn at build time by the generator in this folder:
// every source file registers the pictures it draws under the resource path they
// are served at, and the build compiles them into the program.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace artwork {

struct item
{
    QString path; // served as ":/" + path, e.g. "gui/button/dark_normal.png"
    std::function<QImage()> draw;
};

std::vector<item>& registry();

// File-scope registration: `artwork::add a("gui/x.png", [] { ... });`
struct add
{
    add(QString path, std::function<QImage()> draw) { registry().push_back({std::move(path), std::move(draw)}); }
};

// Several pictures from one drawing pass (sprite sheets cut into frames, state sets).
struct add_many
{
    explicit add_many(std::function<void()> registrar) { registrar(); }
};

// Colours shared by the artwork.
inline const QColor background(47, 47, 47);
inline const QColor accent(86, 178, 160);
inline const QColor accent_dark(36, 104, 120);
inline const QColor text_colour(198, 213, 210);

// A transparent ARGB32 canvas of the given size.
QImage canvas(int width, int height);

// Draws a word in bold FreeSans (the program's own font) of the given pixel
// size, vertically centred and left-aligned in the box.
void draw_word(QPainter& p, QRectF const& box, int pixel_size, QString const& text);

} // namespace artwork
