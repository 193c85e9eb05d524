#pragma once

#include "snippet.h"
#include "tl/image/image_unified.h"

#include <QMap>
#include <QRect>
#include <QString>

// What the reference bar and its slots need of the window that holds them.
// The main window implements it and hands itself to ref_image_bar::setHost;
// it must outlive the bar (it owns it). Without a host the bar and slots work
// on their own: nothing is refreshed, the picture-state map is empty and
// there is no project folder.
class ref_image_host
{
public:
    virtual ~ref_image_host() = default;

    // The bar's merged refresh calls these four, in this order, once per
    // pass of the event loop after any number of slot changes.
    virtual void update_prompt_references() = 0;
    virtual void syncRefSlotUIToCurrentTab() = 0;
    virtual void update_token_prices(bool force) = 0;
    virtual void update_image(QRect area) = 0;

    // The active prompt variant's picture states by slot name; empty when
    // there is no active variant.
    virtual QMap<QString, tl::SnippetPictureVariant> getCurrentTabPictureVariants() const = 0;

    // "Show in View": shows the slot with the 0-based index in the image view
    // and fits it.
    virtual void set_viewed_reference_image(int index) = 0;
    virtual void zoom_to_fit() = 0;

    // The current project folder, empty when there is none; never asks the user.
    virtual QString reference_project_folder() const = 0;
    // The folder the load dialog opens in (the folder of the image loaded last).
    virtual QString reference_load_folder() const = 0;

    // Prepares a picture in place before a slot takes it. The default turns
    // every fully transparent pixel white (alpha stays 0), so that it is
    // idempotent and safe on another slot's picture.
    virtual void fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const;

    // That default, also used by slots without a host.
    static void fixup_transparent_white(tl::image_unified<tl::image_crossbreed>& image);
};
