// The main window with its "Visual Inspiration" window open over it, the
// panel filled from the fake visualizer service, for looking at both under
// Xvfb. Settings and caches go to a temporary folder.
//   visual_inspiration_window_demo [seconds]   (quits after the given time, default: stays)
#include "main_window.h"

#include "fake_ai_proxy.h"
#include "image_bytes.h"
#include "service_roots.h"
#include "settings_keys.h"

#include "tl/widgets/look.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A tile of two bands in colours taken from its number, labelled with text.
QByteArray tile(QString const& text, int index)
{
    QImage image(540, 360, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((index * 37) % 360, 110, 200));
    p.fillRect(0, 220, 540, 140, QColor::fromHsv((index * 37 + 150) % 360, 150, 90));
    QFont font("FreeSans");
    font.setPixelSize(36);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(16, 10, -16, -10), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    return vireo_test::image_bytes(image);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(home.path() + "/" + name));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoVisualInspirationDemo");
    tl::apply_dark_look(app);
    tl::api_proxy::base_service::register_metatypes();
    QSettings().setValue(vireo::settings::start_tour.name, false);

    vireo_test::fake_ai_proxy proxy;
    QJsonArray categories;
    int index = 0;
    for (QString const& name : {"Portraits", "Landscapes", "Architecture", "Animals", "Food", "Vintage Posters"}) {
        QString const id = "cat-" + QString(name).toLower().replace(' ', '-');
        categories.append(QJsonObject{{"name", name}, {"id", id}});
        proxy.vis_thumbnails.insert(id, tile(name, index++));
    }
    proxy.vis_categories = QJsonArray{QJsonArray{"all", categories}};
    for (int i = 1; i <= 12; ++i) {
        QString const id = QString("ex-%1").arg(i);
        proxy.vis_ids << id;
        proxy.vis_thumbnails.insert(id, tile(id, index++));
    }

    // The window's services talk to the fake.
    qputenv(vireo::proxy_root_variable, proxy.root().toUtf8());
    MainWindow window;
    window.visualizer_service.set_auth("demo-token", "demo-account");
    window.show();
    window.setGeometry(0, 0, 1400, 900);
    QTimer::singleShot(400, &window, [&window] { window.open_visualizer(); });

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
