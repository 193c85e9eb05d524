/*
 * Exercises the prompt box as its callers see it: variant tabs, action buttons, tab menu, text
 * limit and history rows. The tests change state through the public methods or by clicking, typing
 * and triggering menu entries, then read back variants, tab texts and geometry. The active tab's
 * text lives both in the editor and in its variant, so several tests check that the two agree
 * after a switch or removal. Signal order is part of the contract, and VariantLog records it.
 */
#include "prompt_box.h"
#include "qt_print.h"
#include "taggable_text_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace prompt_box_test {

// The variant signals of a box, in the order they came.
struct VariantLog
{
    QStringList events;
    // The two change signals carry their indices in opposite order: going from tab 0 to tab 1 logs
    // "aboutToChange(0,1)" and then "changed(1,0)". The lambdas hold this, so the log must stay
    // alive and in place while the box emits.
    explicit VariantLog(tl::PromptBox& box)
    {
        QObject::connect(&box, &tl::PromptBox::variantAboutToChange, [this](int o, int n) {
            events << QString("aboutToChange(%1,%2)").arg(o).arg(n);
        });
        QObject::connect(&box, &tl::PromptBox::variantChanged, [this](int n, int o) {
            events << QString("changed(%1,%2)").arg(n).arg(o);
        });
        QObject::connect(&box, &tl::PromptBox::variantAdded, [this](int i) { events << QString("added(%1)").arg(i); });
        QObject::connect(&box, &tl::PromptBox::variantsChanged, [this] { events << "variantsChanged"; });
    }
    // Handing over the list also empties it, so the next check sees only later events; tests also
    // call it just to drop the noise of their set-up.
    QStringList take() { return std::exchange(events, {}); }
};

QStringList labels(const tl::PromptBox& box)
{
    QStringList out;
    for (const tl::PromptVariant& v : box.variants())
        out << v.label;
    return out;
}

// The add button is the last of the tab buttons, so three variants give four texts, ending in "+".
QStringList tabTexts(const tl::PromptBox& box)
{
    QStringList out;
    for (QPushButton* b : box.tabButtons())
        out << b->text();
    return out;
}

