/*
 * Checks which buttons, labels and default a message box gets, what its calls return, and when
 * they are logged. Most tests install a scoped_message_box_answerer, which receives the finished
 * box and supplies the reply without the box being shown. Two tests use no answerer and drive a
 * real modal box instead, through a zero timer that fires inside the box's own event loop. The
 * answerer, the verbose flag and the log hook are global, so each is undone before its test ends.
 */
#include "tl/app/message_box.h"
#include "tl/app/qt_message_handler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace message_box_test {

using Button = QMessageBox::StandardButton;

// What the answerer saw of the box.
struct seen_box
{
    QList<Button> buttons;
    QStringList labels;
    Button default_button = QMessageBox::NoButton;
    // Starts as true so that the check for a hidden box fails if the answerer never ran.
    bool visible = true;
    QString title, text;
};

seen_box inspect(QMessageBox& box)
{
    seen_box seen;
    for (QAbstractButton* b : box.buttons()) {
        seen.buttons << box.standardButton(b);
        seen.labels << b->text();
    }
    // The order of buttons in a box depends on the platform's layout. Sorting by value makes it
    // fixed: Yes (0x4000) comes before No (0x10000).
    std::sort(seen.buttons.begin(), seen.buttons.end());
    // A box without a default button leaves the field at NoButton.
    if (QPushButton* d = box.defaultButton())
        seen.default_button = box.standardButton(d);
    seen.visible = box.isVisible();
    seen.title = box.windowTitle();
    seen.text = box.text();
    return seen;
}

// A default that is given is kept; with NoButton, the expected default is Ok, even beside Cancel.
// The second case also shows that the reply decides the result: the default is Cancel, yet the
// call returns the answerer's Ok.
TEST(MessageBox, default_button_choice)
{
    struct default_case
    {
        QMessageBox::StandardButtons buttons;
        Button given_default;
        Button expected_default;
    };
    const default_case cases[] = {
        {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::Ok},
    };
    for (auto const& c : cases) {
        seen_box seen;
        tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
            seen = inspect(box);
            return QMessageBox::Ok;
        });
        EXPECT_EQ(tl::message_box::warning(nullptr, "t", "x", c.buttons, c.given_default), QMessageBox::Ok);
        EXPECT_EQ(seen.default_button, c.expected_default) << int(c.buttons);
        EXPECT_FALSE(seen.visible);
    }
}

TEST(MessageBox, labelled_question_returns_the_chosen_button)
{
    for (Button choice : {QMessageBox::Yes, QMessageBox::No}) {
        seen_box seen;
        tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
            seen = inspect(box);
            return choice;
        });
        Button result = tl::message_box::question(nullptr, "Quit?", "Really?", "Quit now", "Continue working");
        EXPECT_EQ(result, choice);
        EXPECT_EQ(seen.buttons, (QList<Button>{QMessageBox::Yes, QMessageBox::No}));
        EXPECT_TRUE(seen.labels.contains("Quit now") && seen.labels.contains("Continue working")) << seen.labels.join(",").toStdString();
        EXPECT_EQ(seen.title, "Quit?");
        EXPECT_EQ(seen.text, "Really?");
    }
}

// Labels are collected by standard button and not by position, so the test holds for any button
// layout.
TEST(MessageBox, four_labels_go_to_yes_no_yes_to_all_no_to_all)
{
    QMap<Button, QString> labels;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons())
            labels[box.standardButton(b)] = b->text();
        return QMessageBox::NoToAll;
    });
    EXPECT_EQ(tl::message_box::question(nullptr, "t", "x", "y", "n", "ya", "na"), QMessageBox::NoToAll);
    EXPECT_EQ(labels.value(QMessageBox::Yes), "y");
    EXPECT_EQ(labels.value(QMessageBox::No), "n");
    EXPECT_EQ(labels.value(QMessageBox::YesToAll), "ya");
    EXPECT_EQ(labels.value(QMessageBox::NoToAll), "na");
}

// The box has only an Ok button, yet closing it returns Cancel, so a caller can tell a dismissed
// box from a confirmed one.
TEST(MessageBox, closing_without_a_button_gives_cancel)
{
    // With an answerer in place no modal box would open, and the timer below would find nothing to
    // close.
    ASSERT_FALSE(tl::message_box::has_answerer());
    bool closed = false;
    // Queued before the call because information() blocks until the box is closed.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            closed = true;
            box->reject();
        }
    });
    EXPECT_EQ(tl::message_box::information(nullptr, "t", "x", QMessageBox::Ok), QMessageBox::Cancel);
    // Proves that the result came from reject() on a real box.
    EXPECT_TRUE(closed);
}

TEST(MessageBox, clicking_a_shown_button_returns_it)
{
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(tl::message_box::question(nullptr, "t", "x"), QMessageBox::No);
}

// The first call must log nothing. The second, with verbose set, must log exactly one debug line
// that begins with the quoted title and text.
TEST(MessageBox, logs_results_only_when_verbose)
{
    QStringList logged;
    // Without the handler, Qt's messages would not pass through the hook that fills the list.
    tl::install_qt_message_handler(true, false);
    tl::log_message_hook() = [&](QString const& text) { logged << text; };
    tl::scoped_message_box_answerer answer([](QMessageBox&) { return QMessageBox::Ok; });

    tl::message_box::information(nullptr, "Title", "Text");
    EXPECT_TRUE(logged.isEmpty());

    tl::message_box::verbose = true;
    tl::message_box::information(nullptr, "Title", "Text");
    // Flag, hook and handler are reset before the ASSERT, which could otherwise leave the test
    // with the hook still referring to the local list.
    tl::message_box::verbose = false;
    tl::log_message_hook() = nullptr;
    tl::install_qt_message_handler(false, false);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().startsWith("Debug: MessageBox \"Title\" \"Text\": ")) << logged.front().toStdString();
}

TEST(MessageBox, answerer_is_off_by_default_and_restored_after_scope)
{
    EXPECT_FALSE(tl::message_box::has_answerer());
    {
        tl::scoped_message_box_answerer answer([](QMessageBox&) { return QMessageBox::Ok; });
        EXPECT_TRUE(tl::message_box::has_answerer());
    }
    EXPECT_FALSE(tl::message_box::has_answerer());
}

} // namespace message_box_test
