/*
 * Reveals a path that does not exist and checks that exactly one warning box names it, then that
 * an empty path adds no second box; a scoped answerer records and confirms each box.
 */
#include "reveal_local_path.h"
#include "tl/app/message_box.h"

#include <gtest/gtest.h>

TEST(RevealLocalPath, MissingFileIsReportedInAWarningBox)
{
    QStringList shown;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        shown << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    tl::revealLocalPathInSystemFileBrowser(nullptr, "/no/such/card.json");
    EXPECT_EQ(shown, QStringList{"Quick Start|File does not exist:\n/no/such/card.json"});

    tl::revealLocalPathInSystemFileBrowser(nullptr, "");
    EXPECT_EQ(shown.size(), 1);
}
