/*
 * Passes the reference bar's requests on to the main window, adding rules of its own only for the
 * load folder and the image format. The window is held by a plain pointer that is used unchecked,
 * so it must not be null and must outlive this object.
 */
#include "window_reference_host.h"

#include "main_window.h"

#include <QFileInfo>

void window_reference_host::update_prompt_references() { window_->update_prompt_references(); }

void window_reference_host::syncRefSlotUIToCurrentTab() { window_->syncRefSlotUIToCurrentTab(); }

void window_reference_host::update_token_prices(bool force) { window_->update_token_prices(force); }

void window_reference_host::update_image(QRect area) { window_->update_image(area); }

QMap<QString, tl::SnippetPictureVariant> window_reference_host::getCurrentTabPictureVariants() const
{
    return window_->getCurrentTabPictureVariants();
}

void window_reference_host::set_viewed_reference_image(int index) { window_->set_viewed_reference_image(index); }

void window_reference_host::zoom_to_fit() { window_->zoom_to_fit(); }

QString window_reference_host::reference_project_folder() const { return window_->dir_save; }

QString window_reference_host::reference_load_folder() const
{
    // Loading starts in the folder of the image on screen: /a/b.png gives /a. Without a current
    // image it is the save folder.
    if (!window_->image_current_path.isEmpty())
        return QFileInfo(window_->image_current_path).absolutePath();
    return window_->dir_save;
}

void window_reference_host::fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const
{
    if (!image.isNull() && image.format() != QImage::Format_ARGB32)
        static_cast<QImage&>(image) = image.convertToFormat(QImage::Format_ARGB32);
    window_->fixup_image(image);
}
