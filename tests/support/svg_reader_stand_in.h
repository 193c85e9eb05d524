#pragma once

namespace vireo_test {

// Makes Qt's image readers take SVG as the SVG plug-in on a user's machine
// does (the test machine may have none): text with an <svg> element is the
// format "svg", whose size is its width and height attributes. A picture read
// from it is 1 x 1 pixels (the real plug-in draws it at its declared size);
// svg_pictures_read() counts them. Idempotent.
void install_svg_reader_stand_in();
int svg_pictures_read();

} // namespace vireo_test
