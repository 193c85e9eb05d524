#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QVariant>

// Drag and drop of local files between the system pasteboard and Qt's
// "text/uri-list". On macOS files arrive as "public.file-url" items that need
// converting; elsewhere Qt already delivers plain file URLs, so installing the
// converter does nothing there.
void installMacLocalFileDragMimeConverter();

namespace platform {

// One pasteboard file-URL item as a clean local-file URL: cut at the first NUL,
// no "localhost" host, path in composed Unicode form. Invalid when the item is
// empty or names no local file.
QUrl local_file_url_from_item(QByteArray const& item);

// Every item that gives a local-file URL, in order; items that don't are skipped.
QList<QUrl> local_file_urls_from_items(QList<QByteArray> const& items);

// The encoded file URLs of the local files among urls (a QUrl, a list of them
// or a QVariantList); other URLs give no item.
QList<QByteArray> file_url_items_from_urls(QVariant const& urls);

} // namespace platform
