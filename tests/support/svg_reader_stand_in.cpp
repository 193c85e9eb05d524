/*
 * Gives Qt's image readers an SVG format that recognises files and reports their size but draws no
 * SVG: each read yields one red pixel and raises a counter. The plugin creates an svg_handler for
 * a device, and QImageReader then works through that handler. install_svg_reader_stand_in must run
 * before an image is to be read this way.
 */
#include "svg_reader_stand_in.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QIODevice>
#include <QRegularExpression>
#include <QVariant>
#include <QtPlugin>

#include <atomic>

namespace vireo_test {

namespace {

// Atomic because images may be decoded on several threads.
std::atomic<int> pictures_read{0};

class svg_handler : public QImageIOHandler
{
public:
    // Peeking leaves the bytes in the device for the read that follows.
    static bool is_svg(QIODevice* device) { return device && device->peek(4096).contains("<svg"); }

    bool canRead() const override
    {
        if (!is_svg(device()))
            return false;
        setFormat("svg");
        return true;
    }

    bool read(QImage* image) override
    {
        ++pictures_read;
        // Uses up the input, so canRead finds no further picture in it.
        device()->readAll();
        *image = QImage(1, 1, QImage::Format_ARGB32);
        image->fill(Qt::red);
        return true;
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override
    {
        if (option != Size)
            return QVariant();
        const QString text = QString::fromUtf8(device()->peek(4096));
        auto side = [&text](const char* name) {
            // The whitespace before the name keeps stroke-width from passing for width. Only plain
            // digits match: width="120" gives 120, while "12px" or a missing attribute gives 0.
            const QRegularExpression attribute(QString::fromLatin1("<svg[^>]*\\s%1=\"(\\d+)\"").arg(QLatin1String(name)));
            return attribute.match(text).captured(1).toInt();
        };
        return QSize(side("width"), side("height"));
    }
};

} // namespace

} // namespace vireo_test

class SvgReaderStandIn : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "svg_reader_stand_in.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "svg")
            return CanRead;
        // Without a format name the content decides; a null device counts as no SVG.
        if (!format.isEmpty() || !vireo_test::svg_handler::is_svg(device))
            return {};
        return CanRead;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        // The caller owns the handler.
        auto* handler = new vireo_test::svg_handler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("svg") : format);
        return handler;
    }
};

// Registered as Q_IMPORT_PLUGIN does, when first asked.
extern const QStaticPlugin qt_static_plugin_SvgReaderStandIn();

namespace vireo_test {

void install_svg_reader_stand_in()
{
    // A static's initialiser runs once, so repeated calls register the plugin a single time.
    static const bool installed = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_SvgReaderStandIn());
        return true;
    }();
    Q_UNUSED(installed);
}

// Never reset, so compare the values before and after a step.
int svg_pictures_read() { return pictures_read; }

} // namespace vireo_test

#include "svg_reader_stand_in.moc"
