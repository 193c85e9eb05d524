#pragma once

// A shown main window with the display ready and a temporary project folder
// to put pictures in; settings cleared before and after.

#include "main_window.h"
#include "wait_until.h"
#include "scrollarea_with_events.h"

#include "ref_image_bar.h"

#include "tl/widgets/button_dark.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

struct ProjectWindowTest : ::testing::Test
{
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EVENTUALLY(window->display_ready, 5000);
    }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }

    // A small PNG of one colour in the project folder (or another folder).
    QString picture(QString const& name, QColor colour = QColor(90, 140, 200), QString folder = QString())
    {
        QImage image(48, 32, QImage::Format_ARGB32);
        image.fill(colour);
        QString const path = QDir(folder.isEmpty() ? dir.path() : folder).filePath(name);
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return path;
    }

    // Pastes a 20 x 10 picture as image data, as the clipboard would.
    void paste_picture()
    {
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QMimeData mime;
        mime.setImageData(image);
        window->load_mime(&mime, Qt::NoModifier);
    }

    QString folder() const { return QDir(dir.path()).absolutePath(); }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};
