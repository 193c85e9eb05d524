/*
 * Reads a display's colour profile from a property on the X root window. The two public functions
 * just pick the property name; read_root_property opens its own connection for the call, copies
 * the bytes out and closes it again, so no state is kept between calls.
 */
#include "display_icc.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

QByteArray read_root_property(const QByteArray& display_name, const QByteArray& property)
{
    Display* display = XOpenDisplay(display_name.isEmpty() ? nullptr : display_name.constData());
    if (!display)
        return {};
    QByteArray data;
    // True asks for an existing atom only: a property name unknown to the server gives None
    // instead of being created.
    const Atom atom = XInternAtom(display, property.constData(), True);
    if (atom != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* value = nullptr;
        // The length counts 32-bit units, so this asks for the whole property in one request.
        // Items are bytes only in format 8, hence the refusal of other formats.
        if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 0x7FFFFFFF, False, AnyPropertyType,
                               &type, &format, &items, &remaining, &value) == Success &&
            value && format == 8 && items > 0)
            data = QByteArray(reinterpret_cast<const char*>(value), static_cast<int>(items));
        // Xlib's buffer is freed even when its content was refused.
        if (value)
            XFree(value);
    }
    XCloseDisplay(display);
    return data;
}

} // namespace

QByteArray primary_display_icc(const QByteArray& display_name)
{
    return read_root_property(display_name, "_ICC_PROFILE");
}

QByteArray display_icc_for_screen(int screen, const QByteArray& display_name)
{
    // Negative numbers count as the primary screen too.
    if (screen <= 0)
        return primary_display_icc(display_name);
    return read_root_property(display_name, "_ICC_PROFILE_" + QByteArray::number(screen));
}

} // namespace platform
