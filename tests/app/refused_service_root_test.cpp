// The program itself started with a service root that would expose the
// sign-in: it says why on stderr and does not start.
#include "service_roots.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace refused_service_root_test {

TEST(RefusedServiceRoot, the_program_names_the_variable_and_does_not_start)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // This root is https and acceptable; the plain http proxy root below is the one to be refused.
    env.insert(vireo::account_root_variable, "https://accounts.example.org");
    env.insert(vireo::proxy_root_variable, "http://proxy.example.org/v1");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VIREO_BINARY_DIR "/app/vireo"), QStringList());
    // A program that starts normally keeps running and fails here after 20 seconds.
    ASSERT_TRUE(program.waitForFinished(20000)) << program.errorString().toStdString();
    // Checked before the exit code, which means something only after a normal exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    QString const err = QString::fromUtf8(program.readAllStandardError());
    // The match stops after the colon and space, so the wording of the reason that follows is left
    // open.
    EXPECT_TRUE(err.contains("vireo.service_roots: VIREO_PROXY_ROOT=http://proxy.example.org/v1 is refused: "))
        << err.toStdString();
    // Naming the accepted variable as well would send the user to the wrong setting.
    EXPECT_FALSE(err.contains("VIREO_ACCOUNT_ROOT")) << err.toStdString();
}

} // namespace refused_service_root_test
