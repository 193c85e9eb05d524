#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include "tl/app/settings_format.h"
#include "tl/widgets/look.h"

#include <gtest/gtest.h>

#ifdef VIREO_LSAN_SUPPRESSIONS
// Sanitizer builds: leaks and faults inside Qt and the image libraries are
// suppressed by the repo's lists; an allocation that cannot be had returns
// null, as it does without the sanitizer, so the out-of-memory paths run.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" VIREO_LSAN_SUPPRESSIONS;
}
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:suppressions=" VIREO_ASAN_SUPPRESSIONS;
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

// Every suite runs headless under a real QApplication so widgets, timers,
// sockets and signals behave as in the program. HOME and the XDG folders point
// into a temporary folder, so no test reads or writes the user's settings,
// data or cache.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/vireo-test-home-XXXXXX");
    if (!home.isValid())
        return 3;
    QByteArray root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    for (auto const& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                                    {"XDG_CACHE_HOME", "/.cache"}, {"XDG_RUNTIME_DIR", "/runtime"}}) {
        QDir().mkpath(home.path() + sub);
        qputenv(name, root + sub);
    }
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Device pixel ratio 1 and the pinned look, so geometry and pixels read
    // back from widgets are the same on every machine.
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    QCoreApplication::setOrganizationName("Tessaloom");
    QCoreApplication::setApplicationName("VireoTests");
    // The settings format of the program, as start-up chooses it.
    tl::use_settings_format();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
