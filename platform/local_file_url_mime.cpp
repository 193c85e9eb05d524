/*
 * Converts between raw file-URL bytes, as pasteboard items hold them, and QUrl. Incoming items
 * pass one by one through local_file_url_from_item, which returns an invalid QUrl for what it
 * rejects, and the list function drops those. Outgoing values are first gathered by collect_urls,
 * then rebuilt from their local paths and encoded.
 */
#include "local_file_url_mime.h"

namespace platform {

namespace {

QList<QUrl> collect_urls(QVariant const& value)
{
    QList<QUrl> urls;
    if (value.userType() == QMetaType::QUrl) {
        urls << value.toUrl();
        return urls;
    }
    // List elements count only when they are QUrl themselves; a string that looks like a URL is
    // skipped.
    if (value.canConvert<QVariantList>()) {
        for (QVariant const& element : value.toList())
            if (element.userType() == QMetaType::QUrl)
                urls << element.toUrl();
    }
    if (urls.isEmpty() && value.canConvert<QList<QUrl>>())
        urls = value.value<QList<QUrl>>();
    return urls;
}

} // namespace

QUrl local_file_url_from_item(QByteArray const& item)
{
    int nul = item.indexOf('\0');
    QByteArray bytes = nul < 0 ? item : item.left(nul);
    if (bytes.isEmpty())
        return QUrl();

    QUrl parsed = QUrl::fromEncoded(bytes);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return QUrl();
    if (parsed.host(QUrl::FullyDecoded).toLower() == QLatin1String("localhost"))
        parsed.setHost(QString());
    if (!parsed.host().isEmpty())
        return QUrl(); // a file on another machine
    QString path = parsed.toLocalFile();
    if (path.isEmpty())
        return QUrl();

    QUrl url = QUrl::fromLocalFile(path);
    if (url.host(QUrl::FullyDecoded).toLower() == QLatin1String("localhost"))
        url.setHost(QString());
    // An "e" followed by a combining accent becomes one character. Reading and setting the path
    // decoded keeps a literal "%" in a name from being taken for an escape.
    url.setPath(url.path(QUrl::FullyDecoded).normalized(QString::NormalizationForm_C), QUrl::DecodedMode);
    return url.isValid() ? url : QUrl();
}

QList<QUrl> local_file_urls_from_items(QList<QByteArray> const& items)
{
    QList<QUrl> urls;
    for (QByteArray const& item : items) {
        QUrl url = local_file_url_from_item(item);
        if (url.isValid())
            urls << url;
    }
    return urls;
}

QList<QByteArray> file_url_items_from_urls(QVariant const& value)
{
    QList<QByteArray> items;
    for (QUrl const& url : collect_urls(value)) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        // Going through the local path leaves out a query or fragment the URL may carry.
        QByteArray encoded = QUrl::fromLocalFile(url.toLocalFile()).toEncoded();
        if (!encoded.isEmpty())
            items << encoded;
    }
    return items;
}

} // namespace platform

void installMacLocalFileDragMimeConverter()
{
    // Qt on Linux hands dropped files over as file URLs already.
}
