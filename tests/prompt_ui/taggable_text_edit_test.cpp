/*
 * Drives the tagging editor through its public calls and through real key, mouse, clipboard and
 * input-method events. Tags are not read from the text but from the layout formats of each block,
 * so the tests see what is drawn. They cover which names become tags in the two highlight modes,
 * how tags follow edits and undo, how the length limit cuts each way of adding text, and how
 * references are inserted, listed and offered in the menu.
 */
#include "qt_print.h"
#include "taggable_text_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace taggable_text_edit_test {

// Tags as "text@start", read back from the formats the editor draws with.
QStringList tagsIn(const tl::TaggableTextEdit& edit)
{
    // Keyed by document position, so the tags come out in text order. A range's start counts from
    // its block, so the block's position is added: in "@main\n@ref1" the second tag starts at 0 in
    // its block and at 6 in the document.
    QMap<int, QString> byStart;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (r.format.objectType() == tl::TaggableTextEdit::kTagObjectType)
                byStart[b.position() + r.start] = r.format.stringProperty(tl::TaggableTextEdit::kTagTextProperty);
    QStringList out;
    for (auto it = byStart.begin(); it != byStart.end(); ++it)
        out << it.value() + "@" + QString::number(it.key());
    return out;
}

// Gives the foreground of the last format that covers the position, or an invalid colour if none
// does. A range covers its start but not its end.
QColor colourAt(const tl::TaggableTextEdit& edit, int pos)
{
    const QTextBlock b = edit.document()->findBlock(pos);
    QColor c;
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length)
            c = r.format.foreground().color();
    return c;
}

