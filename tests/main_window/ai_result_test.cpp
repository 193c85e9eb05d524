#include "ai_result.h"

#include "api_proxy/image_helpers.h"
#include "result_files.h"

#include "ends_in_time.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vireo_test::pixel_at;
using vireo_test::read_all;
using vireo_test::solid;

namespace ai_result_test {

QStringList folder_entries(QString const& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(AiResult, base_names_of_creates_and_edits)
{
    QString const suffix = QStringLiteral(" 2026-12-16 10-11-12-013");
    EXPECT_EQ(vireo::result_base_name(true, "a red fox", "", "", "A", 0, 1, suffix), "a red fox" + suffix);
    EXPECT_EQ(vireo::result_base_name(true, "a red fox", "", "", "B", 1, 2, suffix), "a red fox" + suffix + " [B]");
    // An edit of an earlier result keeps one timestamp only.
    EXPECT_EQ(vireo::result_base_name(false, "prompt", "fox 2026-01-02 03-04-05-006 [A]", "/x/other.png", "", 1, 2, suffix),
              "fox" + suffix + " [2]");
    EXPECT_EQ(vireo::result_base_name(false, "prompt", "", "/x/holiday.v2.jpg", "A", 0, 1, suffix),
              "holiday.v2" + suffix);
}

// A Create from a prompt holding a NUL once wrote a hidden file "a", and the
// next one looped for good: each Create now ends (in a child process, so a
// loop without end fails here) with a visible name of the whole prompt.
TEST(AiResult, results_of_prompts_with_control_characters_get_visible_names_every_time)
{
    QTemporaryDir dir;
    QString const suffix = QStringLiteral(" 2026-12-16 10-11-12-013");
    struct
    {
        char const* label;
        QString prompt;
        QString stem;
    } const cases[] = {
        {"nul", QString::fromUtf8("a\0b fox", 7), "a_b fox"},
        {"escape", QString::fromUtf8("\x1b[2J fox"), "_[2J fox"},
        {"leading dot", ".fox", "_fox"},
    };
    QStringList expected;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        QString const base = vireo::result_base_name(true, c.prompt, "", "", "A", 0, 1, suffix);
        EXPECT_TRUE(ends_in_child([&] {
            QString error;
            return !vireo::write_new_file(dir.path(), base, "png", "first", {}, &error).isEmpty() &&
                   !vireo::write_new_file(dir.path(), base, "png", "second", {}, &error).isEmpty();
        }));
        expected << c.stem + suffix + ".png" << c.stem + suffix + " 2.png";
    }
    expected.sort();
    EXPECT_EQ(folder_entries(dir.path()), expected);
}

TEST(AiResult, metadata_is_compact_json_and_nothing_when_both_settings_are_off)
{
    QJsonObject const both = vireo::result_metadata("a \"fox\"", "Model X", true, true);
    tl::exif_tag_map const tags = vireo::result_tags(both);
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.value("XMP-dc:Description"), R"({"model":"Model X","prompt":"a \"fox\""})");
    EXPECT_EQ(vireo::result_metadata("p", "m", false, true), QJsonObject({{"model", "m"}}));
    EXPECT_EQ(vireo::result_metadata("p", "", true, true), QJsonObject({{"prompt", "p"}}));
    QJsonObject const none = vireo::result_metadata("p", "m", false, false);
    EXPECT_EQ(QJsonDocument(none).toJson(QJsonDocument::Compact), "{}");
    EXPECT_TRUE(vireo::result_tags(none).isEmpty());
}

