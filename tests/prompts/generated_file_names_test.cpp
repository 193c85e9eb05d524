/*
 * Checks how a prompt becomes the name of a generated image. A base name is the cleaned and
 * shortened prompt, a timestamp and, when there are several images, a label in brackets. Stripping
 * takes timestamp and label off again so that a later result can get fresh ones, and
 * uniqueNumberedFilePath finally picks a path that is not taken in the folder. The tests use exact
 * limits in characters and UTF-8 bytes, and write real files where the file system has a say.
 */
#include "generated_file_names.h"
#include "prompt_test_util.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace generated_file_names_test {
using namespace prompt_test;
const QRegularExpression kSuffix("^ \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}-\\d{3}$");

TEST(GeneratedFileNames, TimestampAndBaseNames)
{
    const QString suffix = tl::generatedImageTimestampSuffix();
    EXPECT_TRUE(kSuffix.match(suffix).hasMatch()) << suffix.toStdString();
    // One space, 10 for the date, one space and 12 for the time make 24. The pattern's $ would
    // also allow a final line break, which this rules out.
    EXPECT_EQ(suffix.size(), 24);

    // With a count of 1 the label "A" is left out.
    const QString single = tl::buildGeneratedImageBasename("my prompt", suffix, "A", 0, 1);
    EXPECT_EQ(single, "my prompt" + suffix);
    EXPECT_TRUE(tl::buildGeneratedImageBasename("foto", suffix, "B", 1, 2).endsWith(suffix + " [B]"));
    // A blank label falls back to the position counted from one: index 1 gives "[2]".
    EXPECT_TRUE(tl::buildGeneratedImageBasename("foto", suffix, "  ", 1, 2).endsWith(" [2]"));
    const QString longLabel = tl::buildGeneratedImageBasename("foto", suffix, QString(60, 'L'), 0, 3);
    EXPECT_TRUE(longLabel.endsWith(" [" + QString(40, 'L') + "]"));
    // The label has 41 characters, and a cut at 40 would end in the space. Neither a space nor a
    // dot may remain before the bracket.
    EXPECT_TRUE(tl::buildGeneratedImageBasename("foto", suffix, QString(39, 'L') + " .", 0, 3)
                    .endsWith(" [" + QString(39, 'L') + "]"));
    for (const char* stem : {"/:*?", "   ", "...", ""})
        EXPECT_EQ(tl::buildGeneratedImageBasename(stem, suffix, "", 0, 1), "Image" + suffix) << stem;
    const QString longStem = tl::buildGeneratedImageBasename(QString(300, 's'), suffix, "", 0, 1);
    EXPECT_EQ(longStem, QString(80, 's') + suffix);
    EXPECT_EQ(tl::sanitizeFilenameComponent("  a\t b\n c?  ", 80, "x"), "a b c");
    // Removing the slash leaves both spaces, whereas a run of blanks in the input shrinks to one,
    // as the line above shows.
    EXPECT_EQ(tl::sanitizeFilenameComponent("a / b", 80, "x"), "a  b");
    EXPECT_EQ(tl::sanitizeFilenameComponent("abc def", 4, "x"), "abc");
}

// Linux allows 255 bytes per name: long non-Latin stems and labels are cut
// by bytes, between whole characters, and the numbered file can be written.
TEST(GeneratedFileNames, NonLatinNamesFitTheByteLimit)
{
    // This character takes 3 bytes in UTF-8 and one QChar; the emoji takes 4 bytes and a pair of
    // QChars.
    const QString cjk = QString::fromUtf8("\xe7\x8c\xab");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x90\x88");
    const QString suffix = " 2026-01-01 12-00-00-000";
    // 80 characters of the first kind are already 240 bytes, so the byte limit has to act too. The
    // leading "a" shifts the pairs, so a plain cut at 80 QChars would split an emoji.
    const struct { const char* label; QString stem; QString variant; int count; } cases[] = {
        {"cjk stem", cjk.repeated(120), "", 1},
        {"emoji stem", emoji.repeated(100), "", 1},
        {"odd emoji stem", "a" + emoji.repeated(60), "", 1},
        {"cjk stem and label", cjk.repeated(120), cjk.repeated(60), 2},
        {"emoji stem and label", emoji.repeated(100), emoji.repeated(30), 3},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString base = tl::buildGeneratedImageBasename(c.stem, suffix, c.variant, 0, c.count);
        // The longest ending below, " 999999.jpeg", adds 12 bytes, so the name stays well under
        // 255.
        EXPECT_LE(base.toUtf8().size(), 200);
        // Half of a pair cannot be written as UTF-8 and would come back as a replacement
        // character.
        EXPECT_EQ(QString::fromUtf8(base.toUtf8()), base) << "no half characters";
        EXPECT_TRUE(base.contains(suffix));
        EXPECT_FALSE(base.startsWith("Image"));
        EXPECT_TRUE(writeBytes(tl::uniqueNumberedFilePath(dir.path(), base + " 999999.jpeg"), "x"));
    }
    // Two characters take 6 bytes and a third would need 9, so a limit of 8 gives two.
    EXPECT_EQ(tl::leftWithinUtf8Bytes(cjk.repeated(3), 8), cjk.repeated(2));
    EXPECT_EQ(tl::leftWithinUtf8Bytes(emoji.repeated(3), 7), emoji);
    EXPECT_EQ(tl::leftWithinUtf8Bytes("abc", 3), "abc");
    EXPECT_EQ(tl::leftWithinUtf8Bytes(emoji, 3), "");
}

