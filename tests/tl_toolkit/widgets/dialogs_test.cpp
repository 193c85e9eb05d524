/*
 * Checks the fixed-size wait dialog and the blocking input dialogs. A tl::input_dialog call
 * returns only after its dialog closes, so the input tests first queue a callback with when_shown
 * and then make the call. The callback runs inside the dialog's own event loop, where it reads or
 * edits the dialog and ends it with accept or reject. The call then returns, and its result and ok
 * flag are compared with the expected ones. A callback that left the dialog open would hang the
 * test.
 */
#include "tl/widgets/dialog_please_wait.h"
#include "wait_until.h"
#include "tl/widgets/input_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace dialogs_test {

// Looks for the modal input dialog and tries again later until it is shown;
// each try is a copy, so nothing keeps itself alive.
struct act_on_dialog
{
    std::function<void(QInputDialog*)> act;
    void operator()() const
    {
        // activeModalWidget is null until the dialog is up, and qobject_cast turns null or another
        // widget type into null, so both cases fall through to the retry in 10 ms.
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            act(d);
            return;
        }
        QTimer::singleShot(10, *this);
    }
};

// Runs act on the next modal input dialog once it is shown.
void when_shown(std::function<void(QInputDialog*)> act)
{
    // The timer only queues the callback. It must be queued before the blocking call, because no
    // later line of the test runs while the dialog is open.
    QTimer::singleShot(0, act_on_dialog{std::move(act)});
}

// Sets the global style switch for one scope and puts the former value back, even when a failed
// ASSERT leaves the test early. Scopes may nest, since destruction runs in reverse order.
struct flat_switch
{
    explicit flat_switch(bool on) : old(tl::input_dialog::new_flat_style) { tl::input_dialog::new_flat_style = on; }
    ~flat_switch() { tl::input_dialog::new_flat_style = old; }
    bool old;
};

TEST(dialog_please_wait, fixed_geometry)
{
    dialog_please_wait d(nullptr, "Saving...", "Saving... please wait...");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.minimumSize(), QSize(285, 70));
    EXPECT_EQ(d.maximumSize(), QSize(285, 70));
    EXPECT_FALSE(d.isSizeGripEnabled());
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(d.windowFlags() & Qt::Tool);
    EXPECT_EQ(d.windowTitle(), "Saving...");
    auto* label = d.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Saving... please wait...");
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->styleSheet(), "font-size:14px;");
    // The layout may settle after the dialog is shown, hence the wait. The margins are 10 left,
    // right and top and 15 below: 10 + 265 + 10 = 285 and 10 + 45 + 15 = 70.
    EXPECT_EVENTUALLY((QRect(label->mapTo(&d, QPoint(0, 0)), label->size())) == (QRect(10, 10, 265, 45)), 5000);
}

TEST(input_dialog, cancel_values)
{
    bool ok = true;
    when_shown([](QInputDialog* d) {
        // The edit to 7 must be dropped on cancel: the call hands back the 3 it was given.
        d->setIntValue(7);
        d->reject();
    });
    EXPECT_EQ(tl::input_dialog::get_int(nullptr, "t", "l", 3, 0, 10, 1, &ok), 3);
    EXPECT_FALSE(ok);

    when_shown([](QInputDialog* d) { d->reject(); });
    EXPECT_EQ(tl::input_dialog::get_double(nullptr, "t", "l", 2.5, 0, 10, 2, &ok), 2.5);
    EXPECT_FALSE(ok);

    QString opened = "unset";
    when_shown([&](QInputDialog* d) {
        opened = d->textValue();
        d->reject();
    });
    // Index 5 is past the three items, so the editable box opens empty and cancelling returns an
    // empty string.
    EXPECT_EQ(tl::input_dialog::get_item(nullptr, "t", "l", {"a", "b", "c"}, 5, true, &ok), QString());
    EXPECT_EQ(opened, QString());

    when_shown([](QInputDialog* d) { d->reject(); });
    // With a valid index a cancel returns the item that was preselected, here item 1.
    EXPECT_EQ(tl::input_dialog::get_item(nullptr, "t", "l", {"a", "b", "c"}, 1, false, &ok), "b");

    when_shown([](QInputDialog* d) {
        d->setTextValue("typed");
        d->reject();
    });
    // isNull is stricter than a comparison with QString(), which an empty but non-null string
    // would also pass.
    EXPECT_TRUE(tl::input_dialog::get_text(nullptr, "t", "l", QLineEdit::Normal, "x", &ok).isNull());
    when_shown([](QInputDialog* d) { d->reject(); });
    EXPECT_TRUE(tl::input_dialog::get_multi_line_text(nullptr, "t", "l", "x", &ok).isNull());
    EXPECT_FALSE(ok);
}

TEST(input_dialog, accepted_values_styles_and_flags)
{
    flat_switch flat(false);
    bool ok = false;
    QString sheet;
    Qt::WindowFlags flags;
    QStringList buttons;
    when_shown([&](QInputDialog* d) {
        // Everything needed later is copied out here, since the dialog pointer is not to be used
        // after the call returns.
        sheet = d->styleSheet();
        flags = d->windowFlags();
        for (auto* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        d->setTextValue("new name");
        d->accept();
    });
    EXPECT_EQ(tl::input_dialog::get_text(nullptr, "Rename", "Name", QLineEdit::Normal, "old", &ok), "new name");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(sheet.contains("border-image:url(:/gui/button/dark_normal.png)"));
    EXPECT_TRUE(sheet.contains("border-image:url(:/gui/button/dark_pressed.png)"));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(buttons.contains("OK") || buttons.contains("&OK")) << buttons.join(",").toStdString();

    // The second switch saved false from the first one, so leaving the test restores false and
    // then the value from before the test.
    flat_switch on(true);
    when_shown([&](QInputDialog* d) {
        sheet = d->styleSheet();
        buttons.clear();
        for (auto* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        d->setIntValue(9);
        d->accept();
    });
    EXPECT_EQ(tl::input_dialog::get_int(nullptr, "t", "l", 3, 0, 10, 1, &ok), 9);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(sheet.contains("border-image:url(:/gui/button/"));

    when_shown([&](QInputDialog* d) {
        buttons.clear();
        for (auto* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        d->accept();
    });
    // The last two arguments replace the captions of the accept and reject buttons.
    tl::input_dialog::get_text(nullptr, "t", "l", QLineEdit::Normal, "x", &ok, {}, Qt::ImhNone, "Rename", "Keep");
    EXPECT_TRUE(buttons.contains("Rename"));
    EXPECT_TRUE(buttons.contains("Keep"));
}

} // namespace dialogs_test