// Without an anchor this only moves the cursor. With one, the text between anchor and position is
// selected: pos 5 and anchor 2 select the characters 2, 3 and 4.
void placeCursor(tl::TaggableTextEdit& edit, int pos, int anchor = -1)
{
    QTextCursor c = edit.textCursor();
    c.setPosition(anchor < 0 ? pos : anchor);
    c.setPosition(pos, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

// A name counts only when no letter or digit touches the tag. An underscore on either side does
// not prevent it, an accented letter does, and case matters. With both ref1 and ref10 known,
// "@ref10" must not be taken for "@ref1" plus a zero.
TEST(TaggableTextEdit, ReferenceModeMarksOnlyBoundedNames)
{
    struct Case
    {
        QString text;
        QStringList tags;
    };
    const Case cases[] = {
        {"see @ref10 and @ref1, @mainly", {"@ref10@4", "@ref1@15"}},
        {"x@main", {}},
        {"(@main)", {"@main@1"}},
        {"_@main", {"@main@1"}},
        {"@main_ end", {"@main@0"}},
        {"@mainé", {}},
        {"é@main", {}},
        {"@main\n@ref1", {"@main@0", "@ref1@6"}},
        {"@Main", {}},
    };
    QWidget parent;
    tl::TaggableTextEdit edit(&parent);
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.setReferences({"main", "ref1", "ref10"});
    for (const Case& c : cases) {
        edit.setPlainText(c.text);
        EXPECT_EQ(tagsIn(edit), c.tags) << c.text.toStdString();
    }
}

TEST(TaggableTextEdit, PatternModeUsesTheTaggingPatternOnly)
{
    // No mode is set, so this also pins the tagging pattern as the default.
    tl::TaggableTextEdit edit;
    edit.setReferences({"foo"}); // ignored in this mode
    const std::pair<QString, QStringList> cases[] = {
        {"a @foo_bar b", {"@foo_bar@2"}},
        {"a@foo", {}},
        {"@x and\t@y", {"@x@0", "@y@7"}},
        {"@ alone", {}},
    };
    for (const auto& [text, tags] : cases) {
        edit.setPlainText(text);
        EXPECT_EQ(tagsIn(edit), tags) << text.toStdString();
    }
    // The new pattern does match "#b", yet no tag results, and "@c" no longer matches.
    edit.setTaggingRegex(QRegularExpression("#\\w+"));
    edit.setPlainText("a #b @c");
    EXPECT_TRUE(tagsIn(edit).isEmpty()) << "matches that do not start with @ are no tags";
}

TEST(TaggableTextEdit, FormatsFollowEditsWithoutReenteringOrNotifying)
{
    QWidget parent;
    tl::TaggableTextEdit edit(&parent);
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.setPlainText("use @ref1 and @main");
    // Attached after the text is set, so the count starts at zero and only later changes are seen.
    QSignalSpy changed(&edit, &tl::TaggableTextEdit::plainTextChanged);

    edit.setReferences({"main", "ref1"});
    EXPECT_EQ(tagsIn(edit), (QStringList{"@ref1@4", "@main@14"}));
    EXPECT_EQ(changed.count(), 0) << "format changes are no text changes";

    // Typing right after a tag breaks it; the untagged text keeps the dimmed base colour.
    placeCursor(edit, 9);
    // Position 9 is just behind "@ref1". The name becomes "@ref1x", which is no known reference,
    // and "@main" moves from 14 to 15.
    edit.insertPlainText("x");
    EXPECT_EQ(tagsIn(edit), QStringList{"@main@15"});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "use @ref1x and @main");
    QColor dimmed = parent.palette().color(QPalette::Disabled, QPalette::Text);
    dimmed.setAlpha(130);
    EXPECT_EQ(colourAt(edit, 2), dimmed);
    EXPECT_EQ(colourAt(edit, 16), QColor(238, 238, 238));
}

TEST(TaggableTextEdit, UndoWalksBackThroughTaggedEdits)
{
    tl::TaggableTextEdit edit;
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.setReferences({"main"});
    edit.show();
    QTest::keyClicks(&edit, "a @main b");
    ASSERT_EQ(edit.toPlainText(), "a @main b");
    int steps = 0;
    // The cap ends the loop if applying formats after an undo were itself to add undo steps.
    while (edit.document()->isUndoAvailable() && steps < 50) {
        edit.undo();
        ++steps;
    }
    EXPECT_LT(steps, 50) << "re-applied formats must not keep the undo stack alive";
    EXPECT_EQ(edit.toPlainText(), "");
    while (edit.document()->isRedoAvailable())
        edit.redo();
    EXPECT_EQ(edit.toPlainText(), "a @main b");
    // The tag is back after the redo, although the undo steps hold only text.
    EXPECT_EQ(tagsIn(edit), QStringList{"@main@2"});
}

TEST(TaggableTextEdit, SetPlainTextNotifiesOncePerChangeAndCutsToTheLimit)
{
    tl::TaggableTextEdit edit;
    QSignalSpy changed(&edit, &tl::TaggableTextEdit::plainTextChanged);
    edit.setPlainText("hello");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "hello");
    // Setting the same text again is no change and sends no signal.
    edit.setPlainText("hello");
    EXPECT_EQ(changed.count(), 1);

    // A lower limit cuts the text already there and reports it once. Setting "abcdef" is also
    // reported once, not first in full and then cut.
    edit.setMaxLength(3);
    EXPECT_EQ(edit.toPlainText(), "hel");
    EXPECT_EQ(changed.count(), 2);
    edit.setPlainText("abcdef");
    EXPECT_EQ(edit.toPlainText(), "abc");
    EXPECT_EQ(changed.count(), 3);
}

TEST(TaggableTextEdit, EveryWayOfAddingTextKeepsTheMaximumLength)
{
    tl::TaggableTextEdit edit;
    edit.setMaxLength(10);
    edit.show();

    edit.setPlainText("12345678");
    placeCursor(edit, 8);
    // One key event carrying three characters. With 8 of 10 used, "ab" fits and "c" is dropped, so
    // the event is cut rather than refused.
    QKeyEvent three(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "abc");
    QApplication::sendEvent(&edit, &three);
    EXPECT_EQ(edit.toPlainText(), "12345678ab");

    // At the limit a typed character is ignored, while the keys that remove text must keep
    // working.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.toPlainText(), "12345678ab");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.toPlainText(), "12345678a");
    placeCursor(edit, 0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.toPlainText(), "2345678a");
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(edit.textCursor().hasSelection()) << "shortcuts still work at the limit";

    // Paste replacing a selection of 3 in a full editor takes 3 of 6 characters.
    edit.setPlainText("0123456789");
    placeCursor(edit, 5, 2);
    QApplication::clipboard()->setText("abcdef");
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), "01abc56789");
    // Now nothing is selected and the editor is full, so the same paste has no room at all.
    placeCursor(edit, 10);
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), "01abc56789");

    // Input-method commits.
    edit.setPlainText("123456789");
    placeCursor(edit, 9);
    QInputMethodEvent commit;
    // Nine of ten characters are used, so only "x" of the commit is taken.
    commit.setCommitString("xyz");
    QApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.toPlainText(), "123456789x");

    // Inserting a reference.
    edit.setReferences({"main"});
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.setPlainText("1234567");
    placeCursor(edit, 7);
    // "@main " needs six characters and three are left, so the reference itself is cut to "@ma".
    edit.insertReference("main");
    EXPECT_EQ(edit.toPlainText(), "1234567@ma");
    edit.insertReference("main");
    EXPECT_EQ(edit.toPlainText(), "1234567@ma") << "nothing changes at the limit";
}

