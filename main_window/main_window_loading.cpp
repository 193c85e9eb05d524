// Loading images: files, folders, clipboard and drops.
#include "main_window.h"

#include "project_files.h"
#include "quick_start_grid_widget.h"
#include "settings_keys.h"
#include "widget_reference.h"

#include "generated_file_names.h"
#include "prompt_box.h"

#include "tl/app/message_box.h"
#include "tl/core/debug_output.h"
#include "tl/core/scope_exit_function.h"
#include "tl/core/timer.h"
#include "tl/files/checked_image_read.h"
#include "tl/files/exiftool.h"
#include "tl/files/image_header_check.h"
#include "tl/files/new_file.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/widget_image_area.h"

#include <FreeImage.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

#include <iostream>

namespace keys = vireo::settings;

void MainWindow::do_load_image(QString const& path)
{
    // A load runs to its end before the next starts: the metadata read lets
    // events through, and a watcher or a click may ask for another load then.
    if (loading_image) {
        loads_waiting.append(path);
        return;
    }
    loading_image = true;
    load_path(path);
    while (!loads_waiting.isEmpty())
        load_path(loads_waiting.takeFirst());
    loading_image = false;
}

void MainWindow::load_path(QString const& path)
{
    tl::timer t("do_load_image");
    QFileInfo const info(path);
    bool const is_folder = info.isDir();
    QString const folder = QDir(is_folder ? path : info.absolutePath()).absolutePath() + QDir::separator();
    if (folder.size() < 3)
        return;

    switch_project_folder(folder, path);
    if (button_folder) {
        button_folder->setToolTip(dir_save);
        button_folder->update();
    }
    load_image(path);
    if (view_stack)
        view_stack->setCurrentIndex(0);
    update_icc_lut();

    if (!is_folder) {
        update_image(QRect());
    } else if (display_ready) {
        // The folder switch above has just listed it.
        QString const first = vireo::neighbour_image_file(project_listing_paths(info.absoluteFilePath()), path, 1);
        if (!first.isEmpty() && QFileInfo(first).isFile()) {
            load_path(first);
            return;
        }
        // A folder without images: nothing on screen, the Quick Start page instead.
        image_current_path.clear();
        settings.setValue(keys::image_loaded.name, QString());
        settings.setValue(keys::settings_file_last_image.name, QString());
        clear_shown_image();
        if (image_area) {
            image_area->last_folder.clear();
            image_area->last_file_name.clear();
        }
        set_viewed_reference_image(-1);
        ensureQuickStartLoaded();
        if (quick_start_grid)
            quick_start_grid->setMode(QuickStartGridWidget::ViewingMode);
        if (view_stack)
            view_stack->setCurrentIndex(1);
        update_thumbnail_bar();
        update_gen_edit_warning_icon();
    }
    if (image_area)
        image_area->update();
    update_token_prices(false);
}

void MainWindow::clear_shown_image()
{
    file_prompt.clear();
    file_model.clear();
    image_current = tl::image_unified<tl::image_freeimage>();
    image_markings = tl::image_unified<tl::image_crossbreed>();
    shown_size = QSize();
    if (image_area) {
        image_area->image = tl::image_unified<tl::image_freeimage>();
        image_area->image_original = tl::image_unified<tl::image_crossbreed>();
        image_area->image_modified = tl::image_unified<tl::image_crossbreed>();
        image_area->image_spare = tl::image_unified<tl::image_crossbreed>();
    }
}

bool MainWindow::refuse_load_while_ai_busy()
{
    if (!ai_busy())
        return false;
    tl::message_box::warning(this, tr("AI processing in progress"),
                             tr("Please wait for the AI processing to finish before loading another image."));
    return true;
}

void MainWindow::reset_selection()
{
    selection_rect.rect_unclipped = QRectF(0, 0, 1, 1);
    selection_rect.rect = QRectF(0, 0, 1, 1);
    selection_rect.rect_extra = QRectF(0, 0, 1, 1);
}

