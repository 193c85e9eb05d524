#pragma once

// Thumbnails of the prompt visualizer service kept on disk for a day, one PNG
// per (id, size) in the application's cache folder. No state in memory; GUI
// thread only.

#include "prompt_visualizer_service.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPixmap>
#include <QString>

QLoggingCategory const& visualizer_thumb_cache_log(); // "vireo.visualizer.thumbnail_cache"

namespace visualizer_thumbnail_cache {

// The cache folder, empty when Qt knows no writable cache location.
QString folder();
// The entry's file: folder + "/" + SHA-1 hex of the id + "_" + size letter + ".png";
// empty for an empty id or without a cache folder.
QString filePath(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size);
// Whether a cache file of that last-modified time counts as expired at now.
bool isExpired(QDateTime const& lastModified, QDateTime const& now);

// The cached picture, or a null pixmap when there is none or it is unusable.
QPixmap load(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size);
void store(QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size, QPixmap const& pixmap);
// Deletes the expired "*.png" files of the cache folder.
void cleanupExpired();

} // namespace visualizer_thumbnail_cache
