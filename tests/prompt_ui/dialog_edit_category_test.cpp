/*
 * Exercises the dialog that renames a category: its checks on the typed name, its length counter
 * and its result. Each dialog gets the existing names and the current one, and a name is refused
 * when it is blank or belongs to another category. The error label and the field's style follow
 * the text as it changes, while OK decides whether the dialog closes as accepted. The name handed
 * back is trimmed, but the field itself is not.
 */
#include "dialog_edit_category.h"
#include "qt_print.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dialog_edit_category_test {

QPushButton* button(QDialog& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

const QStringList kExisting{"Portraits", "Landscapes", "Sketches"};

TEST(DialogEditCategory, OkWithTheCurrentNameAcceptsAtOnce)
{
    DialogEditCategory dialog(kExisting, "Portraits");
    EXPECT_EQ(dialog.windowTitle(), "Edit Category");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The dialog has not been shown, so isVisible would be false for every child; isHidden tells
    // whether the label was hidden explicitly.
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(dialog.counterLabel()->text(), "9/40");
    QPushButton* ok = button(dialog, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // exec blocks until the dialog closes, so the click is queued first and runs inside its event
    // loop.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.categoryName(), "Portraits");
}

TEST(DialogEditCategory, NamesAreCheckedWhileTypingAndOnOk)
{
    struct Case
    {
        QString text;
        QString message; // empty: accepted
        QString name;
    };
    const Case cases[] = {
        {"portraits", "", "portraits"}, // a case-only change is a new name
        {"Portraits", "", "Portraits"},
        {"  Night  ", "", "Night"},
        {"   ", "Category name cannot be empty.", ""},
        {"", "Category name cannot be empty.", ""},
        {"Landscapes", "A category with this name already exists.", "Landscapes"},
        {" Sketches ", "A category with this name already exists.", "Sketches"},
    };
    for (const Case& c : cases) {
        DialogEditCategory dialog(kExisting, "Portraits");
        dialog.nameEdit()->setText(c.text);
        EXPECT_EQ(dialog.nameEdit()->text(), c.text) << "the field keeps the blanks";
        // The counter counts the raw text, blanks included: "  Night  " gives 9/40 although the
        // name is only 5 long.
        EXPECT_EQ(dialog.counterLabel()->text(), QString("%1/40").arg(c.text.size()));
        EXPECT_EQ(dialog.errorLabel()->isHidden(), c.message.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(dialog.nameEdit()->styleSheet(), c.message.isEmpty() ? DialogEditCategory::getValidStyleSheet()
                                                                       : DialogEditCategory::getInvalidStyleSheet());
        dialog.onOkClicked();
        // A QDialog's result starts as Rejected, so a refused OK simply leaves it as it was.
        EXPECT_EQ(dialog.result(), c.message.isEmpty() ? QDialog::Accepted : QDialog::Rejected)
            << c.text.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialog.errorLabel()->text(), c.message);
        }
        // categoryName trims whether or not the name is accepted: " Sketches " is refused and
        // still reads "Sketches".
        EXPECT_EQ(dialog.categoryName(), c.name);
    }
}

TEST(DialogEditCategory, EmptyCurrentNameShowsItsMessageAtOnceAndLengthStopsAt40)
{
    DialogEditCategory dialog({}, "");
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    EXPECT_EQ(dialog.errorLabel()->text(), "Category name cannot be empty.");

    dialog.show();
    dialog.nameEdit()->setFocus();
    // Typed keys go through the field's length limit: of 45 characters the last 5 are lost. The
    // first one already clears the empty-name error.
    QTest::keyClicks(dialog.nameEdit(), QString(45, 'c'));
    EXPECT_EQ(dialog.nameEdit()->text(), QString(40, 'c'));
    EXPECT_EQ(dialog.counterLabel()->text(), "40/40");
    EXPECT_TRUE(dialog.errorLabel()->isHidden());

    button(dialog, "Cancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace dialog_edit_category_test
