// The main window against the stand-in AI proxy for looking at a Create under
// Xvfb: a project folder with one photo, a prompt, the model and ratio chosen,
// then Create is clicked; the drawn result lands in the folder and appears in
// the thumbnail bar.
//   create_demo [seconds]   (quits after the given time, default: stays)
// The stand-in runs in the process unless VIREO_PROXY_ROOT names one.
#include "main_window.h"

#include "fake_ai_proxy.h"
#include "prompt_box.h"
#include "service_roots.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/look.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoCreateDemo");

    std::unique_ptr<vireo_test::fake_ai_proxy> stand_in;
    if (qEnvironmentVariableIsEmpty(vireo::proxy_root_variable)) {
        stand_in = std::make_unique<vireo_test::fake_ai_proxy>();
        stand_in->draw_pictures = true;
        stand_in->token_limit = 100000;
        stand_in->reply_token_limit = 100000;
        stand_in->subscription = QStringLiteral("Stand-in");
        stand_in->price_information = QJsonObject{{"672330f93bd5053f658f33478c74c27edf85f4f8",
                                                   QJsonObject{{"cost_unit", "tokens"},
                                                               {"per_reference_image_price", 2},
                                                               {"service_price", 10},
                                                               {"pricing_mode", "fixed"}}}};
        qputenv(vireo::proxy_root_variable, stand_in->root().toUtf8());
    }

    QTemporaryDir folder;
    QImage photo(1200, 800, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(40, 90, 150));
        sky.setColorAt(1, QColor(230, 170, 90));
        p.fillRect(photo.rect(), sky);
    }
    photo.save(QDir(folder.path()).filePath("harbour.png"));

    MainWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    char const* const model = "672330f93bd5053f658f33478c74c27edf85f4f8"; // GPT Image 1.5 Fast
    bool chosen = false;
    QObject::connect(&window.proxy, &tl::api_proxy::base_service::available_models_changed, &window,
                     [&window, &chosen, model] {
                         if (chosen || !window.ai_models.contains(model))
                             return;
                         chosen = true;
                         window.set_ai_model(model, "GPT Image 1.5 Fast");
                         window.set_gen_size({3, 2}, "3:2");
                     });
    window.proxy.set_auth(QStringLiteral("demo-token"), QStringLiteral("1001"));
    window.do_load_image(QDir(folder.path()).filePath("harbour.png"));
    tl::PromptVariant tab;
    tab.label = "A";
    tab.text = "a lighthouse at dusk";
    window.prompt_box->setVariants({tab});
    window.show();
    window.setGeometry(0, 0, 1600, 1000);
    QTimer::singleShot(1500, &window, [&window] { window.button_create->click(); });

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QCoreApplication::quit);
    return app.exec();
}
