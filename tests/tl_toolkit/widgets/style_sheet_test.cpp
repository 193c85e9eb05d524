#include "tl/widgets/style_sheet.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace style_sheet_test {

struct merge_case
{
    const char* sheet;
    const char* declarations;
    const char* expected;
};

TEST(merge_style_sheet, table)
{
    merge_case const cases[] = {
        // Both entries replaced in place, order kept.
        {"border:none;margin:2px 2px 2px 2px;", "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);",
         "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;"},
        // A missing final semicolon is added.
        {"", "color:red", "color:red;"},
        // Nothing to merge.
        {"color:red;", "", "color:red;"},
        // Whole names: color never replaces background-color, and the other way round.
        {"background-color:black;", "color:red;", "background-color:black;color:red;"},
        {"color:red;background-color:black;", "background-color:white;", "color:red;background-color:white;"},
        // An identical declaration does not stop the rest of the merge.
        {"color:red;margin:1px;", "color:red;margin:2px;", "color:red;margin:2px;"},
        // Spaces around the name still match.
        {"padding: 0.25em 1em;", "padding:0;", "padding:0;"},
        // Blocks merge into the block of the same selector, nowhere else.
        {"QPushButton{color:red;border:none;}QPushButton::hover{color:white;}", "QPushButton{color:blue;}",
         "QPushButton{color:blue;border:none;}QPushButton::hover{color:white;}"},
        {"QLabel{color:red;}", "QToolTip{color:blue;}", "QLabel{color:red;}QToolTip{color:blue;}"},
        // Comments stay where they are.
        {"color:red; /*note*/", "color:blue;", "color:blue; /*note*/"},
    };
    for (auto const& c : cases) {
        QLabel w;
        w.setStyleSheet(c.sheet);
        tl::merge_style_sheet(&w, c.declarations);
        EXPECT_EQ(w.styleSheet(), QString(c.expected)) << c.sheet << " + " << c.declarations;
    }
}

TEST(qt_stylesheet, merges_by_name_per_selector)
{
    struct
    {
        std::string text;
        std::string expected;
    } const cases[] = {
        {"color:red;font-size:12px;color:blue;", "color:blue;font-size:12px;"},
        {"font-size:14px;", "font-size:14px;"},
        // Names and values keep their spaces; the name still matches whole.
        {"color : red;", "color : red;"},
        {"color : red;color:blue;", "color:blue;"},
        {"background-color:black;color:red;", "background-color:black;color:red;"},
        // Empty names and values and pieces without a colon are dropped.
        {"a:;:b;junk;c:d", "c:d;"},
        // A value may hold colons.
        {"image:url(:/gui/x.png);", "image:url(:/gui/x.png);"},
        // Selector blocks keep their declarations apart from the plain ones.
        {"color:red;QLabel{color:blue;}QLabel{margin:1px;color:green;}", "color:red;QLabel{color:green;margin:1px;}\n"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(tl::qt::stylesheet(c.text).text(), c.expected) << c.text;

    tl::qt::stylesheet empty;
    EXPECT_EQ(empty.selectors.size(), 1u);
    EXPECT_EQ(empty.text(), "");
}

} // namespace style_sheet_test
