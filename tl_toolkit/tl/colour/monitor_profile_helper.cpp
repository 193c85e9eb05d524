/*
 * Finds the ICC profile of the display a widget is on and reads descriptive texts from profiles.
 * Raw profile bytes come from the platform layer, are opened through Little CMS and leave as
 * owning handles. A widget's position is matched against the screen list to choose the display.
 * The object's one piece of state is the index of the last screen seen, which window_moved
 * compares to decide whether to look up and announce another profile.
 */
#include "tl/colour/monitor_profile_helper.h"

#include "display_icc.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>

#include <vector>

QString get_profile_info(void* profile, cmsInfoType info)
{
    if (!profile)
        return {};
    // Without a buffer the call just returns the size needed; 0 means there is no such text.
    const cmsUInt32Number n = cmsGetProfileInfo(profile, info, "en", "US", nullptr, 0);
    if (n == 0)
        return {};
    // Holds n whole characters although n counts bytes, so it is larger than the text needs. The
    // zero fill ensures that a terminator follows the text.
    std::vector<wchar_t> buffer(n, 0);
    if (cmsGetProfileInfo(profile, info, "en", "US", buffer.data(), n) == 0)
        return {};
    // n counts bytes; the text is read as UCS-4 and cut at its first zero.
    QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(buffer.data()), static_cast<int>(n));
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(qMax(zero, 1));
    return text;
}

namespace tl {

namespace {

// Little CMS copies the block when it opens a profile from memory for reading, so data need not
// outlive the returned handle.
cms_profile open_icc(const QByteArray& data)
{
    if (data.isEmpty())
    {
        qDebug() << "Requested screen has no ICC profile assocciated";
        return nullptr;
    }
    cms_profile profile(cmsOpenProfileFromMem(data.constData(), static_cast<cmsUInt32Number>(data.size())));
    if (!profile)
        qDebug() << "cmsOpenProfileFromMem failed";
    return profile;
}

} // namespace

monitor_profile_helper::monitor_profile_helper(QObject* parent) : QObject(parent) {}

QString monitor_profile_helper::get_profile_description(void* profile)
{
    return get_profile_info(profile, cmsInfoDescription);
}

QString monitor_profile_helper::get_profile_copyright(void* profile)
{
    return get_profile_info(profile, cmsInfoCopyright);
}

QString monitor_profile_helper::get_profile_manufacturer(void* profile)
{
    return get_profile_info(profile, cmsInfoManufacturer);
}

QString monitor_profile_helper::get_profile_model(void* profile)
{
    return get_profile_info(profile, cmsInfoModel);
}

cms_profile monitor_profile_helper::get_primary_display_profile()
{
    return open_icc(platform::primary_display_icc());
}

cms_profile monitor_profile_helper::get_display_profile(QWidget* widget, bool* found)
{
    const QRect rect = widget->geometry();
    qDebug() << "Rect is" << rect.left() << rect.top() << rect.right() << rect.bottom();
    // geometry() is relative to the parent for a child widget, so the origin is mapped to global
    // coordinates before it is compared with the screens.
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), rect.size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<int> touched;
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i]->geometry().intersects(global))
            touched.append(i);
    qDebug() << "The requested widget is displayed on" << touched.size() << "displays";
    if (touched.isEmpty())
    {
        qDebug() << "Window is not displayed on any displays...?";
        return nullptr;
    }
    const int primary = screens.indexOf(QGuiApplication::primaryScreen());
    // A window that spans several screens gets the primary one if it touches it, otherwise the
    // first touched in list order.
    const int screen = touched.contains(primary) ? primary : touched.first();
    // X11 numbers the profiles of its screens from the primary one.
    const QByteArray data = platform::display_icc_for_screen(screen == primary ? 0 : screen);
    if (data.isEmpty())
    {
        qDebug() << "Requested screen has no ICC profile assocciated";
        return nullptr;
    }
    // Set to true once profile data exists, before it is parsed, so the returned handle can still
    // be null. It is never set to false, so the caller must initialise it.
    if (found)
        *found = true;
    return open_icc(data);
}

cms_profile monitor_profile_helper::get_display_profile(QWidget* widget)
{
    return get_display_profile(widget, nullptr);
}

void monitor_profile_helper::window_moved(QWidget* widget)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int s = screens.indexOf(widget->screen());
    // The first call just records the screen, as -1 means none has been seen yet. Moves within one
    // screen end here as well.
    if (screen_ == -1 || screen_ == s)
    {
        screen_ = s;
        return;
    }
    screen_ = s;
    bool found = false;
    cms_profile profile = get_display_profile(widget, &found);
    const QMetaMethod signal = QMetaMethod::fromSignal(&monitor_profile_helper::profile_changed);
    if (!signal.isValid())
        qWarning() << "signal_meta is invalid";
    // Without a connected receiver nobody would take the released profile and it would leak, so in
    // that case the handle keeps it and frees it.
    if (found && isSignalConnected(signal))
    {
        // The description must be read before release(), which leaves the handle empty. Since the
        // raw pointer passes ownership, just one receiver may take it.
        QString const description = get_profile_description(profile.get());
        emit profile_changed(profile.release(), description);
        return;
    }
    qDebug() << "Profile not changed or nobody cares about it...";
}

} // namespace tl
