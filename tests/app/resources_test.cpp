/*
 * Checks what is built into the program, namely images, German catalogues and build values, and
 * that the process-wide value stores keep a first value and return the fallback for an unset key.
 */
#include "build_config.h"

#include "tl/core/global_storage.h"

#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace resources_test {

TEST(AppResources, artwork_named_by_start_up_exists)
{
    for (const char* path : {":/images/Logo.png", ":images/icon_sp.png", ":/gui/button/dark_normal.png",
                             ":/gui/button/dark_pressed.png"}) {
        QImage image(QString::fromLatin1(path));
        // Loading decodes the image, so a file that exists but cannot be read as one fails too.
        EXPECT_FALSE(image.isNull()) << path;
    }
    EXPECT_FALSE(QIcon(":images/icon_sp.png").isNull());
}

TEST(AppResources, translation_catalogues_are_compiled_in)
{
    for (const char* path : {":/translations/de", ":/translations/toolkit_de", ":/translations/loomhub_de"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;
    EXPECT_FALSE(QFile::exists(":/translations/en"));
}

TEST(AppResources, build_values_are_set)
{
    EXPECT_STREQ(vireo::build_config::organization_name, "Tessaloom");
    EXPECT_STREQ(vireo::build_config::application_name, "Vireo");
    EXPECT_STREQ(vireo::build_config::application_version, "1.7.5");
    EXPECT_TRUE(QString(vireo::build_config::account_service_root).startsWith("https://"));
}

TEST(GlobalStore, first_logo_value_stays)
{
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    // The second insert must change nothing, which is why the start-up tests erase this key before
    // they run start-up.
    tl::global_strings::insert("image_logo", ":/images/Other.png");
    EXPECT_EQ(tl::global_strings::value("image_logo", ""), ":/images/Logo.png");
    // Holds only while nothing in this process has set the key.
    EXPECT_EQ(tl::global_ints::value("custom_core_count", -1), -1);
}

} // namespace resources_test
