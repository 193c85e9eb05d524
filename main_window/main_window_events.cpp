// Window events and closing.
#include "main_window.h"
#include "first_paint.h"

#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_combobox.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(log_events, "vireo.main_window")

// The focused widget edits text and needs Return itself.
bool edits_text(QWidget* w)
{
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    return false;
}

bool is_return(QKeyEvent const* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::HoverMove) {
        // Views below track the cursor through mouse moves, also while no button is down.
        QPoint const global = QCursor::pos();
        QMouseEvent move(QEvent::HoverMove, mapFromGlobal(global), global, Qt::NoButton, QApplication::mouseButtons(),
                         QApplication::keyboardModifiers());
        mouseMoveEvent(&move);
    } else if (e->type() == QEvent::FileOpen) {
        QString const file = static_cast<QFileOpenEvent*>(e)->file();
        if (QFileInfo(file).isFile() && image_area) {
            qCInfo(log_events, "Open file requested: %s", qUtf8Printable(file));
            // The normal load, so that Edit and Save name the file shown;
            // refused while requests run, as drops are.
            if (ai_busy())
                warn_folder_change_during_ai_processing();
            else
                do_load_image(file);
        }
        return true;
    }
    return QMainWindow::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    QEvent::Type const type = e->type();
    if (image_area && watched == image_area->viewer) {
        if (type == QEvent::DragLeave || type == QEvent::Drop) {
            setFileDragHovering(false);
        } else if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            setFileDragHovering(true);
            auto* drag = static_cast<QDragMoveEvent*>(e);
            applyIncomingFileDropAction(drag);
            drag->accept();
            return true;
        }
    }

    QWidget* const focus = QApplication::focusWidget();
    // Return and Enter rename the shown image's file only when there is one
    // and no text field of the window takes the key (its line break or its
    // input confirmed). Dialogs are windows of their own, where the window's
    // shortcuts do not apply and their default buttons keep Return.
    if (type == QEvent::ShortcutOverride && is_return(static_cast<QKeyEvent*>(e)) && focus &&
        focus->window() == this && (!widget_thumbnail::widget_thumbnail_selected || edits_text(focus))) {
        e->accept();
        return true;
    }
    bool const result = QMainWindow::eventFilter(watched, e);

    if (type == QEvent::MouseButtonPress || type == QEvent::Move || type == QEvent::FocusAboutToChange) {
        auto* combo = qobject_cast<tl::button_combobox*>(focus);
        if (combo && combo->popup && combo->popup->isVisible() &&
            !combo->rect().contains(combo->mapFromGlobal(QCursor::pos()))) {
            QTimer::singleShot(1, this, [combo = QPointer<tl::button_combobox>(combo)] {
                if (!combo)
                    return;
                combo->close_panel();
                combo->update();
            });
        }
    } else if (type == QEvent::MouseButtonRelease) {
        end_text_drag();
    } else if (type == QEvent::MouseMove) {
        // Children take the moves without passing them up: every move over
        // the window counts for the position under the mouse.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            last_mouse_position = mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPos());
        follow_text_drag();
    }
    return result;
}

void MainWindow::mousePressEvent(QMouseEvent* event) { QMainWindow::mousePressEvent(event); }

void MainWindow::mouseReleaseEvent(QMouseEvent* event) { QMainWindow::mouseReleaseEvent(event); }

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    last_mouse_position = event->localPos().toPoint();
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr)
        updateFileDragCopyCursorFromModifiers();
    QMainWindow::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr)
        updateFileDragCopyCursorFromModifiers();
    QMainWindow::keyReleaseEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) { QMainWindow::moveEvent(event); }

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    tour.update_widgets();
    update_image(QRect());
    update();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (ai_processing &&
        tl::message_box::question(this, tr("AI processing is running"),
                                  tr("AI processing is running. If you close the application, newest results may be "
                                     "lost."),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::No) {
        event->ignore();
        return;
    }
    save_settings_at_quit();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (first_show_done)
        return;
    first_show_done = true;
    QTimer::singleShot(0, this, [this] {
        load_prompt_library();
        populatePromptHistory();
        // Extracts the shipped prompts, then loads them while their page shows.
        quick_start_first_show();
        for (auto const& tell : std::exchange(told_after_first_show, {}))
            tell();
    });
}

void MainWindow::run_after_first_frame(std::function<void()> run)
{
    // Whichever comes first runs it: the first frame, or one of the timers.
    auto pending = std::make_shared<std::function<void()>>(std::move(run));
    auto once = [pending] {
        if (*pending)
            std::exchange(*pending, nullptr)();
    };
    // Installed before any event is handled: the first frame cannot slip by.
    installEventFilter(new run_at_first_paint(this, once));
    QTimer::singleShot(0, this, [this, once] {
        if (!isVisible())
            once();
        else
            QTimer::singleShot(2000, this, once);
    });
}

void MainWindow::tell_when_shown(std::function<void()> tell)
{
    if (constructing && !first_show_done)
        told_after_first_show.push_back(std::move(tell));
    else
        tell();
}
