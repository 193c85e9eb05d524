// Exchanging the picture with the external editor (Photoshop): "Send to" and
// "Add from" on the right side bar, the waiting overlay and the bridge.

#include "main_window.h"

#include "tl/widgets/button_round_vireo.h"
#include "photoshop_api.h"
#include "photoshop_waiting_overlay.h"
#include "settings_keys.h"

#include "tl/app/message_box.h"
#include "tl/core/misc.h"
#include "tl/files/free_file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

namespace {
// Sends the shown picture to an external editor as a temporary PNG and fetches a layer back as a
// numbered file in the project folder. Both directions work alike: the click shows the waiting
// overlay, the slow part runs from a zero timer, and a key picks the bridge that talks to the
// editor. The Photoshop bridge is kept in the window and shared by both, while those for GIMP and
// Affinity are created for a single call. setup_photoshop_exchange must run before either
// direction, since it creates the overlay and connects the buttons.
Q_LOGGING_CATEGORY(log_exchange, "vireo.exchange")

QString const key_photoshop = QStringLiteral("photoshop");
// The keys decide which bridge and which file name pattern are used; the display name goes into
// the messages and has no say in that.
QString const key_gimp = QStringLiteral("gimp");
QString const key_affinity = QStringLiteral("affinity");

// Keeps the overlay as large as the window it covers.
class overlay_sizer : public QObject
{
public:
    // The overlay is the parent, so this object is deleted with it and needs no owner of its own;
    // Qt then drops the event filter from the window.
    overlay_sizer(QWidget* window, QWidget* overlay) : QObject(overlay), overlay(overlay)
    {
        window->installEventFilter(this);
        overlay->setGeometry(window->rect());
    }

protected:
    // The window already has its new size when the resize event arrives, so rect() can be used at
    // once. Returning false lets the window handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            overlay->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* overlay;
};

} // namespace

QString MainWindow::send_to_app_short_name()
{
    return QStringLiteral("Ps");
}

QString MainWindow::send_to_app_display_name()
{
    return QStringLiteral("Adobe Photoshop");
}

// Meant for a single call: a second one would create another overlay and connect the buttons
// again, so that each click would send or fetch twice.
void MainWindow::setup_photoshop_exchange()
{
    photoshop_waiting = new tl::photoshop_waiting_overlay(true, this);
    photoshop_waiting->set_text_top(tr("Waiting for Photoshop"));
    photoshop_waiting->hide();
    new overlay_sizer(this, photoshop_waiting);

    QString const display = send_to_app_display_name();
    if (button_send_to_editor)
        connect(button_send_to_editor, &QPushButton::clicked, this,
                [this, display] { send_to_editor(key_photoshop, display); });
    if (button_add_from_editor)
        connect(button_add_from_editor, &QPushButton::clicked, this,
                [this, display] { add_from_editor(key_photoshop, display); });
}

void MainWindow::updateSendToButtonLabels()
{
    if (button_send_to_editor)
        button_send_to_editor->setText(tr("Send to %1").arg(send_to_app_short_name()));
    if (button_add_from_editor)
        button_add_from_editor->setText(tr("Add from %1").arg(send_to_app_short_name()));
}

// Created at first use with the version from the settings. Later calls return the same bridge
// without reading the settings again, so a changed version takes effect through
// replace_photoshop_bridge.
tl::photoshop_api& MainWindow::photoshop_bridge()
{
    if (!photoshop) {
        auto const& entry = tl::photoshop_api::default_ps_version_key;
        photoshop = std::make_unique<tl::photoshop_api>(settings.value(entry.key, entry.default_value).toString(),
                                                        true);
    }
    return *photoshop;
}

// Destroys the previous bridge: a reference obtained earlier from photoshop_bridge() is no longer
// valid after this.
void MainWindow::replace_photoshop_bridge(QString const& version)
{
    photoshop = std::make_unique<tl::photoshop_api>(version, true);
}

// Splits the pattern around its "%1": "From-Photoshop-%1.png" gives "From-Photoshop-" and ".png",
// and the number goes between them. The result is empty when the pattern, which may come from a
// translation, has no "%1", or when no free name is found; callers must check for that.
QString MainWindow::next_editor_file_path(QString const& folder, QString const& pattern)
{
    // Every name carries its number: the pattern's text before "%1" and after it.
    int const at = pattern.indexOf(QLatin1String("%1"));
    if (at < 0)
        return {};
    QString error;
    QString const path =
        tl::free_file_path(folder, pattern.left(at), pattern.mid(at + 2), {QString(), 1, 999999, false}, &error);
    if (path.isEmpty())
        qCWarning(log_exchange, "No free name for the editor's image in '%s': %s", qUtf8Printable(folder),
                  qUtf8Printable(error));
    return path;
}

