// The "Visual Inspiration" window: the visualizer panel in a window of its
// own, made on the first click and kept; the window answers the panel's
// requests (the main image as a starting point, saving a full-size picture,
// opening a prompt) and reports failed downloads.
#include "main_window.h"

#include "visualizer_widget.h"

#include "tl/app/message_box.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(log_visualizer_window, "vireo.main_window.visualizer")

void warn_download_failed(QWidget* parent, QString const& title, QString const& reason, QString const& fallback)
{
    // A reason made only of spaces counts as none, and the fallback text is shown.
    QString const text = reason.trimmed();
    tl::message_box::warning(parent, title, text.isEmpty() ? fallback : text, QMessageBox::Ok);
}

} // namespace

void MainWindow::open_visualizer()
{
    // Everything in this block happens once, the connections too. Made again on each click, they
    // would pile up and one downloaded picture would be saved several times.
    if (!visualizer_dialog) {
        // Without a parent the dialog is a window of its own and does not have to stay above the
        // main window.
        auto* dialog = new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                                                Qt::WindowCloseButtonHint);
        dialog->setObjectName(QStringLiteral("dialog_visualizer"));
        dialog->setWindowTitle(tr("Visual Inspiration"));
        dialog->setModal(false);
        // Closing only hides the dialog, so visualizer_dialog and visualizer stay valid and the
        // panel keeps its state.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Leaves this window out of Qt's last-window test, so the application can quit while it is
        // still open.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        dialog->setStyleSheet(QStringLiteral("#dialog_visualizer{background-color:rgb(47,47,47);}"));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        visualizer = new VisualizerWidget(&visualizer_service, dialog);
        layout->addWidget(visualizer);
        // At least 840 x 820, wider when the panel's row of buttons needs it.
        QSize const size = QSize(840, 820).expandedTo(visualizer->minimumSize());
        dialog->setMinimumSize(size);
        dialog->resize(size);
        visualizer_dialog = dialog;

        connect(visualizer, &VisualizerWidget::takeMainImageClicked, this, &MainWindow::visualizer_take_main_image);
        connect(visualizer, &VisualizerWidget::fullImageReady, this, &MainWindow::visualizer_save_full_image);
        connect(visualizer, &VisualizerWidget::fullImageFetchFailed, this,
                [this](QString const&, QString const& reason) {
                    warn_download_failed(this, tr("Get Image Failed"), reason, tr("The image could not be loaded."));
                });
        connect(visualizer, &VisualizerWidget::promptReady, this, &MainWindow::visualizer_open_prompt);
        connect(visualizer, &VisualizerWidget::promptFetchFailed, this, [this](QString const&, QString const& reason) {
            warn_download_failed(this, tr("Get Prompt Failed"), reason, tr("The prompt could not be loaded."));
        });
    }
    // Centred over the main window at each opening, wherever it was left: a frame at x = 100, 1600
    // wide, puts a dialog of 840 at 480.
    QRect const frame = frameGeometry();
    QRect const own = visualizer_dialog->geometry();
    int const x = frame.x() + (frame.width() - own.width()) / 2;
    int const y = frame.y() + (frame.height() - own.height()) / 2;
    // The dialog is kept between openings, so its prices are brought up to date before it shows.
    update_visualizer_action_button_prices();
    visualizer_dialog->move(x, y);
    visualizer_dialog->show();
    // An open dialog may lie behind other windows, and show() alone would not bring it forward.
    visualizer_dialog->raise();
    visualizer_dialog->activateWindow();
}

void MainWindow::visualizer_take_main_image()
{
    if (!visualizer || !image_current || image_current.width() <= 0 || image_current.height() <= 0)
        return;
    tl::image_unified<tl::image_crossbreed> const rendered = generate_full_image(false, QRect(), false);
    // A deep copy, so the panel's picture does not depend on rendered, which ends with this
    // function.
    QImage const full = static_cast<QImage const&>(rendered).copy();
    if (!full.isNull())
        visualizer->loadCustomerImage(full);
}

void MainWindow::visualizer_save_full_image(QByteArray const& bytes, QString const& source_id)
{
    // The emptiness test comes first, so the save directory is not checked when there is nothing
    // to save.
    if (bytes.isEmpty() || !validate_dir_save())
        return;
    QString path;
    QString error;
    if (save_raw_image_bytes_to_workspace(bytes, source_id, &path, &error)) {
        // Success goes to the log only; the user sees a message just on failure.
        qCDebug(log_visualizer_window, "Visualizer full-size image saved to %s", qUtf8Printable(path));
        return;
    }
    tl::message_box::warning(this, tr("Save Image from Visual Inspiration Tool Failed"), error.trimmed(),
                             QMessageBox::Ok);
}

void MainWindow::visualizer_open_prompt(QString const& prompt, QString const& source_id)
{
    // Filled in by the call and read only when it returns false.
    QString error;
    if (!openVisualizerPromptInMainUi(prompt, source_id, &error))
        tl::message_box::warning(this, tr("Get Prompt Failed"), error.trimmed(), QMessageBox::Ok);
}
