/*
 * Checks how stored values are made usable: folder lists, aspect ratios and lists of disabled
 * models.
 */
#include "settings_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace settings_keys_test {

TEST(SettingsKeys, PreviousFoldersAreCleaned)
{
    QTemporaryDir tmp;
    QString f = QDir(tmp.path()).absolutePath() + "/F";
    ASSERT_TRUE(QDir().mkpath(f));
    QFile file(f + "/a.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString p = tmp.path() + "/missing";
    // Five entries become two. The trailing slash and the file both lead back to F, which is kept
    // once; the missing child gives way to its parent, though that does not exist either; the
    // empty entry goes.
    QStringList stored{f, f + "/", f + "/a.png", p + "/child", ""};
    EXPECT_EQ(vireo::settings::clean_previous_folders(stored), (QStringList{f, QDir(p).absolutePath()}));
}

TEST(SettingsKeys, AspectRatioAndDisabledModels)
{
    EXPECT_FALSE(vireo::settings::usable_aspect_ratio(QPoint(16, 0)));
    EXPECT_FALSE(vireo::settings::usable_aspect_ratio(QPoint(0, 9)));
    EXPECT_TRUE(vireo::settings::usable_aspect_ratio(QPoint(16, 9)));
    EXPECT_EQ(vireo::settings::disabled_model_ids({"a", "", "b"}), (QStringList{"a", "b"}));
}

} // namespace settings_keys_test
