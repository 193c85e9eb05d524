/*
 * Tests where resource folders shipped with the program are looked for, given the folder of the
 * executable. Temporary trees play the part of an installation or a build.
 */
#include "bundle_resources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace bundle_resources_test {

QString mk(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    // Cleaned so that it can be compared as a string with the paths returned.
    return QDir::cleanPath(path);
}

TEST(BundleResources, InstalledShareFolderWinsOverBuildTreeCopy)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = mk(root.path() + "/bin");
    const QString beside = mk(bin + "/quickstart");
    EXPECT_EQ(platform::bundled_quickstart_dir(bin), beside);

    // Now both folders exist, and ../share/vireo/quickstart, seen from bin, must win over the one
    // beside the program.
    const QString shared = mk(root.path() + "/share/vireo/quickstart");
    EXPECT_EQ(platform::bundled_quickstart_dir(bin), shared);
}

TEST(BundleResources, MissingFolderGivesFirstCandidate)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = mk(root.path() + "/bin");
    const QString got = platform::bundled_resource_dir("nothing_here", bin);
    // With no candidate on disk the caller still gets an absolute path, and has to check that it
    // exists.
    EXPECT_EQ(got, platform::bundled_resource_candidates(bin, "nothing_here").first());
    EXPECT_TRUE(QDir::isAbsolutePath(got));
    EXPECT_FALSE(QDir(got).exists());
}

TEST(BundleResources, DefaultsToTheRunningProgramsFolder)
{
    const QString got = platform::bundled_quickstart_dir();
    // Membership is all that can be checked, as the folder may not exist where the tests run.
    EXPECT_TRUE(platform::bundled_resource_candidates(QCoreApplication::applicationDirPath(), "quickstart")
                    .contains(got));
}

} // namespace bundle_resources_test