TEST(AiResult, new_files_are_byte_identical_and_never_replace_existing_ones)
{
    QTemporaryDir dir;
    QString const folder = dir.path();
    QByteArray const bytes("\x89PNG\r\n\x1a\n and more");
    QString error;
    QString const first = vireo::write_new_file(folder, "fox", "png", bytes, {}, &error);
    EXPECT_EQ(first, folder + "/fox.png");
    EXPECT_EQ(read_all(first), bytes);

    QString const second = vireo::write_new_file(folder, "fox", "png", "other", {}, &error);
    EXPECT_EQ(second, folder + "/fox 2.png");
    EXPECT_EQ(read_all(first), bytes) << "the existing file stays as it was";
    EXPECT_EQ(read_all(second), "other");

    // The tag step sees the complete temporary file; a refusal leaves nothing.
    QByteArray seen;
    QString const refused = vireo::write_new_file(
        folder, "fox", "png", bytes,
        [&](QString const& temp) {
            seen = read_all(temp);
            return false;
        },
        &error);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(folder_entries(folder), QStringList({"fox 2.png", "fox.png"}));

    // A file appearing between the look-up and the rename is not replaced either.
    QString const raced = vireo::write_new_file(
        folder, "cat", "png", bytes,
        [&](QString const&) {
            QFile f(folder + "/cat.png");
            return f.open(QIODevice::WriteOnly) && f.write("theirs") == 6;
        },
        &error);
    EXPECT_EQ(raced, folder + "/cat 2.png");
    EXPECT_EQ(read_all(folder + "/cat.png"), "theirs");
    EXPECT_FALSE(folder_entries(folder).join(",").contains(".part"));

    EXPECT_TRUE(vireo::write_new_file(folder + "/missing", "x", "png", bytes, {}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(AiResult, replace_blend_feathers_inside_the_area_but_not_at_the_border)
{
    // Destination black, source white, area 40 x 30 at (30, 20).
    vireo::result_image dst = solid(100, 80, 0, 0, 0);
    vireo::image_replace_area_blend(dst, solid(40, 30, 255, 255, 255), QPoint(30, 20), QRect(30, 20, 40, 30));
    EXPECT_EQ(pixel_at(dst, 50, 35)[0], 255);          // inside the feather: replaced
    EXPECT_EQ(pixel_at(dst, 30, 35)[0], 0);            // on the area's edge: weight 0
    EXPECT_EQ(pixel_at(dst, 33, 35)[0], 128);          // 3 of 6 pixels in
    EXPECT_EQ(pixel_at(dst, 29, 35)[0], 0);            // outside: unchanged
    EXPECT_EQ(pixel_at(dst, 50, 20 + 29)[2], 0);       // bottom edge row of the area

    // Touching the left and top border: no feather on those sides.
    vireo::result_image corner = solid(100, 80, 0, 0, 0);
    vireo::image_replace_area_blend(corner, solid(40, 30, 255, 255, 255), QPoint(-5, -5), QRect(0, 0, 40, 30));
    EXPECT_EQ(pixel_at(corner, 0, 0)[1], 255);
    EXPECT_EQ(pixel_at(corner, 0, 15)[1], 255);
    EXPECT_EQ(pixel_at(corner, 20, 29)[1], 0);  // the bottom edge still feathers
    EXPECT_EQ(pixel_at(corner, 45, 10)[1], 0);
}

TEST(AiResult, true_size_crops_to_the_truncated_area)
{
    vireo::result_image const reply = solid(1024, 1024, 10, 20, 30);
    vireo::result_image const out = vireo::true_size_result(reply, QRectF(3.5, 4.5, 1200.7, 800.2));
    EXPECT_EQ(out.width(), 1200);
    EXPECT_EQ(out.height(), 800);
    EXPECT_EQ(pixel_at(out, 600, 400)[2], 30);
    vireo::result_image const same = vireo::resized_exactly(reply, 1024, 1024);
    EXPECT_EQ(same.width(), 1024);
}

} // namespace ai_result_test

namespace ai_result_test {

// A result saved under a name near the limit keeps its tags (ExifTool writes
// through a longer name beside the file); a format ExifTool cannot tag is
// saved, and says that its tags are missing.
TEST(AiResult, saved_images_tell_whether_their_tags_were_written)
{
    QTemporaryDir dir;
    vireo::result_image image = solid(8, 6, 200, 10, 10);
    image.tags = vireo::result_tags(vireo::result_metadata("fox", "Model X", true, true));
    struct Case
    {
        QString base;
        char const* ext;
        bool metadata_failed;
    };
    Case const cases[] = {
        {QString(250, QLatin1Char('f')), "jpg", false},
        {QStringLiteral("plain"), "png", false},
        {QStringLiteral("bitmap"), "bmp", true},
    };
    for (Case const& c : cases) {
        QString error;
        bool failed = !c.metadata_failed;
        QString const path = vireo::save_new_image(image, dir.path(), c.base, c.ext, 85, &error, &failed);
        ASSERT_EQ(path, dir.filePath(c.base + "." + c.ext)) << c.ext << " " << error.toStdString();
        EXPECT_EQ(failed, c.metadata_failed) << c.ext;
        if (!c.metadata_failed) {
            EXPECT_EQ(vireo_test::exif_description(path), R"({"model":"Model X","prompt":"fox"})") << c.ext;
        }
    }
    EXPECT_EQ(folder_entries(dir.path()).size(), 3);
}

} // namespace ai_result_test