// A prompt becomes a result's name by the stores' rule: visible, and the
// name the system gets is the whole name (a NUL once cut it to "a").
TEST(GeneratedFileNames, PromptsWithControlCharactersAndLeadingDotsGiveVisibleNames)
{
    const QString suffix = " 2026-01-01 12-00-00-000";
    // The explicit length of 7 carries the NUL into the string; without it the text would end
    // after "a". Control characters become underscores here, unlike tabs and line breaks, which
    // count as blanks.
    const struct { const char* label; QString prompt; QString stem; } cases[] = {
        {"nul", QString::fromUtf8("a\0b fox", 7), "a_b fox"},
        {"control characters", QString::fromUtf8("\x01\x1b[31m fox\x7f"), "__[31m fox_"},
        {"c1", "x" + QString(QChar(0x9b)) + "y", "x_y"},
        {"leading dot", ".hidden fox", "_hidden fox"},
        {"dots only", "...", "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tl::buildGeneratedImageBasename(c.prompt, suffix, "", 0, 1), c.stem + suffix);
        EXPECT_EQ(tl::sanitizeFilenameComponent(c.prompt, 80, "Image"), c.stem);
    }
    EXPECT_TRUE(tl::buildGeneratedImageBasename("fox", suffix, QString::fromUtf8("B\0", 2), 1, 2).endsWith(" [B_]"));
}

TEST(GeneratedFileNames, StrippingAndRebuilding)
{
    EXPECT_EQ(tl::stripGeneratedImageTimestampAndVariantSuffix("foto 2026-01-01 12-00-00-000"), "foto");
    // Timestamps with labels that have piled up come off together, not just the last one.
    EXPECT_EQ(tl::stripGeneratedImageTimestampAndVariantSuffix(
                  "foto 2026-01-01 12-00-00-000 [A] 2026-02-02 13-00-00-111 [B]"),
              "foto");
    // A label without a timestamp before it stays, as it may belong to the prompt.
    EXPECT_EQ(tl::stripGeneratedImageTimestampAndVariantSuffix("foto [A]"), "foto [A]");
    const QString edited = tl::buildGeneratedImageBasename("foto", " 2025-12-31 23-59-59-999", "B", 1, 2);
    const QString suffix = tl::generatedImageTimestampSuffix();
    const QString rebuilt = tl::buildGeneratedImageBasename(
        tl::stripGeneratedImageTimestampAndVariantSuffix(edited), suffix, "A", 0, 2);
    EXPECT_EQ(rebuilt, "foto" + suffix + " [A]");
}

TEST(GeneratedFileNames, NumberedCopies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("image.png"), "x"));
    ASSERT_TRUE(writeBytes(dir.filePath("image 2.png"), "x"));
    EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), "image.png"), dir.filePath("image 3.png"));
    EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), "fresh.png"), dir.filePath("fresh.png"));
    ASSERT_TRUE(writeBytes(dir.filePath("archive.tar.gz"), "x"));
    EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), "archive.tar.gz"), dir.filePath("archive 2.tar.gz"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("README")));
    // A folder of that name counts as taken too. Without a dot the number goes at the end.
    EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), "README"), dir.filePath("README 2"));
    // A link is taken even when it points nowhere: a save must not go through it.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/x.png"), dir.filePath("linked.png")));
    // QFile::exists follows links and reports false for this one, so the link itself has to be
    // looked at.
    EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), "linked.png"), dir.filePath("linked 2.png"));
    // A name of 254 or 255 bytes that is taken: the base gives way to the number.
    for (int length : {250, 251}) {
        // 249 + " 2" + ".png" is 255 bytes. Both lengths give the same path because only the name
        // is worked out and no copy is written.
        ASSERT_TRUE(writeBytes(dir.filePath(QString(length, 'n') + ".png"), "x"));
        EXPECT_EQ(tl::uniqueNumberedFilePath(dir.path(), QString(length, 'n') + ".png"),
                  dir.filePath(QString(249, 'n') + " 2.png"));
    }
}

} // namespace generated_file_names_test