// Separators become "-", so one list comparison covers entries, their order and their grouping.
// The menu is filled anew on each call and thus reflects the box's present state.
QStringList menuEntries(tl::PromptBox& box, int tab)
{
    QMenu menu;
    box.fillVariantTabMenu(menu, tab);
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// Returns right after triggering, because the action may change the tabs the menu was built from.
// An entry that is not offered fails the test instead of passing unnoticed.
void triggerMenuEntry(tl::PromptBox& box, int tab, const QString& entry)
{
    QMenu menu;
    box.fillVariantTabMenu(menu, tab);
    for (QAction* a : menu.actions())
        if (a->text() == entry)
            return a->trigger();
    ADD_FAILURE() << "no entry " << entry.toStdString();
}

// The label matters little when the result goes to setVariants, which renames tabs by position: X,
// Y, Z become A, B, C.
tl::PromptVariant variant(const QString& label, const QString& text, bool enabled = true)
{
    tl::PromptVariant v;
    v.label = label;
    v.text = text;
    v.enabled = enabled;
    return v;
}

TEST(PromptBox, NewBoxHasOneCleanTabAndTheFiveButtons)
{
    tl::PromptBox box(nullptr, true);
    box.resize(500, 120);
    box.show();
    ASSERT_EQ(box.variants().size(), 1);
    const tl::PromptVariant& v = box.variants()[0];
    EXPECT_EQ(v.label, "A");
    EXPECT_TRUE(v.enabled);
    EXPECT_TRUE(v.text.isEmpty());
    EXPECT_EQ(box.activeVariantIndex(), 0);
    // The width is 10 of left margin, 50 for the one tab and 30 for the add button.
    EXPECT_EQ(box.variantTabRow()->size(), QSize(90, 20));
    ASSERT_EQ(box.tabButtons().size(), 2);
    EXPECT_EQ(box.tabButtons()[0]->geometry(), QRect(10, 0, 50, 20));
    EXPECT_TRUE(box.tabButtons()[0]->isChecked());
    EXPECT_EQ(box.tabButtons()[1]->geometry(), QRect(60, 0, 30, 20));
    EXPECT_EQ(box.tabButtons()[1]->text(), "+");

    const QStringList texts{"s", "ai", "<", "+", "="};
    const QStringList tips{"Prompt settings", "AI Prompt Assistant", "Load prompt from picture",
                           "Add prompt to library", "Prompt history"};
    // The index is cast straight to ActionButton, so both lists must follow the order of that
    // enum.
    for (int i = 0; i < 5; ++i) {
        QAbstractButton* b = box.actionButton(tl::PromptBox::ActionButton(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), texts[i]);
        EXPECT_EQ(b->toolTip(), tips[i]);
    }

    // The editor fills the frame inside its border up to the buttons, which
    // stand at the frame's right edge; without them it takes their room.
    const int border = 3;
    const QWidget* buttons = box.buttonContainer();
    const QRect frame = box.combo()->rect();
    // A copy, not a reference: the check after the buttons are hidden compares the new width with
    // this one.
    const QRect editor = box.editor()->geometry();
    EXPECT_TRUE(frame.contains(editor));
    EXPECT_LE(editor.left(), border);
    EXPECT_LE(editor.top(), border);
    EXPECT_GE(editor.bottom(), frame.bottom() - border);
    EXPECT_TRUE(frame.contains(buttons->geometry()));
    EXPECT_GE(buttons->geometry().right(), frame.right() - border);
    EXPECT_LE(editor.right(), buttons->geometry().left());
    box.setActionButtonsVisible(false);
    EXPECT_GE(box.editor()->geometry().right(), frame.right() - border);
    EXPECT_GE(box.editor()->width(), editor.width() + buttons->width());

    // Without the tab row the frame takes the whole box and the editor follows it.
    const int withTabs = box.editor()->height();
    box.setAllowVariants(false);
    // The new height may only arrive once events have run, so the test waits for it, up to two
    // seconds. 120 is the full height of the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.combo()->height() == 120; }, 2000));
    EXPECT_GT(box.editor()->height(), withTabs);
    EXPECT_GE(box.editor()->geometry().bottom(), box.combo()->rect().bottom() - border);
}

TEST(PromptBox, ActionButtonsComeFromTheFactoryAndCanBeDimmed)
{
    QStringList clicked;
    // Returning nullptr from the factory leaves that button out; no default takes its place, and
    // actionButton() then yields nullptr.
    tl::PromptBox box(nullptr, true, [](tl::PromptBox::ActionButton which) -> QAbstractButton* {
        if (which == tl::PromptBox::AiAssistant)
            return nullptr; // left out everywhere
        auto* b = new QPushButton(QString("btn%1").arg(int(which)));
        if (which == tl::PromptBox::AddToLibrary) {
            QPixmap plus(12, 12);
            plus.fill(Qt::white);
            b->setIcon(plus);
            b->setIconSize(QSize(12, 12));
        }
        return b;
    });
    QObject::connect(&box, &tl::PromptBox::plusButtonClicked, [&] { clicked << "plus"; });
    QObject::connect(&box, &tl::PromptBox::backButtonClicked, [&] { clicked << "back"; });
    EXPECT_EQ(box.actionButton(tl::PromptBox::AiAssistant), nullptr);
    // The signal names differ from the enum names: AddToLibrary raises plusButtonClicked and
    // LoadFromPicture raises backButtonClicked.
    box.actionButton(tl::PromptBox::AddToLibrary)->click();
    box.actionButton(tl::PromptBox::LoadFromPicture)->click();
    EXPECT_EQ(clicked, (QStringList{"plus", "back"}));
    EXPECT_TRUE(box.tabButtons().last()->text().isEmpty()) << "the add button takes the library icon";
    EXPECT_FALSE(box.tabButtons().last()->icon().isNull());

    QAbstractButton* back = box.actionButton(tl::PromptBox::LoadFromPicture);
    box.setActionButtonState(tl::PromptBox::LoadFromPicture, tl::PromptBox::ActionButtonState(1));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(back->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    // Going from one dimmed state to another has to keep the effect already installed, hence the
    // comparison of pointers.
    box.setActionButtonState(tl::PromptBox::LoadFromPicture, tl::PromptBox::ActionButtonState(2));
    EXPECT_EQ(back->graphicsEffect(), effect);
    // Normal takes the effect off the button, and Qt deletes an effect it removes, so the effect
    // pointer must not be used after this call.
    box.setActionButtonState(tl::PromptBox::LoadFromPicture, tl::PromptBox::Normal);
    EXPECT_EQ(back->graphicsEffect(), nullptr);
    box.setActionButtonState(tl::PromptBox::AiAssistant, tl::PromptBox::Dimmed); // absent: ignored
    box.setActionButtonState(tl::PromptBox::ActionButton(9), tl::PromptBox::Dimmed);
}

TEST(PromptBox, VariantLabelsGoOnPastZZ)
{
    // Labels count like spreadsheet columns, base 26 without a zero. One letter covers 26 labels
    // (0 to 25), two letters 676 more (26 to 701), three letters 17576 more (702 to 18277), so
    // 18278 is the first with four. A negative index gives an empty label.
    const std::pair<int, QString> cases[] = {{-1, ""},   {0, "A"},    {1, "B"},     {25, "Z"},
                                             {26, "AA"}, {51, "AZ"},  {52, "BA"},   {701, "ZZ"},
                                             {702, "AAA"}, {18277, "ZZZ"}, {18278, "AAAA"}};
    for (const auto& [index, label] : cases)
        EXPECT_EQ(tl::PromptBox::generateVariantLabel(index), label) << index;
}

TEST(PromptBox, AddingSwitchingAndRemovingTabsKeepTextsLabelsAndSignalOrder)
{
    tl::PromptBox box(nullptr, true);
    VariantLog log(box);
    QStringList texts;
    QObject::connect(&box, &tl::PromptBox::promptTextChanged, [&](const QString& t) { texts << t; });

    box.setPromptText("first");
    box.addVariant();
    // A new tab is announced before it becomes active, and variantsChanged closes the sequence
    // once the switch is done.
    EXPECT_EQ(log.take(), (QStringList{"added(1)", "aboutToChange(0,1)", "changed(1,0)", "variantsChanged"}));
    EXPECT_EQ(box.activeVariantIndex(), 1);
    EXPECT_EQ(box.promptText(), "");
    box.setPromptText("second");
    box.addVariant();
    log.take();
    EXPECT_EQ(labels(box), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(tabTexts(box), (QStringList{"A", "B", "C", "+"}));
    // Three tabs: 10 + 3 * 50 puts the add button at 160, and its 30 brings the row to 190.
    EXPECT_EQ(box.variantTabRow()->width(), 190);
    EXPECT_EQ(box.tabButtons().last()->x(), 160);

    box.setActiveVariant(0);
    EXPECT_EQ(box.promptText(), "first");
    EXPECT_EQ(texts.last(), "first");
    EXPECT_EQ(log.take(), (QStringList{"aboutToChange(2,0)", "changed(0,2)"}));
    // An index out of range selects the first tab. Going to tab 1 beforehand makes each fall back
    // to 0 a real change.
    for (int bad : {-1, 3, 8}) {
        box.setActiveVariant(1);
        box.setActiveVariant(bad);
        EXPECT_EQ(box.activeVariantIndex(), 0) << bad;
    }
    box.setActiveVariant(0);
    // The log still holds the events of the loop above, so only a switch from 0 to 0 is searched
    // for, not an empty log.
    EXPECT_TRUE(log.take().filter("0,0").isEmpty()) << "no signals for the active tab";

    // Removing B relabels C; the tab keeps the text it had.
    box.setActiveVariant(2);
    box.setPromptText("third");
    log.take();
    box.removeVariant(1);
    // The active tab slides from index 2 to 1 without a change signal, since it is still the same
    // tab. Whoever stores the index has to read it again on variantsChanged.
    EXPECT_EQ(log.take(), QStringList{"variantsChanged"});
    EXPECT_EQ(labels(box), (QStringList{"A", "B"}));
    EXPECT_EQ(tabTexts(box), (QStringList{"A", "B", "+"}));
    // The index kept on the button must be renumbered along with the label, or it would still say
    // 2 here.
    EXPECT_EQ(box.tabButtons()[1]->property("variantIndex").toInt(), 1);
    EXPECT_EQ(box.activeVariantIndex(), 1);
    EXPECT_EQ(box.promptText(), "third");

    // Removing the active first tab of two: the other tab becomes active first.
    box.setActiveVariant(0);
    log.take();
    box.removeVariant(0);
    // The signals use the numbering from before the removal: the tab reported as 1 has index 0
    // once the call returns.
    EXPECT_EQ(log.take(), (QStringList{"aboutToChange(0,1)", "changed(1,0)", "variantsChanged"}));
    EXPECT_EQ(box.activeVariantIndex(), 0);
    EXPECT_EQ(labels(box), QStringList{"A"});
    EXPECT_EQ(box.variants()[0].text, "third");
    EXPECT_EQ(box.promptText(), "third");

    box.removeVariant(0);
    EXPECT_EQ(box.variants().size(), 1) << "the last tab is emptied, not removed";
    EXPECT_EQ(box.promptText(), "");
}

TEST(PromptBox, ResetAndReplaceRebuildTheTabs)
{
    tl::PromptBox box(nullptr, true);
    tl::PromptVariant x = variant("X", "one");
    x.aiModelId = "m1";
    x.pictureStates["ref1"].active = false;
    box.setVariants({x, variant("Y", "two", false), variant("Z", "three")});
    EXPECT_EQ(labels(box), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(tabTexts(box), (QStringList{"A", "B", "C", "+"}));
    EXPECT_EQ(box.promptText(), "one");
    EXPECT_EQ(box.variants()[0].aiModelId, "m1");

    VariantLog log(box);
    box.setActiveVariant(2);
    log.take();
    box.resetToSingleCleanTab();
    // Here variantsChanged comes before changed, the reverse of adding a tab, and there is no
    // aboutToChange. The old index 2 no longer exists when it is reported.
    EXPECT_EQ(log.take(), (QStringList{"variantsChanged", "changed(0,2)"}));
    ASSERT_EQ(box.variants().size(), 1);
    EXPECT_EQ(box.variants()[0].label, "A");
    EXPECT_TRUE(box.variants()[0].aiModelId.isEmpty());
    EXPECT_TRUE(box.variants()[0].pictureStates.isEmpty());
    EXPECT_EQ(box.promptText(), "");

    box.setVariants({variant("Q", "again"), variant("R", "more")});
    box.setActiveVariant(1);
    log.take();
    box.setVariants({});
    // An empty list still leaves one clean tab. The active index drops from 1 to 0, yet only
    // variantsChanged tells of it.
    EXPECT_EQ(log.take(), QStringList{"variantsChanged"});
    EXPECT_EQ(labels(box), QStringList{"A"});
    EXPECT_EQ(box.activeVariantIndex(), 0);
    EXPECT_EQ(box.promptText(), "");
}

TEST(PromptBox, NewTabsCopyPictureStatesAndMetadataStaysPerTab)
{
    tl::PromptBox box(nullptr, true);
    QMap<QString, tl::SnippetPictureVariant> states;
    states["ref2"].active = false;
    box.setVariantPictureVariants(0, states);
    box.setActiveVariantModel("id-a", "Model A");
    box.setActiveVariantRatio(16, 9);
    box.addVariant();
    // Picture states are taken over from the tab that was active when adding, while model and
    // ratio start unset: an empty id and 0.
    EXPECT_FALSE(box.getVariantPictureVariants(1).value("ref2").active);
    EXPECT_TRUE(box.variants()[1].aiModelId.isEmpty());
    EXPECT_EQ(box.variants()[1].aspectRatioW, 0);
    EXPECT_EQ(box.variants()[0].aiModelName, "Model A");
    EXPECT_EQ(box.variants()[0].aspectRatioH, 9);
    EXPECT_TRUE(box.getVariantPictureVariants(7).isEmpty());
    box.setVariantModelAndRatio(5, "x", "y", 1, 1); // invalid index: ignored
}

TEST(PromptBox, TabMenuOffersWhatTheTabAllows)
{
    tl::PromptBox box(nullptr, true);
    // A lone tab cannot be disabled, but it can be closed, which empties it.
    EXPECT_EQ(menuEntries(box, 0), (QStringList{"Close tab", "-", "Duplicate tab"}));

    box.setVariants({variant("", "a"), variant("", "b", false)});
    // Tab 0 is the only enabled one of the two, so neither "Disable tab" nor "Close tab" is
    // offered for it; the disabled tab 1 can be closed. Once tab 1 is enabled, tab 0 may be
    // switched off.
    EXPECT_EQ(menuEntries(box, 0), (QStringList{"Duplicate tab", "-", "Close All Tabs", "Close All Except This"}));
    EXPECT_EQ(menuEntries(box, 1), (QStringList{"Enable tab", "Close tab", "-", "Duplicate tab", "-",
                                                "Close All Tabs", "Close All Except This"}));
    triggerMenuEntry(box, 1, "Enable tab");
    EXPECT_TRUE(box.variants()[1].enabled);
    EXPECT_EQ(menuEntries(box, 0).first(), "Disable tab");
    triggerMenuEntry(box, 0, "Disable tab");
    EXPECT_FALSE(box.variants()[0].enabled);

    // Duplicating copies the tab, enabled, as a new active tab; no variantAdded.
    VariantLog log(box);
    triggerMenuEntry(box, 0, "Duplicate tab");
    EXPECT_EQ(log.take(), (QStringList{"aboutToChange(0,2)", "changed(2,0)", "variantsChanged"}));
    EXPECT_EQ(box.variants()[2].text, "a");
    EXPECT_TRUE(box.variants()[2].enabled);
    EXPECT_EQ(box.variants()[2].label, "C");

    // Tab 0 was disabled above, so keeping it alone must also enable it; otherwise no enabled tab
    // would remain.
    triggerMenuEntry(box, 0, "Close All Except This");
    ASSERT_EQ(box.variants().size(), 1);
    EXPECT_EQ(box.variants()[0].text, "a");
    EXPECT_TRUE(box.variants()[0].enabled) << "the kept tab is switched on";

    box.setPromptText("kept?");
    triggerMenuEntry(box, 0, "Close tab");
    EXPECT_EQ(box.variants().size(), 1);
    EXPECT_EQ(box.promptText(), "") << "closing the only tab empties it";

    box.setVariants({variant("", "a"), variant("", "b"), variant("", "c")});
    triggerMenuEntry(box, 1, "Close All Tabs");
    EXPECT_EQ(labels(box), QStringList{"A"});
    EXPECT_EQ(box.promptText(), "");
}

TEST(PromptBox, PromptLengthIsLimitedTo3000)
{
    tl::PromptBox box(nullptr, true);
    box.show();
    box.setPromptText(QString(3000, 'x'));
    box.editor()->moveCursor(QTextCursor::End);
    // The text is exactly at the limit with the cursor at its end, so the typed character must be
    // dropped.
    QTest::keyClick(box.editor(), Qt::Key_Y);
    EXPECT_EQ(box.promptText().size(), 3000);

    box.setPromptText(QString());
    QApplication::clipboard()->setText(QString(5000, 'p'));
    box.editor()->paste();
    // An oversized paste is cut to the first 3000 characters, not refused, and the stored variant
    // holds the same cut text as the editor.
    EXPECT_EQ(box.promptText(), QString(3000, 'p'));
    EXPECT_EQ(box.variants()[0].text.size(), 3000);
}

TEST(PromptBox, HistoryCaptionsWrapOntoTwoLinesAndEndInAnEllipsis)
{
    tl::PromptBox box(nullptr, true);
    box.resize(400, 100);
    box.show();
    QPushButton button;
    const QFontMetrics fm(button.font());
    auto words = [&](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i)
            w << "word";
        return w.join(' ');
    };
    const QString ell = QString(QChar(0x2026));

    // A long prompt fills the first line with as many words as the row
    // holds, within the box's width, and cuts the second with an ellipsis.
    box.configurePopupButton(&button, words(200), "seed");
    const QStringList lines = button.text().split('\n');
    ASSERT_EQ(lines.size(), 2) << button.text().toStdString();
    // The number of words per line depends on the font, so it is measured from the first result
    // and the expected captions below are built from it.
    const int perLine = int(lines[0].split(' ').size());
    ASSERT_GT(perLine, 2);
    EXPECT_EQ(lines[0], words(perLine));
    EXPECT_LE(fm.horizontalAdvance(lines[0]), box.combo()->width());
    // Three quarters of the width leaves slack for margins while still catching a line that breaks
    // far too early.
    EXPECT_GT(fm.horizontalAdvance(words(perLine + 1)), box.combo()->width() * 3 / 4) << "the line is filled";
    EXPECT_LE(fm.horizontalAdvance(lines[1]), box.combo()->width());
    EXPECT_TRUE(lines[1].endsWith(ell));
    // Both lines are drawn whole on the button.
    EXPECT_GE(button.height(), fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, button.text()).height());

    struct Case
    {
        QString text;
        QString caption;
    };
    // Line breaks in the prompt also end caption lines. When text is left over, the last word of
    // line two gives way to the ellipsis: perLine words become perLine - 1, and "two three"
    // becomes "two" because "four" is still to come. Blank lines are skipped, a single word too
    // wide for the row leaves just the ellipsis, and a prompt of spaces stays as it is.
    const Case cases[] = {
        {"short prompt", "short prompt"},
        {words(perLine + 2), words(perLine) + "\n" + words(2)},
        {words(3 * perLine), words(perLine) + "\n" + words(perLine - 1) + ell},
        {"one\ntwo three\nfour", "one\ntwo" + ell},
        {"one\n\ntwo", "one\ntwo"},
        {QString(400, 'x'), ell},
        {"  ", "  "},
    };
    for (const Case& c : cases) {
        box.configurePopupButton(&button, c.text, "seed");
        EXPECT_EQ(button.text(), c.caption) << c.text.left(60).toStdString();
        // The uncut prompt stays on the button, since the caption may have lost part of it.
        EXPECT_EQ(button.property("fullText").toString(), c.text);
    }
}

TEST(PromptBox, HistoryRowsAreRefittedOnResizeAndRemovedBySeed)
{
    tl::PromptBox box(nullptr, true);
    box.resize(400, 100);
    box.show();
    // 20 repeats of 18 characters, too long for two lines at the narrow width, so that extra width
    // shows up as extra text.
    const QString longText = QString("lorem ipsum dolor ").repeated(20);
    QList<QPushButton*> buttons;
    for (const QString& seed : QStringList{"s1", "s2", "s3"}) {
        auto* row = new QHBoxLayout;
        auto* b = new QPushButton;
        box.configurePopupButton(b, longText + seed, seed);
        row->addWidget(b);
        // Rows are put on top, so the popup shows s3 first, but the buttons list keeps the order
        // of creation and buttons[1] is s2.
        box.combo()->add_layout(row, true);
        buttons << b;
    }
    const QString narrow = buttons[0]->text();
    box.resize(800, 100);
    // Lets pending resize work run before the captions are compared.
    QCoreApplication::processEvents();
    EXPECT_GT(buttons[0]->text().size(), narrow.size()) << "wider box, longer caption";

    // QPointer turns null when the button is destroyed, which may happen only after a later pass
    // of the event loop, hence the wait. The plain pointer in buttons[1] is dangling from then on.
    QPointer<QPushButton> gone = buttons[1];
    // A seed without a row is passed over and does not stop the removal of the others.
    box.removePopupButtons({"s2", "unknown"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
    int rows = 0;
    // Counts only items that are layouts, as the container may hold other items besides the
    // history rows.
    for (int i = 0; i < box.combo()->containerLayout()->count(); ++i)
        rows += box.combo()->containerLayout()->itemAt(i)->layout() ? 1 : 0;
    EXPECT_EQ(rows, 2);
    box.removePopupButtons({});
}

} // namespace prompt_box_test
