#include "prompt_references.h"

#include "prompt_ui/qt_print.h"

#include <gtest/gtest.h>

namespace prompt_references_test {

// Slots 1..n sent as pictures 1..n.
QMap<int, int> in_order(int n)
{
    QMap<int, int> numbers;
    for (int i = 1; i <= n; ++i)
        numbers.insert(i, i);
    return numbers;
}

QString const instruction = QStringLiteral(" Important: Remove the text labels ");
QString const corner = QStringLiteral(" in the upper-left corner of the image. ");

TEST(PromptTags, ReplacementTable)
{
    struct row
    {
        char const* prompt;
        QMap<int, int> pictures;
        bool labels;
        QString expected;
    };
    row const rows[] = {
        // Without labels and tags nothing changes, not even a full stop.
        {"Make it blue", in_order(2), false, "Make it blue"},
        {"Make it blue", in_order(1), true, "Make it blue." + instruction + "\"Image 1\"" + corner},
        {"Put @main on the beach", in_order(2), true,
         "Put the main image on the beach." + instruction + "\"Image 1\" and \"Image 2\"" + corner +
             " The main image is the image without any identifier."},
        {"Mix them?", in_order(3), true,
         "Mix them?." + instruction + "\"Image 1\", \"Image 2\" and \"Image 3\"" + corner},
        // No pictures: a full stop and, with "@main", the hint only.
        {"@main only", {}, true, "the main image only. The main image is the image without any identifier."},
        {"the @mainland", {}, false, "the the main imageland"},
        {"see @annotations", {}, false, "see the annotated version of the main image"},
        {"a @ref2 b", in_order(2), false, "a  \"Image 2\"  b"},
        {"x @reference2.", in_order(2), false, "x  \"Image 2\" ."},
        // The digits are read in full: slot 10 and 11, never slot 1 and a digit.
        {"@ref1 @ref11 @ref10", in_order(12), false, " \"Image 1\"   \"Image 11\"   \"Image 10\" "},
        // Numbers above 12 and leading zeros stay as typed; so does the case.
        {"@ref13 @ref01 @Ref1", in_order(12), false, "@ref13 @ref01 @Ref1"},
    };
    for (row const& r : rows) {
        QString prompt = QString::fromUtf8(r.prompt);
        vireo::replace_refs_with_names_in_prompt(prompt, r.pictures, r.labels);
        EXPECT_EQ(prompt, r.expected) << r.prompt;
    }
}

TEST(PromptTags, WordsUseThePictureNumberAsSent)
{
    // Slot 1 empty or hidden: slots 2 and 3 go as pictures 1 and 2, and carry
    // those labels; a tag of a slot that sends nothing stays as typed.
    QMap<int, int> const sent{{2, 1}, {3, 2}};
    QString prompt = QStringLiteral("put @ref2 into @ref3, not @ref1");
    vireo::replace_refs_with_names_in_prompt(prompt, sent, true);
    EXPECT_EQ(prompt, "put  \"Image 1\"  into  \"Image 2\" , not @ref1." + instruction + "\"Image 1\" and \"Image 2\"" +
                          corner);
}

TEST(PromptTags, SentencesAndSystemPrompt)
{
    QString prompt = QStringLiteral("Make it blue?");
    vireo::append_sentence(prompt, vireo::annotations_sentence);
    vireo::append_sentence(prompt, vireo::padding_sentence);
    EXPECT_EQ(prompt, "Make it blue?." + vireo::annotations_sentence + vireo::padding_sentence);
    EXPECT_TRUE(vireo::padding_sentence.startsWith(" Avoid dark grey"));

    EXPECT_EQ(vireo::append_system_prompt("Cat.", "  Photo style \n"), "Cat.\n\nPhoto style");
    EXPECT_EQ(vireo::append_system_prompt("Cat.", " \t "), "Cat.");
    EXPECT_EQ(vireo::append_system_prompt("Cat.", QString()), "Cat.");
    EXPECT_EQ(vireo::append_system_prompt(QString(), "Photo style"), "Photo style");
}

TEST(PromptTags, ReferenceTagDetection)
{
    EXPECT_TRUE(vireo::prompt_has_reference_tag("with @ref12"));
    EXPECT_TRUE(vireo::prompt_has_reference_tag("with @reference3 here"));
    EXPECT_FALSE(vireo::prompt_has_reference_tag("with @ref13 and @ref0 and @main"));
    EXPECT_FALSE(vireo::prompt_has_reference_tag("with @refs"));
}

} // namespace prompt_references_test
