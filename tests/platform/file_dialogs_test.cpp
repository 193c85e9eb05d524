/*
 * Tests the folder a file dialog starts in, then drives a real folder dialog to check that it
 * accepts the shown folder straight away.
 */
#include "file_dialogs.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

TEST(FileDialogs, DialogsOpenInsideTheFolderWithAnEmptyNameField)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Gives the dialog a subfolder to list, which must not end up as the choice.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("inner"));
    EXPECT_EQ(platform::file_dialog_start_in(tmp.path()), tmp.path());
    // A folder not made yet opens its nearest existing parent.
    EXPECT_EQ(platform::file_dialog_start_in(tmp.path() + "/Pictures/2026"), tmp.path());

    std::unique_ptr<QFileDialog> dialog(platform::make_folder_dialog(nullptr, "Select Project Folder", tmp.path()));
    // Qt's own dialog is needed, as a native one has no child widgets to find by object name.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Canonical paths, since the temporary folder may be reached through a link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().isEmpty());

    // "Choose" takes the folder shown, without a click on a folder first.
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(buttons);
    // The button is found by its role, whatever its label says.
    QPushButton* choose = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(choose);
    EXPECT_TRUE(choose->isEnabled());
    choose->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QDir(dialog->selectedFiles().at(0)).canonicalPath(), QDir(tmp.path()).canonicalPath());
}