void MainWindow::send_to_editor(QString const& key, QString const& display)
{
    auto guard = tl::show_waiting_overlay(photoshop_waiting, tr("Sending image to %1").arg(display));
    // The zero timer returns to the event loop first, so the overlay can be painted before the
    // slow work blocks the window. The copy of guard in the lambda outlives this method and keeps
    // the overlay up until the work is done. With this as context, the call is dropped if the
    // window is destroyed before it runs.
    QTimer::singleShot(0, this, [this, key, display, guard] {
        QString const path = tl::get_temp_filename(
            QStringLiteral("png"), QCoreApplication::applicationName().replace(QLatin1Char(' '), QLatin1Char('-')));
        bool sent = false;
        tl::image_unified<tl::image_crossbreed> const full = generate_full_image(false, QRect(), false);
        QCoreApplication::processEvents();
        // Without a picture nothing is written, sent stays false and the failure message below is
        // shown.
        if (!full.isNull()) {
            tl::image_unified<tl::image_freeimage> out(full);
            // The generated picture is given the profile of the loaded one, so the editor reads
            // its colours in the same colour space.
            out.set_icc_profile(image_current.get_icc_profile());
            out.save(path, QString(), -1, tl::save_libraries::freeimage, tl::image_save_options::with_tags());
            if (key == key_photoshop)
                sent = photoshop_bridge().load_document(path);
            else if (key == key_gimp)
                sent = tl::gimp_api().load_document(path);
            else if (key == key_affinity)
                sent = tl::affinity_api().load_document(path);
        }
        if (sent)
            return; // the editor has taken the file and removes it
        // Nobody took the picture: leave nothing in the temporary folder.
        QFile::remove(path);
        QString const hint = key == key_photoshop ? tl::photoshop_api::get_platform_start_hint(true) : QString();
        // The two-argument arg() fills both "%1" and the "%2" in one pass; for editors other than
        // Photoshop the hint is empty and "%2" simply vanishes.
        tl::message_box::warning(this, tr("Sending image to %1 failed").arg(display),
                                 tr("Failed to send the image to %1.\nPlease make sure %1 is running.%2")
                                     .arg(display, hint));
    });
}

void MainWindow::add_from_editor(QString const& key, QString const& display)
{
    auto guard = tl::show_waiting_overlay(photoshop_waiting, tr("Loading reference image from %1").arg(display));
    // Deferred for the same reason as in send_to_editor; the guard also covers the early returns,
    // since it goes away with the lambda.
    QTimer::singleShot(0, this, [this, key, display, guard] {
        // Without a project folder the file would land in the working directory.
        if (dir_save.trimmed().isEmpty() || !QFileInfo(dir_save).isDir()) {
            tl::message_box::information(this, tr("Loading from %1 failed").arg(display),
                                         tr("Please choose a project folder first: the image from %1 is saved "
                                            "there.")
                                             .arg(display));
            return;
        }
        QString pattern;
        if (key == key_photoshop)
            pattern = tr("From-Photoshop-%1.png");
        else if (key == key_gimp)
            pattern = tr("From-GIMP-%1.png");
        else
            pattern = tr("From-Affinity-%1.png");
        // The name is settled before the editor is asked, because the bridge is told where to
        // write.
        QString const target = next_editor_file_path(dir_save, pattern);
        if (target.isEmpty()) {
            // No number was found, so the message names the first candidate, such as
            // "From-Photoshop-1.png" in the project folder.
            tl::message_box::critical(this, tr("Save Image Failed"),
                                      tr("The image could not be saved to:\n\n%1")
                                          .arg(QDir::toNativeSeparators(QDir(dir_save).filePath(pattern.arg(1)))));
            return;
        }
        bool const full_res =
            settings.value(vireo::settings::photoshop_transfer_full_res.name,
                           vireo::settings::photoshop_transfer_full_res_default)
                .toBool();
        // Stays empty when the key matches none of the branches, which then counts as a failed
        // transfer.
        QString saved;
        if (key == key_photoshop)
            saved = photoshop_bridge().save_active_layer(
                full_res ? tl::photoshop_api::full : tl::photoshop_api::reduced, target);
        else if (key == key_gimp)
            saved = tl::gimp_api().save_active_layer(full_res ? tl::gimp_api::reduced : tl::gimp_api::full, target);
        else if (key == key_affinity)
            saved = tl::affinity_api().save_active_layer(
                full_res ? tl::affinity_api::reduced : tl::affinity_api::full, target);
        if (!saved.isEmpty()) {
            // The folder's new-file detection shows it.
            qCDebug(log_exchange, "Saved image from external editor at: '%s'.", qUtf8Printable(saved));
            return;
        }
        QString const hint = key == key_photoshop ? tl::photoshop_api::get_platform_start_hint(true) : QString();
        tl::message_box::information(
            this, tr("Loading from %1 failed").arg(display),
            tr("Failed to load an image/layer from %1.\nPlease make sure %1 is running and a document is open.%2")
                .arg(display, hint));
    });
}
