#pragma once

#include <QString>

namespace tl {

// " yyyy-MM-dd HH-mm-ss-zzz" of the current local time.
QString generatedImageTimestampSuffix();
// The name without every timestamp (and the variant marker after it).
QString stripGeneratedImageTimestampAndVariantSuffix(QString name);
QString sanitizeFilenameComponent(const QString& text, int maxLength, const QString& fallback);
QString buildGeneratedImageBasename(const QString& stemSource, const QString& timestampSuffix,
                                    const QString& variantLabel, int variantIndex, int variantCount);
// The longest start of text whose UTF-8 form has at most maxBytes bytes,
// cut only between whole characters (grapheme clusters).
QString leftWithinUtf8Bytes(const QString& text, int maxBytes);
// folder/fileName, or "base n.ext" with the first n from 2 that is free.
QString uniqueNumberedFilePath(const QString& folder, const QString& fileName);

} // namespace tl
