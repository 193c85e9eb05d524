#pragma once

#include "tl/colour/cms_handles.h"

#include <QObject>
#include <QString>

class QWidget;

// The text of one kind (description, copyright, ...) of a profile; empty for
// a null profile.
QString get_profile_info(void* profile, cmsInfoType info);

namespace tl {

// The colour profile of the display that shows the user's images. Every
// profile handed out belongs to the caller; null means the display has none
// and counts as sRGB.
class monitor_profile_helper : public QObject
{
    Q_OBJECT

public:
    explicit monitor_profile_helper(QObject* parent = nullptr);

    static QString get_profile_description(void* profile);
    static QString get_profile_copyright(void* profile);
    static QString get_profile_manufacturer(void* profile);
    static QString get_profile_model(void* profile);

    static cms_profile get_primary_display_profile();
    cms_profile get_display_profile(QWidget* widget, bool* found);
    cms_profile get_display_profile(QWidget* widget);

    // Call after the window moved: announces the new screen's profile.
    void window_moved(QWidget* widget);

signals:
    // The receiver owns new_profile (take it into a cms_profile).
    void profile_changed(cmsHPROFILE new_profile, QString profile_description);

private:
    int screen_ = -1;
};

} // namespace tl
