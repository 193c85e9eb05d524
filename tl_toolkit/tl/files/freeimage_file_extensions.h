#pragma once

#include <QStringList>

namespace tl {

// File-name patterns of the image files the program opens, each list built
// once and kept for the life of the process.
struct freeimage_file_extensions
{
    // The formats FreeImage opens (48 patterns).
    static const QStringList& filter_normal();
    // Camera RAW files (42 patterns); they also decide an image's is_raw flag.
    static const QStringList& filter_raw();
    // Both lists, normal first.
    static const QStringList& filter_all();
};

} // namespace tl
