/*
 * Drives two popup widgets through real shown windows: one opens a panel of text buttons with
 * callbacks, the other a popup whose rows are whole layouts. Each test fills its widget before
 * opening it, then checks content and visibility through the widget's own accessors.
 */
#include "popup_combos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(PromptChoiceCombo, ChoicesRunTheirFunctionAndCloseThePanel)
{
    tl::PromptChoiceCombo combo("caption", 200, 100, nullptr);
    combo.resize(240, 30);
    combo.show();
    QStringList chosen;
    tl::button_dark_flat* a = combo.add_button("first", [&](const QString& t) { chosen << t; });
    combo.add_button("second", {});
    EXPECT_EQ(combo.panel()->width(), 240) << "the panel is at least as wide as the combo";

    combo.showPopup();
    EXPECT_TRUE(combo.isPanelVisible());
    a->click();
    EXPECT_EQ(chosen, QStringList{"first"});
    EXPECT_FALSE(combo.isPanelVisible());

    // The click above closed the panel, so the first call opens it and the second has to act as a
    // toggle.
    combo.showPopup();
    combo.showPopup();
    EXPECT_FALSE(combo.isPanelVisible()) << "a second click closes the panel";
}

TEST(PromptPopupCombo, RowsGoOnTopOrAtTheEndAndAreRemovedWithTheirLayout)
{
    tl::PromptPopupCombo combo(QString(), nullptr);
    auto row = [](const QString& text) {
        auto* l = new QHBoxLayout;
        l->addWidget(new QLabel(text));
        return l;
    };
    combo.add_layout(row("old"), false);
    QHBoxLayout* top = row("new");
    combo.add_layout(top, true);
    combo.add_layout(row("last"), false);
    QVBoxLayout* rows = combo.containerLayout();
    auto textAt = [&](int i) {
        // Rows are nested layouts, not widgets, so the label is reached through layout(); the
        // unchecked cast relies on row() putting a QLabel first.
        return static_cast<QLabel*>(rows->itemAt(i)->layout()->itemAt(0)->widget())->text();
    };
    EXPECT_EQ(textAt(0), "new");
    EXPECT_EQ(textAt(1), "old");
    EXPECT_EQ(textAt(2), "last");
    const int before = rows->count();
    combo.remove_and_delete_item(top);
    EXPECT_EQ(rows->count(), before - 1);
    EXPECT_EQ(textAt(0), "old");

    combo.resize(300, 40);
    combo.show();
    combo.showPopup();
    ASSERT_TRUE(combo.popupWindow()->isVisible());
    EXPECT_GE(combo.popupWindow()->width(), 300);
    combo.hidePopup();
    EXPECT_FALSE(combo.popupWindow()->isVisible());
}
