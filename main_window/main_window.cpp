#include "main_window.h"

#include "service_roots.h"

#include "tl/app/application_log.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include <iostream>

namespace {
Q_LOGGING_CATEGORY(log_main_window, "vireo.main_window")
const QString toggle_expand_command = QStringLiteral("toggle_create_expand_aspect_ratio");
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : loomhub::main_window(parent)
{
    QString const proxy_root = vireo::ai_proxy_root();
    proxy.init(proxy_root);
    visualizer_service.init(proxy_root + QStringLiteral("/vis"));

    setWindowTitle(QStringLiteral("Vireo"));
    setObjectName("main_window");
    resize(1024, 680);

    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window, QColor(47, 47, 47));
    palette.setColor(QPalette::WindowText, QColor(198, 213, 210));
    central->setPalette(palette);

    auto* layout = new QVBoxLayout(central);
    auto* logo = new QLabel(central);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/Logo.png")));
    logo->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(tr("Open a project folder to start."), central);
    hint->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(logo);
    layout->addWidget(hint);
    layout->addStretch(1);
    setCentralWidget(central);

    if (auto* log = tl::application_log::instance()) {
        log->add_shortcuts_to(this);
        log->add_command(
            toggle_expand_command,
            [this](QString) {
                create_expand_aspect_ratio_ = !create_expand_aspect_ratio_;
                std::cout << "#### Set via command: " << "create_expand_aspect_ratio" << ": "
                          << (create_expand_aspect_ratio_ ? 1 : 0) << " " << std::endl;
            },
            false);
    }
    hand_sign_in_to_services();
}

void MainWindow::account_state_changed()
{
    loomhub::main_window::account_state_changed();
    hand_sign_in_to_services();
}

void MainWindow::hand_sign_in_to_services()
{
    std::optional<QString> const token = get_loomhub_token();
    std::optional<QString> const account = get_account_id();
    if (!token || !account)
        return;
    proxy.set_auth(*token, *account);
    visualizer_service.set_auth(*token, *account);
}

MainWindow::~MainWindow()
{
    if (auto* log = tl::application_log::instance())
        log->remove_command(toggle_expand_command);
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        QString file = static_cast<QFileOpenEvent*>(e)->file();
        if (!QFileInfo(file).isDir())
            qCInfo(log_main_window, "Open file requested: %s", qUtf8Printable(file));
        return true;
    }
    if (e->type() == QEvent::HoverMove) {
        // Views below track the cursor through mouse moves, also while no button is down.
        QPoint const global = QCursor::pos();
        QMouseEvent move(QEvent::MouseMove, mapFromGlobal(global), global, Qt::NoButton,
                         QApplication::mouseButtons(), QApplication::keyboardModifiers());
        QMainWindow::event(&move);
    }
    return QMainWindow::event(e);
}