void MainWindow::load_image(QString const& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile() || !image_area)
        return;
    // The image page first: the fit below needs the view's real size.
    if (view_stack)
        view_stack->setCurrentIndex(0);
    relative_zoom_push();
    // Taken now: the decode below lets events through, and a fit waiting
    // among them must not decide how this image opens.
    bool const was_fitted = view_fitted;
    tl::timer t(("load_image " + path).toStdString());
    image_current_path = path;
    reset_color_faders();
    // Each loaded image starts without a watermark.
    if (ai_watermark_none)
        ai_watermark_none->click();

    // The shown picture is let go before the next is decoded, so that a
    // switch between two large pictures holds one of them, not both; the
    // view keeps what it last drew meanwhile.
    display_suppressed = true;
    image_current = tl::image_unified<tl::image_freeimage>();
    image_markings = tl::image_unified<tl::image_crossbreed>();

    QElapsedTimer lookup;
    lookup.start();
    tl::file_state state;
    tl::image_unified<tl::image_freeimage> loaded = image_loader.load_buffered_image(path, state);
    if (loaded) {
        image_file_state = state;
        tl::debug_out() << "Loaded image \"" << path.toStdString() << "\" from buffer in " << lookup.nsecsElapsed() / 1e9
                  << "s." << std::endl;
        t.step("load_image loading from buffer");
    } else {
        t.step("load_image tried loading from buffer but isn't buffered or outdated");
        // Taken before the decode: a file changing meanwhile must look
        // changed to the next load, not match the pixels decoded now.
        image_file_state = tl::file_state::of(path);
        loaded.load(path, tl::image_load_options::upright());
    }
    bool const unreadable = !loaded;
    loaded.convert_to_32_bits();
    fixup_image(loaded);

    // The area shows it; adopting it resets the markings and the view. A
    // file that does not decode leaves nothing on screen, so no request
    // sends the previous picture under this file's name.
    display_suppressed = true;
    if (unreadable)
        clear_shown_image();
    else
        image_area->load_image(std::move(loaded));
    image_area->last_folder = QFileInfo(path).absolutePath();
    image_area->last_file_name = QFileInfo(path).fileName();
    display_transform.reset();
    if (FIICCPROFILE const* icc = image_current.get_icc_profile();
        display_profile && icc && icc->data && icc->size > 0) {
        if (tl::cms_profile const from{cmsOpenProfileFromMem(icc->data, icc->size)})
            display_transform.reset(cmsCreateTransform(from.get(), TYPE_RGB_8, display_profile.get(), TYPE_RGB_8,
                                                       INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
    }
    set_viewed_reference_image(-1);

    // Read before the zoom: the read lets events through, and a fit still
    // waiting among them must not undo a kept zoom.
    file_prompt.clear();
    file_model.clear();
    tl::exif_tag_map const tags = tl::exiftool::read_specific_tags(path, {QStringLiteral("XMP-dc:Description")});
    if (!tags.isEmpty()) {
        QJsonParseError error{};
        QJsonDocument const doc = QJsonDocument::fromJson(tags.first().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            file_prompt = doc.object().value(QStringLiteral("prompt")).toString();
            file_model = doc.object().value(QStringLiteral("model")).toString();
        }
    }
    t.step("read exif tags");
    if (prompt_box)
        prompt_box->setActionButtonState(tl::PromptBox::LoadFromPicture,
                                         file_prompt.isEmpty() ? tl::PromptBox::Dimmed : tl::PromptBox::Normal);

    zoom_to_fit();
    display_suppressed = false;
    if (!was_fitted) {
        relative_zoom_pop();
        view_fitted = false;
    }
    image_area->update();
    update_gen_edit_warning_icon();
    update_token_prices(false);

    // Decoded ahead for browsing; an end of the folder has no neighbour there,
    // and a picture larger than the cache would be decoded only to be dropped.
    // The size comes from the loader's own header read: one it cannot tell
    // might be of any size, and is left for when it is shown.
    std::vector<QString> neighbours;
    std::vector<int> steps{-1, 1};
    if (image_loader.buffer_count > 10)
        steps.insert(steps.end(), {2, -2});
    QStringList const listing = project_listing_paths(QFileInfo(path).absolutePath());
    for (int step : steps) {
        QString const neighbour = vireo::neighbour_image_file(listing, path, step);
        if (neighbour.isEmpty())
            continue;
        std::optional<tl::declared_picture> const declared = tl::image_declared_picture(neighbour);
        if (!declared || declared->decoded_bytes() > image_loader.buffer_bytes())
            continue;
        neighbours.push_back(neighbour);
    }
    image_loader.queue_images_load(neighbours, 0, 0);

    if (display_ready)
        update_thumbnail_bar_listed();
    if (button_folder) {
        button_folder->setToolTip(QFileInfo(path).path());
        button_folder->update();
    }
    if (unreadable) {
        QString const text = tl::widget_image_area::not_loaded_text(path);
        tell_when_shown([this, text] { tl::message_box::warning(this, tr("Image not loaded"), text); });
    }
}

void MainWindow::load_mime(QMimeData const* mime, Qt::KeyboardModifiers modifiers)
{
    if (!mime)
        return;
    if (ai_busy()) {
        warn_folder_change_during_ai_processing();
        return;
    }
    relative_zoom_push();
    bool const alt = (modifiers | QApplication::keyboardModifiers()) & Qt::AltModifier;

    QList<QUrl> const urls = mime->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        QString path = urls.first().toLocalFile();
        if (path.isEmpty())
            return;
        if (alt && !dir_save.isEmpty() && QFileInfo(path).isFile()) {
            // A copy under a free name of its own, checked on the disk.
            QFileInfo const source(path);
            QString const copy = tl::write_new_file_under_free_name(
                dir_save, source.baseName(), source.completeSuffix(), [&path](tl::new_file& file) {
                    QFile in(path);
                    return in.open(QIODevice::ReadOnly) && file.write(in.readAll());
                });
            if (!copy.isEmpty())
                path = copy;
            else
                tl::message_box::critical(
                    this, tr("Save Image Failed"),
                    tr("The image could not be saved to:\n\n%1")
                        .arg(QDir::toNativeSeparators(QDir(dir_save).filePath(source.fileName()))));
        }
        do_load_image(path);
        return;
    }

    // The picture goes through the same check as a file: the data's own
    // picture object is decoded by Qt without one.
    QImage const image = tl::read_mime_image_checked(*mime);
    if (!image.isNull()) {
        QString written;
        if (!project_folder_previous.isEmpty() && !dir_save.isEmpty()) {
            if (!QFileInfo(dir_save).isDir()) {
                tl::message_box::warning(this, tr("Project folder not found"),
                                         tr("The project folder \"%1\" no longer exists. Please choose a folder "
                                            "for the pasted image.")
                                             .arg(QDir::toNativeSeparators(dir_save)));
                QString const chosen = ask_for_project_folder();
                if (!chosen.isEmpty())
                    set_project_folder(QDir(chosen).absolutePath() + QDir::separator(), image_current_path);
            }
            // Without a folder to write to, the paste is shown without a file.
            if (QFileInfo(dir_save).isDir())
                written = write_screenshot(image, dir_save);
        }
        if (!written.isEmpty()) {
            // The detector finds the file and shows it.
            set_viewed_reference_image(-1);
            if (view_stack)
                view_stack->setCurrentIndex(0);
        } else if (image_area) {
            image_area->load_image(image.convertToFormat(QImage::Format_ARGB32));
            set_viewed_reference_image(-1);
            image_markings = tl::image_unified<tl::image_crossbreed>();
            update_prompt_references();
            image_current_path.clear();
            settings.setValue(keys::image_loaded.name, QString());
            if (view_stack)
                view_stack->setCurrentIndex(0);
            display_dirty = true;
            update_image(QRect());
            update_gen_edit_warning_icon();
            update_token_prices(false);
        }
        bool const was_fitted = view_fitted;
        zoom_to_fit();
        if (!was_fitted) {
            relative_zoom_pop();
            view_fitted = false;
        }
        return;
    }
    tl::message_box::critical(this, tr("Error"), tr("No image found in the clipboard or the drag and drop data."));
}

