/*
 * Tests the flat list that the Quick Start model builds from a library of prompt files. Each row
 * is a prompt (entry type 0), a category header (1) or the add row of editor mode (2), with the
 * prompts of a group following their header. The tests load a library, attach it with
 * setCollection() and read the rows through roles. Model resets are counted with signal spies,
 * since a change of mode, collection or library content shows up as a reset.
 */
#include "quick_start_prompt_model.h"
#include "quick_start_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quick_start_prompt_model_test {
using namespace quick_start_test;

using Model = QuickStartPromptModel;

// "type:title" per row, e.g. "1:A 0:x 2:".
QString rowsOf(const Model& model)
{
    // Titles are joined with spaces and not quoted, so the titles in these tests are single words
    // to keep the result readable. The add row has no title and comes out as "2:".
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i, 0);
        out << index.data(Model::EntryTypeRole).toString() + ":" + index.data(Model::TitleRole).toString();
    }
    return out.join(' ');
}

TEST(QuickStartPromptModel, GroupsByTrimmedCategoryAndSortsCaseInsensitively)
{
    // Six prompts in two folders give three groups. "b" and "  b \t" meet in one group after
    // trimming, while the empty and the blank category both end up under Uncategorized. Ignoring
    // case matters for the group order: by character code, "U" would come before "b".
    Library lib;
    // Folders do not decide the group: "b" spreads over two folders.
    lib.add({"one", "1.json", "beta", "b", "", ""});
    lib.add({"one", "2.json", "Alpha", "b", "", ""});
    lib.add({"one", "3.json", "first", "A", "", ""});
    lib.add({"two", "4.json", "gamma", "  b \t", "", ""});
    lib.add({"two", "5.json", "loose", "", "", ""});
    lib.add({"two", "6.json", "blank", "   ", "", ""});
    lib.load();

    Model model;
    model.setCollection(&lib.multi);
    // The fallback group sorts by its text like any key (U after b).
    EXPECT_EQ(rowsOf(model), "1:A 0:first 1:b 0:Alpha 0:beta 0:gamma 1:Uncategorized 0:blank 0:loose");

    // A prompt row keeps its category field as stored; its header has the trimmed key.
    const QModelIndex gamma = model.index(5, 0);
    // Row 5 is gamma: A and first are rows 0 and 1, the b header is row 2, and Alpha and beta are
    // rows 3 and 4.
    EXPECT_EQ(gamma.data(Model::CategoryRole).toString(), "  b \t");
    EXPECT_EQ(model.index(2, 0).data(Model::CategoryRole).toString(), "b");
    EXPECT_EQ(model.index(2, 0).data(Model::SeedRole).toString(), "");
}

TEST(QuickStartPromptModel, RolesCarryThePromptAndTheCollectionAsObject)
{
    Library lib;
    const QString path =
        lib.add({"Portraits", "p.json", "Window light", "Portraits", "Soft light", "data:image/png;base64,AA"});
    lib.load();
    Model model;
    model.setCollection(&lib.multi);
    ASSERT_EQ(model.rowCount(), 2);

    const QHash<int, QByteArray> names = model.roleNames();
    // The numbers are written out on purpose of the check: they start at Qt::UserRole + 1 = 257,
    // so reordering or inserting a role breaks this comparison even if the names stay the same.
    const QHash<int, QByteArray> expected = {{257, "title"},      {258, "description"}, {259, "thumbnailData"},
                                             {260, "jsonPath"},   {261, "seed"},        {262, "category"},
                                             {263, "collection"}, {264, "entryType"}};
    EXPECT_EQ(names, expected);

    const QModelIndex row = model.index(1, 0);
    EXPECT_EQ(row.data(257).toString(), "Window light");
    EXPECT_EQ(row.data(258).toString(), "Soft light");
    EXPECT_EQ(row.data(259).toString(), "data:image/png;base64,AA");
    EXPECT_EQ(QFileInfo(row.data(260).toString()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(row.data(261).toString(), lib.multi["Portraits"]->items().first().seed);
    EXPECT_FALSE(row.data(261).toString().isEmpty());
    EXPECT_EQ(row.data(262).toString(), "Portraits");
    const QVariant collection = row.data(263);
    // The stored type is checked separately, because value<QObject*>() would also convert a
    // pointer to a derived class and hide the difference.
    ASSERT_EQ(collection.userType(), qMetaTypeId<QObject*>());
    EXPECT_EQ(collection.value<QObject*>(), lib.multi["Portraits"]);
    EXPECT_EQ(row.data(264).toInt(), 0);
    // A header belongs to no single collection, since its group may spread over several folders.
    EXPECT_EQ(model.index(0, 0).data(263).value<QObject*>(), nullptr);

    // Other roles, bad rows and a parent give nothing.
    for (int role : {int(Qt::DisplayRole), int(Qt::UserRole), 265})
        EXPECT_FALSE(row.data(role).isValid()) << role;
    EXPECT_FALSE(model.data(QModelIndex(), 257).isValid());
    EXPECT_FALSE(model.data(model.index(7, 0), 257).isValid());
    // The model is a flat list, so a row has no children.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST(QuickStartPromptModel, EditorModeAddsTheAddRowAndRebuildsOncePerChange)
{
    Model model;
    EXPECT_EQ(model.rowCount(), 0);
    // The spy counts one reset for each real change: switching on gives 1, switching on again adds
    // nothing, and switching off gives 2.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setEditorMode(true);
    EXPECT_EQ(rowsOf(model), "2:");
    model.setEditorMode(true);
    EXPECT_EQ(resets.count(), 1);
    model.setEditorMode(false);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);

    Library lib;
    lib.add({"x", "a.json", "a", "Cat", "", ""});
    lib.load();
    model.setEditorMode(true);
    model.setCollection(&lib.multi);
    EXPECT_EQ(rowsOf(model), "1:Cat 0:a 2:");
    // Attaching the library has reset the model, so the count starts afresh before the same
    // collection is set again.
    resets.clear();
    model.setCollection(&lib.multi);
    EXPECT_EQ(resets.count(), 0);
}

TEST(QuickStartPromptModel, FollowsTheLibraryUntilDetached)
{
    Library lib;
    lib.add({"x", "a.json", "a", "Cat", "", ""});
    lib.load();
    Model model;
    model.setCollection(&lib.multi);
    ASSERT_EQ(model.rowCount(), 2);

    lib.add({"x", "b.json", "b", "Cat", "", ""});
    lib.multi.reloadCategoryFromDirectoryLayout(lib.root(), "x", 1, tl::SnippetLoadDepth::Full);
    // The spy can be made after the reload call because the reset arrives later, through the event
    // loop that wait() runs. A reset inside the call itself would be missed, and the wait would
    // time out.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(resets.wait(5000));
    EXPECT_EQ(rowsOf(model), "1:Cat 0:a 0:b");

    model.setCollection(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    // Detaching empties the model with a reset of its own, so that one is cleared first. The load
    // that follows still finds both files, and an attached model would show three rows again.
    resets.clear();
    lib.load();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace quick_start_prompt_model_test
