#pragma once

#include "tl/files/file_name_rule.h"

#include <QString>

namespace tl {

// " yyyy-MM-dd HH-mm-ss-zzz" of the current local time.
QString generatedImageTimestampSuffix();
// The name without every timestamp (and the variant marker after it).
QString stripGeneratedImageTimestampAndVariantSuffix(QString name);
QString sanitizeFilenameComponent(const QString& text, int maxLength, const QString& fallback);
QString buildGeneratedImageBasename(const QString& stemSource, const QString& timestampSuffix,
                                    const QString& variantLabel, int variantIndex, int variantCount);
// folder/fileName, or "base n.ext" with the first n from 2 that is free, by
// choose_file_name (shortened to fit); empty when no name is free.
QString uniqueNumberedFilePath(const QString& folder, const QString& fileName);

} // namespace tl
