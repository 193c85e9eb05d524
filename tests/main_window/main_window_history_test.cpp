/*
 * Checks the prompt history pop-up against the JSON files behind it. Tests write entry files into
 * an emptied history folder, call populatePromptHistory to turn them into rows, and read those
 * rows back from the pop-up's layout. Lowering the limit or clicking a row's trash button must
 * leave rows, collection and files on disk in agreement.
 */
#include "prompt_library_fixture.h"

#include "popup_combos.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace main_window_history_test {

// A window over a history folder written before the pop-up is filled.
struct HistoryTest : PromptLibraryTest
{
    // The base fixture has already made the window when this body runs, and still holds it while
    // the destructor's body runs, so w can be used in both.
    HistoryTest() { QDir(w->data_folder_history).removeRecursively(); }
    ~HistoryTest() override { QDir(w->data_folder_history).removeRecursively(); }

    // An entry file as the request flow writes one; an empty date leaves the field out.
    void entry(QString const& text, QString const& datetime)
    {
        QJsonObject o;
        o["formatVersion"] = "2.8";
        o["name"] = text;
        o["text"] = text;
        o["uuid"] = "0";
        if (!datetime.isEmpty())
            o["datetime"] = datetime;
        // Needed because the constructor removed the folder; an existing one does no harm. The
        // text doubles as the file name, so it has to be unique and valid as one.
        QDir().mkpath(w->data_folder_history);
        QFile f(QDir(w->data_folder_history).filePath(text + ".json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
    }

    // The entry texts of the pop-up's rows, top first.
    QStringList history_rows() const
    {
        QStringList texts;
        QVBoxLayout* rows = w->prompt_box->combo()->containerLayout();
        // Rows are nested layouts; items that are widgets or spacers give a null layout() and are
        // skipped.
        for (int i = 0; i < rows->count(); ++i)
            if (QLayout* row = rows->itemAt(i)->layout())
                texts << row->itemAt(0)->widget()->property("fullText").toString();
        return texts;
    }

    // The number is the place within the row: 0 opens the entry, 1 is the trash button.
    QPushButton* history_button(QString const& text, int which) const
    {
        QVBoxLayout* rows = w->prompt_box->combo()->containerLayout();
        for (int i = 0; i < rows->count(); ++i)
            if (QLayout* row = rows->itemAt(i)->layout())
                if (row->itemAt(0)->widget()->property("fullText").toString() == text)
                    return qobject_cast<QPushButton*>(row->itemAt(which)->widget());
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }
};

TEST_F(HistoryTest, rows_are_newest_first_and_the_limit_trims_the_oldest_and_undated_first)
{
    // e01 ... e10 dated in order, two entries without a date.
    for (int i = 1; i <= 10; ++i)
        entry(QString("e%1").arg(i, 2, 10, QChar('0')), QString("2024-03-%1T10:00:00").arg(i, 2, 10, QChar('0')));
    entry("undated1", "");
    entry("undated2", "not a date");
    w->populatePromptHistory();
    QStringList rows = history_rows();
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first(), "e10");
    EXPECT_EQ(rows.mid(0, 10).last(), "e01");
    // Compared as a set, since the order of the two is left open. A date that cannot be read
    // counts as none.
    EXPECT_EQ(QSet<QString>(rows.begin() + 10, rows.end()), (QSet<QString>{"undated1", "undated2"}));

    // A limit at or above the count changes nothing.
    w->settings.setValue(vireo::settings::prompt_history_limit.name, 12);
    w->onPromptHistorySettingsChanged();
    EXPECT_EQ(history_rows(), rows);

    w->settings.setValue(vireo::settings::prompt_history_limit.name, 10);
    w->onPromptHistorySettingsChanged();
    EXPECT_EQ(w->history_collection->size(), 10);
    EXPECT_EQ(history_rows(), rows.mid(0, 10)) << "the undated ones go first, the others keep their order";
    // Trimming has to delete the file too, or the entry would be back at the next filling.
    EXPECT_FALSE(QFileInfo::exists(w->data_folder_history + "/undated1.json"));

    // Eight leaves e10 down to e03 and drops e02 and e01.
    w->settings.setValue(vireo::settings::prompt_history_limit.name, 8);
    w->onPromptHistorySettingsChanged();
    EXPECT_EQ(history_rows(), rows.mid(0, 8)) << "then the oldest dated";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HistoryTest, a_row_opens_its_entry_and_its_trash_button_deletes_only_that_entry)
{
    entry("a heron at dawn", "2024-03-01T10:00:00");
    entry("a fox in snow", "2024-03-02T10:00:00");
    w->populatePromptHistory();
    ASSERT_EQ(history_rows(), (QStringList{"a fox in snow", "a heron at dawn"}));

    history_button("a heron at dawn", 0)->click();
    EXPECT_EQ(w->prompt_box->promptText(), "a heron at dawn");

    history_button("a fox in snow", 1)->click();
    EXPECT_EQ(history_rows(), QStringList{"a heron at dawn"});
    EXPECT_EQ(w->history_collection->size(), 1);
    EXPECT_FALSE(QFileInfo::exists(w->data_folder_history + "/a fox in snow.json"));
    EXPECT_EQ(w->prompt_box->promptText(), "a heron at dawn") << "the editor keeps its prompt";
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace main_window_history_test
