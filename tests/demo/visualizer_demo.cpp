// The "Visual Inspiration" panel filled from the fake visualizer service, for
// looking at it under Xvfb. Settings and the thumbnail cache go to a
// temporary folder.
//   visualizer_demo [seconds]   (quits after the given time, default: stays)
#include "fake_ai_proxy.h"
#include "image_bytes.h"
#include "prompt_visualizer_service.h"
#include "visualizer_widget.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A small scene per id: sky, sun and hills in colours taken from the id.
QByteArray scene(QString const& id, int index)
{
    QImage image(540, 360, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    int const hue = (index * 47) % 360;
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 120));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 250));
    p.drawEllipse(QPointF(120 + (index * 53) % 300, 110), 45, 45);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills(QPointF(0, 360));
        for (int x = 0; x <= 540; x += 60)
            hills.lineTo(x, 200 + layer * 50 + ((x * (index + 3) + layer * 97) % 70));
        hills.lineTo(540, 360);
        p.setBrush(QColor::fromHsv((hue + 200 + layer * 20) % 360, 140, 90 - layer * 25));
        p.drawPath(hills);
    }
    QFont font("FreeSans");
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(image.rect().adjusted(0, 0, -16, -10), Qt::AlignRight | Qt::AlignBottom, id);
    p.end();
    return vireo_test::image_bytes(image);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + "/" + name));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoVisualizerDemo");
    tl::apply_dark_look(app);
    tl::api_proxy::base_service::register_metatypes();

    vireo_test::fake_ai_proxy proxy;
    QJsonArray categories;
    QStringList const names{"Portraits", "Landscapes", "Architecture", "Animals", "Still Life",
                            "Fantasy", "Science Fiction", "Food", "Vintage Posters"};
    int index = 0;
    for (QString const& name : names) {
        QString const id = "cat-" + name.toLower().replace(' ', '-');
        categories.append(QJsonObject{{"name", name}, {"id", id}});
        proxy.vis_thumbnails.insert(id, scene(name, index++));
    }
    proxy.vis_categories = QJsonArray{QJsonArray{"all", categories}};
    for (int i = 1; i <= 14; ++i) {
        QString const id = QString("ex-%1").arg(i);
        proxy.vis_ids << id;
        proxy.vis_thumbnails.insert(id, scene(id, index++));
    }

    tl::api_proxy::prompt_visualizer_service service;
    service.init(proxy.root() + "/vis");
    service.set_auth("demo-token", "demo-account");

    VisualizerWidget panel(&service);
    panel.setWindowTitle("Visual Inspiration");
    panel.resize(1100, 860);
    panel.updateActionButtonPrices(3, 3);
    panel.show();

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
