// Window events, closing and keyboard shortcuts.
#include "main_window.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(log_events, "vireo.main_window")
} // namespace

void MainWindow::setup_shortcuts() {}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        QString file = static_cast<QFileOpenEvent*>(e)->file();
        if (!QFileInfo(file).isDir())
            qCInfo(log_events, "Open file requested: %s", qUtf8Printable(file));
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

bool MainWindow::eventFilter(QObject* watched, QEvent* e) { return QMainWindow::eventFilter(watched, e); }

void MainWindow::mousePressEvent(QMouseEvent* event) { QMainWindow::mousePressEvent(event); }

void MainWindow::mouseReleaseEvent(QMouseEvent* event) { QMainWindow::mouseReleaseEvent(event); }

void MainWindow::mouseMoveEvent(QMouseEvent* event) { QMainWindow::mouseMoveEvent(event); }

void MainWindow::keyPressEvent(QKeyEvent* event) { QMainWindow::keyPressEvent(event); }

void MainWindow::keyReleaseEvent(QKeyEvent* event) { QMainWindow::keyReleaseEvent(event); }

void MainWindow::moveEvent(QMoveEvent* event) { QMainWindow::moveEvent(event); }

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    update_image(QRect());
}

void MainWindow::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!first_show_done)
        QTimer::singleShot(0, this, [this] { load_prompt_library(); });
    first_show_done = true;
}
