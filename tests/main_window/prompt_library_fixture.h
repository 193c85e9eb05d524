/*
 * Gives each test a main window on cleared settings and emptied library folders, and removes both
 * again when the test ends. Tests put prompts in through the window's own collections and then
 * compare three views of the result: the collection in memory, the rows of a pop-up and the files
 * on disk. The steps made by fill and answer are handed a dialog when they run and act on it in
 * place of a user. What the window reveals or asks in a message box collects in lists that a test
 * can read afterwards.
 */
#pragma once

// A main window over an empty prompt library in the temporary data folder,
// with the file browser replaced and every message box recorded and answered.

#include "main_window.h"
#include "modal_driver.h"
#include "settings_keys.h"
#include "wait_until.h"

#include "dialog_edit_prompt.h"
#include "file_browser.h"
#include "prompt_box.h"
#include "prompt_library.h"

#include "tl/app/message_box.h"
#include "tl/widgets/native_button_combobox.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

class PromptLibraryTest : public ::testing::Test
{
protected:
    // Settings and folders are emptied before the window is built, so nothing left by an earlier
    // test is there when it starts. The revealer is also in place by then.
    PromptLibraryTest()
    {
        QSettings settings;
        settings.clear();
        settings.setValue(vireo::settings::start_tour.name, false);
        data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(data + "/library").removeRecursively();
        QDir(data + "/quickstart").removeRecursively();
        platform::set_file_browser_revealer([this](QString const& path) {
            revealed << path;
            return true;
        });
        w = std::make_unique<MainWindow>();
        // The path comes from the window, so it can be read only once the window exists.
        library = w->data_folder_library;
    }
    ~PromptLibraryTest() override
    {
        // The window goes first, while the revealer and the folders are still there. The revealer
        // holds this and must be taken out before the fixture dies.
        w.reset();
        platform::set_file_browser_revealer({});
        QDir(data + "/library").removeRecursively();
        QDir(data + "/quickstart").removeRecursively();
        QSettings().clear();
    }

    // A prompt written into the library as the window saves one.
    tl::Snippet save(QString const& category, QString const& name, QString const& text,
                     QDateTime datetime = QDateTime())
    {
        tl::PromptSaveRequest request;
        request.category = category;
        request.name = name;
        request.fallbackText = text;
        request.datetime = datetime;
        tl::PromptSaveResult const result =
            tl::savePromptRequest(w->collectionForLibraryCategory(category), std::move(request));
        // An EXPECT, because ASSERT needs a function that returns void; the snippet is returned
        // even after a failure.
        EXPECT_TRUE(result.success) << name.toStdString();
        return result.snippet;
    }

    // The first button's text of every row of a select's pop-up.
    static QStringList rows(tl::native_button_combobox* select)
    {
        QStringList texts;
        // Items of the pop-up that are not layouts, such as plain widgets, are passed over.
        QLayout* popup = select->container_layout;
        for (int i = 0; i < popup->count(); ++i)
            if (QLayout* row = popup->itemAt(i)->layout())
                if (auto* b = qobject_cast<QPushButton*>(row->itemAt(0)->widget()))
                    texts << b->text();
        return texts;
    }

    // The button of the row whose name is name: 0 the name, 1 edit, 2 remove.
    static QPushButton* row_button(tl::native_button_combobox* select, QString const& name, int which)
    {
        QLayout* popup = select->container_layout;
        for (int i = 0; i < popup->count(); ++i)
            if (QLayout* row = popup->itemAt(i)->layout())
                if (auto* b = qobject_cast<QPushButton*>(row->itemAt(0)->widget()); b && b->text() == name)
                    return qobject_cast<QPushButton*>(row->itemAt(which)->widget());
        // The failure is recorded but the test runs on, so the caller still gets a null pointer.
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    QStringList names_in(QString const& category)
    {
        QStringList names;
        if (tl::SnippetCollection* c = w->library_collection[category])
            for (tl::Snippet const& s : c->items())
                names << s.name;
        // Sorted so that a test can compare names without depending on the order in the
        // collection; duplicates stay.
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    // The prompt files of a category folder, without the index.
    QStringList files_in(QString const& folder) const
    {
        QStringList files = QDir(library + "/" + folder).entryList({"*.json", "*.zip"}, QDir::Files, QDir::Name);
        // The index ends in .json as well, so the name filter lets it through.
        files.removeAll("snippets.index.json");
        return files;
    }

    static QByteArray bytes_of(QString const& path)
    {
        // A file that cannot be opened and an empty file both give an empty array.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static DialogEditPrompt& prompt_dialog(QDialog& d)
    {
        auto* dialog = qobject_cast<DialogEditPrompt*>(&d);
        EXPECT_NE(dialog, nullptr) << d.windowTitle().toStdString();
        return *dialog;
    }

    // Fills category and name and presses OK.
    static vireo_test::modal_driver::step fill(QString const& category, QString const& name)
    {
        // Captured by value, since the step runs after fill has returned.
        return [category, name](QDialog& d) {
            DialogEditPrompt& dialog = prompt_dialog(d);
            dialog.setCategoryName(category);
            dialog.setPromptName(name);
            dialog.onOkClicked();
        };
    }

    // Presses a button of the "Prompt already exists" question.
    static vireo_test::modal_driver::step answer(QString const& button)
    {
        return [button](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Prompt already exists");
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == button) {
                    // Returns straight after the click, because the dialog has been answered and
                    // its other buttons no longer matter.
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << button.toStdString();
            // Closes the dialog, so a button text that matches nothing ends as a failure and not
            // as a dialog left waiting.
            d.reject();
        };
    }

    QString data;
    QString library;
    QStringList revealed;
    QStringList boxes;
    // As a member initialiser this is active before the constructor body runs, so boxes raised
    // while the window is being built are recorded too. It uses boxes, which must stay declared
    // above it.
    tl::scoped_message_box_answerer answerer{[this](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    }};
    std::unique_ptr<MainWindow> w;
};
