/*
 * Tests reading a screen's ICC profile from properties of the X root window, using a private Xvfb
 * server so that the user's display plays no part.
 */
#include "display_icc.h"
#include "xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace display_icc_test {

void set_root_property(const QByteArray& display_name, const char* property, const QByteArray& value)
{
    Display* d = XOpenDisplay(display_name.constData());
    ASSERT_NE(d, nullptr);
    const Atom atom = XInternAtom(d, property, False);
    XChangeProperty(d, DefaultRootWindow(d), atom, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.constData()), value.size());
    // Waits until the server has handled the change, so that a reader on another connection sees
    // it.
    XSync(d, False);
    XCloseDisplay(d);
}

TEST(display_icc, root_window_profile_property)
{
    xvfb_server server;
    if (server.name().isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    EXPECT_TRUE(platform::primary_display_icc(server.name()).isEmpty());

    // The length is given because the bytes contain a zero, at which a plain C string would end:
    // 14 + 1 + 12 = 27.
    const QByteArray profile("profile bytes \0 with a zero", 27);
    set_root_property(server.name(), "_ICC_PROFILE", profile);
    // Screen 0 uses the bare property name and screen 1 the suffix _1; screen 2 has none and must
    // come back empty.
    set_root_property(server.name(), "_ICC_PROFILE_1", "second screen");
    EXPECT_EQ(platform::primary_display_icc(server.name()), profile);
    EXPECT_EQ(platform::display_icc_for_screen(0, server.name()), profile);
    EXPECT_EQ(platform::display_icc_for_screen(1, server.name()), QByteArray("second screen"));
    EXPECT_TRUE(platform::display_icc_for_screen(2, server.name()).isEmpty());
}

TEST(display_icc, no_display_means_no_profile)
{
    EXPECT_TRUE(platform::primary_display_icc(":4095").isEmpty());
}

} // namespace display_icc_test