// If the cursor is in or right behind a tag, even an unfinished one, the whole tag is replaced;
// otherwise the reference is inserted at the cursor. A space always follows, so "see @ref1 now"
// ends up with two spaces.
TEST(TaggableTextEdit, InsertReferenceCompletesOrReplacesTheTagAtTheCursor)
{
    struct Case
    {
        QString text;
        int cursor;
        QString name;
        QString result;
    };
    const Case cases[] = {
        {"@", 1, "main", "@main "},
        {"@ma", 3, "main", "@main "},
        {"see @ref1 now", 9, "ref2", "see @ref2  now"},
        {"see @ref1 now", 7, "ref2", "see @ref2  now"},
        {"hello ", 6, "main", "hello @main "},
        {"", 0, "ref1", "@ref1 "},
        {"a-b", 3, "main", "a-b@main "},
        {"x\n@r", 4, "ref1", "x\n@ref1 "},
    };
    tl::TaggableTextEdit edit;
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.setReferences({"main", "ref1", "ref2"});
    for (const Case& c : cases) {
        edit.setPlainText(c.text);
        placeCursor(edit, c.cursor);
        edit.insertReference(c.name);
        EXPECT_EQ(edit.toPlainText(), c.result) << c.text.toStdString() << " @" << c.cursor;
    }
}

TEST(TaggableTextEdit, ExtractReferenceTagsKeepsFirstAppearanceOrder)
{
    // No references are set: the numbers come from the text alone. Repeats are dropped by
    // comparing the digits as text, so "01" and "1" both stay.
    tl::TaggableTextEdit edit;
    const std::pair<QString, QStringList> cases[] = {
        {"@ref2 @ref10 @ref2", {"2", "10"}},
        {"@ref01 @ref1", {"01", "1"}},
        {"@main @refx ref3", {}},
    };
    for (const auto& [text, expected] : cases) {
        edit.setPlainText(text);
        EXPECT_EQ(edit.extractReferenceTags(), expected) << text.toStdString();
    }
}

TEST(TaggableTextEdit, ReferenceMenuOpensAtWordStartsAndOnTags)
{
    tl::TaggableTextEdit edit;
    edit.setHighlightMode(tl::HighlightByReferences);
    edit.resize(300, 100);
    edit.show();
    QMenu* menu = edit.referenceMenu();

    QTest::keyClick(&edit, '@');
    // Gives a menu that opens through the event loop the chance to appear before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible()) << "no references, no menu";

    edit.setReferences({"main", "ref1"});
    edit.setPlainText("a");
    placeCursor(edit, 1);
    QTest::keyClick(&edit, '@');
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible()) << "an @ after a letter opens no menu";

    edit.setPlainText("a ");
    placeCursor(edit, 2);
    QTest::keyClick(&edit, '@');
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{"main", "ref1"}));
    // The chosen name completes the "@" just typed instead of adding a second one.
    menu->actions().at(1)->trigger();
    menu->hide();
    EXPECT_EQ(edit.toPlainText(), "a @ref1 ");

    // A click into a tag puts the cursor there and offers the names again.
    const QRect r = edit.cursorRect([&] {
        QTextCursor c(edit.document());
        c.setPosition(4);
        return c;
    }());
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    EXPECT_FALSE(edit.textCursor().hasSelection());
    menu->actions().at(0)->trigger();
    menu->hide();
    // The tag is replaced with its own trailing space in front of the one already there, hence
    // two.
    EXPECT_EQ(edit.toPlainText(), "a @main  ");
}

} // namespace taggable_text_edit_test
