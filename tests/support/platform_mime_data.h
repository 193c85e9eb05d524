#pragma once

#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

namespace vireo_test {

// Pasted or dropped data as the platform's clipboard and drag data hand it to
// Qt: a picture's encoded bytes under their image type, and a picture object
// that Qt decodes from those bytes when it is asked for (QImage::fromData,
// without any check). pictures_decoded counts those decodes.
class platform_mime_data : public QMimeData
{
public:
    platform_mime_data() = default;
    platform_mime_data(QString const& type, QByteArray const& bytes) { setData(type, bytes); }

    bool hasFormat(QString const& type) const override
    {
        return QMimeData::hasFormat(type) || (type == image_object && !image_types().isEmpty());
    }
    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        if (!image_types().isEmpty())
            all << image_object;
        return all;
    }

    mutable int pictures_decoded = 0;

protected:
    QVariant retrieveData(QString const& type, QVariant::Type preferred) const override
    {
        if (type != image_object || image_types().isEmpty())
            return QMimeData::retrieveData(type, preferred);
        ++pictures_decoded;
        return QImage::fromData(QMimeData::data(image_types().first()));
    }

private:
    QStringList image_types() const { return QMimeData::formats().filter(QStringLiteral("image/")); }
    QString const image_object = QStringLiteral("application/x-qt-image");
};

} // namespace vireo_test
