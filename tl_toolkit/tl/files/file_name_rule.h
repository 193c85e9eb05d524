#pragma once

#include <QString>

namespace tl {

// Room left in a 255-byte name for "_999999", an extension and a temporary suffix.
constexpr int kMaxFileNameStemBytes = 200;

// The one rule for turning a name into a file or folder name: NUL and every
// other control character, the nine characters file systems refuse
// (/ \ : * ? " < > |) and a lone surrogate (which has no UTF-8 form) become
// "_"; so does a leading dot, which would hide the file from the next listing.
// The result is cut to maxUtf8Bytes of UTF-8 between whole characters. No
// trimming; an empty name gives an empty text.
QString fileNameForName(const QString& name, int maxUtf8Bytes = kMaxFileNameStemBytes);

// The longest start of text whose UTF-8 form has at most maxBytes bytes,
// cut only between whole characters (grapheme clusters).
QString leftWithinUtf8Bytes(const QString& text, int maxBytes);

} // namespace tl
