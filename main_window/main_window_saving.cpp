// Saving images and raw results into the project folder.
#include "main_window.h"

#include "project_files.h"
#include "settings_keys.h"

#include "generated_file_names.h"

#include "tl/app/message_box.h"
#include "tl/core/timer.h"
#include "tl/files/new_file.h"
#include "tl/widgets/dialog_please_wait.h"
#include "tl/widgets/widget_image_area.h"

#include <FreeImage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace keys = vireo::settings;

void MainWindow::save_image()
{
    QFileInfo info(image_current_path);
    QString base = info.completeBaseName();
    // Without a file and without a usable project folder the user chooses
    // where it goes; never the working directory.
    QFileInfo const folder(dir_save);
    bool const no_place = image_current_path.isEmpty() && (dir_save.isEmpty() || !folder.isDir());
    bool const chosen = project_folder_previous.isEmpty() || no_place;
    if (chosen) {
        QString const title = tr("Save Image");
        QString const start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QString const filter = vireo::save_filter_string(true);
        QString const path = choose_save_file ? choose_save_file(this, title, start, filter)
                                              : QFileDialog::getSaveFileName(this, title, start, filter);
        if (path.isEmpty())
            return;
        base = path;
        info = QFileInfo(path);
    } else if (image_current_path.isEmpty()) {
        // A pasted image goes into the project folder.
        info = QFileInfo(QDir(dir_save).filePath(QStringLiteral("Image.png")));
        base = info.completeBaseName();
    }
    if (!image_current)
        return;

    tl::timer t("save_image");
    dir_save = info.absolutePath();
    QString target = info.absoluteFilePath();
    if (!chosen) {
        target = vireo::saved_image_path(dir_save, base, info.suffix(), tl::generatedImageTimestampSuffix());
        if (target.isEmpty()) {
            tl::message_box::critical(this, tr("Save Image Failed"),
                                      tr("The image could not be saved to:\n\n%1").arg(info.absoluteFilePath()));
            return;
        }
    }

    t.step("prepare save");
    auto* wait = new dialog_please_wait(this, tr("Saving..."), tr("Saving... please wait..."));
    // The dialog shows itself; modality takes effect on the next show.
    wait->hide();
    wait->setWindowModality(Qt::ApplicationModal);
    wait->show();
    QCoreApplication::processEvents();
    auto close_wait = [wait] {
        wait->close();
        wait->deleteLater();
    };

    QString const suffix = QFileInfo(target).suffix().toLower();
    bool const jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    tl::image_unified<tl::image_freeimage> out = generate_image_to_save(jpeg);
    if (!out) {
        close_wait();
        return;
    }
    t.step("calculation");
    QCoreApplication::processEvents();

    QJsonObject description;
    if (settings.value(keys::metadata_save_prompt.name, keys::metadata_save_prompt_default).toBool())
        description.insert(QStringLiteral("prompt"), file_prompt);
    // The model the picture came with is kept even while the model list is not loaded.
    if (settings.value(keys::metadata_save_ai_model.name, keys::metadata_save_ai_model_default).toBool() &&
        (!file_model.isEmpty() || ai_models.contains(current_ai_model_id)))
        description.insert(QStringLiteral("model"), file_model);
    out.tags.insert(QStringLiteral("XMP-dc:Description"),
                    QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact)));

    int const quality =
        jpeg ? settings.value(keys::settings_jpeg_quality.name, keys::settings_jpeg_quality_default).toInt() : -1;
    // Written under a new hidden name beside the target (the detector skips
    // it) and moved onto it when complete, tags included. Only a name the
    // user chose replaces what is there.
    bool metadata_failed = false;
    bool const saved = tl::write_through_temporary(target, chosen, [&](tl::new_file& temporary) {
        return out.save(temporary.path(), QString(), quality, tl::save_libraries::freeimage,
            tl::image_save_options::with_tags(),
                        &metadata_failed);
    });
    t.step("save image");
    if (!saved) {
        close_wait();
        tl::message_box::critical(this, tr("Save Image Failed"),
                                  tr("The image could not be saved to:\n\n%1").arg(target));
        return;
    }
    if (chosen)
        do_load_image(target);
    close_wait();
    if (metadata_failed)
        tl::message_box::warning(this, tr("Metadata Not Saved"),
                                 tr("The image was saved to:\n\n%1\n\nbut its prompt and model could not be "
                                    "written into it.")
                                     .arg(target));
}

bool MainWindow::save_raw_image_bytes_to_workspace(QByteArray const& bytes, QString const& stem, QString* saved_path,
                                                   QString* error_text)
{
    if (saved_path)
        saved_path->clear();
    if (error_text)
        error_text->clear();
    auto fail = [error_text](QString const& text) {
        if (error_text)
            *error_text = text;
        return false;
    };
    QString const folder_error = tr("The project folder does not exist and could not be created:\n\n%1").arg(dir_save);
    if (dir_save.trimmed().isEmpty())
        return fail(folder_error);
    QString format;
    if (!vireo::detect_image_bytes_format(bytes, &format))
        return fail(
            QCoreApplication::translate("VisualizerWidget", "The full-size image payload could not be decoded."));
    if (!QFileInfo(dir_save).isDir() && !QDir().mkpath(dir_save))
        return fail(folder_error);
    // The stem may be an id the service chose: without leading dots the name
    // is neither hidden nor a parent reference once separators are gone.
    QString base = stem.trimmed();
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    QString const name = tl::buildGeneratedImageBasename(base, tl::generatedImageTimestampSuffix(), QString(), 0, 1);
    QString const path = QDir(dir_save).filePath(name + QLatin1Char('.') + format);
    // Replaces a file of the same name in one rename, once on the disk.
    if (!tl::write_through_temporary(path, true, [&bytes](tl::new_file& temp) { return temp.write(bytes); }))
        return fail(tr("The image from the visual inspiration tool could not be saved to:\n\n%1").arg(path));
    if (saved_path)
        *saved_path = path;
    return true;
}
