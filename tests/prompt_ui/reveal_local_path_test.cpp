#include "reveal_local_path.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

TEST(RevealLocalPath, MissingFileIsReportedInAWarningBox)
{
    QString shown;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    closer.start();
    tl::revealLocalPathInSystemFileBrowser(nullptr, "/no/such/card.json");
    EXPECT_EQ(shown, "Quick Start|File does not exist:\n/no/such/card.json");

    shown.clear();
    tl::revealLocalPathInSystemFileBrowser(nullptr, "");
    EXPECT_TRUE(shown.isEmpty());
}