void MainWindow::setFileDragHovering(bool hovering)
{
    if (hovering == file_drag_hovering)
        return;
    file_drag_hovering = hovering;
    if (!hovering) {
        if (hover_timer)
            hover_timer->stop();
        clearFileDragCopyCursor();
        return;
    }
    if (!hover_timer) {
        hover_timer = new QTimer(this);
        hover_timer->setInterval(50);
        connect(hover_timer, &QTimer::timeout, this, [this] { updateFileDragCopyCursorFromModifiers(); });
    }
    hover_timer->start();
    updateFileDragCopyCursorFromModifiers();
}

void MainWindow::updateFileDragCopyCursorFromModifiers()
{
    if (!file_drag_hovering)
        return;
    if (QApplication::queryKeyboardModifiers() & Qt::AltModifier) {
        if (!copy_cursor_shown) {
            QApplication::setOverrideCursor(Qt::DragCopyCursor);
            copy_cursor_shown = true;
        }
    } else {
        clearFileDragCopyCursor();
    }
}

void MainWindow::applyIncomingFileDropAction(QDropEvent* event)
{
    bool const alt = (event->keyboardModifiers() | QApplication::keyboardModifiers()) & Qt::AltModifier;
    if (alt && (event->possibleActions() & Qt::CopyAction))
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::MoveAction)
        event->setDropAction(Qt::MoveAction);
    else
        event->setDropAction(event->proposedAction());
}

void MainWindow::clearFileDragCopyCursor()
{
    if (!copy_cursor_shown)
        return;
    QApplication::restoreOverrideCursor();
    copy_cursor_shown = false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    setFileDragHovering(true);
    applyIncomingFileDropAction(event);
    event->accept();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    setFileDragHovering(true);
    applyIncomingFileDropAction(event);
    event->accept();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    setFileDragHovering(false);
    QMainWindow::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    tl::scope_exit_function stop_hovering([this] { setFileDragHovering(false); });
    QPoint const global = mapToGlobal(event->pos());
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
        if (auto* slot = qobject_cast<widget_reference*>(w)) {
            QDropEvent forwarded(slot->mapFromGlobal(global), event->possibleActions(), event->mimeData(),
                                 event->mouseButtons(), event->keyboardModifiers());
            QApplication::sendEvent(slot, &forwarded);
            return;
        }
    }
    widget_reference* dragged = widget_reference::widget_being_dragged;
    if (dragged && thumbnail_bar && thumbnail_bar->geometry().contains(event->pos()) &&
        !QFileInfo::exists(dragged->filePath())) {
        dragged->save_to_project_folder();
        event->accept();
        return;
    }
    load_mime(event->mimeData(), event->keyboardModifiers() | QApplication::keyboardModifiers());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
