// The main window with text labels and an AI watermark on a picture, for
// looking at them under Xvfb: one label burnt into the markings, a second one
// still being typed in its text bar, and the "AI GENERATED" label in the
// bottom-right corner.
//   text_label_demo [seconds]   (quits after the given time, default: stays)
#include "main_window.h"

#include "ai_watermark.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/look.h"
#include "tl/widgets/text_fields.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoTextLabelDemo");
    QSettings().setValue("start_tour", false);

    QTemporaryDir folder;
    QImage photo(1200, 800, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(40, 90, 150));
        sky.setColorAt(1, QColor(230, 170, 90));
        p.fillRect(photo.rect(), sky);
        p.fillRect(QRect(0, 620, 1200, 180), QColor(30, 60, 90));
    }
    QString const path = QDir(folder.path()).filePath("harbour.png");
    photo.save(path);

    MainWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.do_load_image(path);
    window.show();
    window.setGeometry(0, 0, 1600, 1000);

    QTimer::singleShot(1200, &window, [&window] {
        window.button_text_tool->setChecked(true);
        window.start_text_label(QPointF(60, 60));
        window.text_edit->setPlainText(QStringLiteral("Harbour at dusk"));
        window.button_text_confirm->click();

        window.choose_ai_watermark(vireo::ai_watermark_folder + QStringLiteral("LABEL_AI GENERATED_white.png"));

        window.button_text_tool->setChecked(true);
        window.start_text_label(QPointF(420, 420));
        window.text_edit->setPlainText(QStringLiteral("Keep the boats"));
    });

    if (argc > 1)
        QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &app, &QCoreApplication::quit);
    return app.exec();
}
