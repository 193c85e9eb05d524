/*
 * Checks the About dialog, the credits window opened from it, and the clickable label that leads
 * from one to the other. Widgets are found in live dialogs with findChild and read directly. A
 * modal dialog blocks its caller, so the helpers start a timer first, and its callback inspects
 * the open window and closes it. The logo is found through a name in global storage and stays
 * loaded for the run, so two tests set or erase that name before they build a dialog.
 */
#include "tl/core/global_storage.h"
#include "tl/widgets/clickable_label.h"
#include "tl/widgets/dialog_3rd_part_lib_info.h"
#include "tl/widgets/dialog_about.h"
#include "tl/widgets/label.h"
#include "tl/widgets/library_versions.h"

#include "tl_toolkit/exiftool_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace dialog_about_test {

TEST(DialogAbout, LogoKeepsItsAspectAtTheGivenHeight)
{
    struct row
    {
        QSize logo;
        int height;
        QSize expected;
    };
    // The width follows the aspect and is cut to a whole number: 569 * 50 / 77 = 369.5 gives 369.
    // An image with no width or height gives width 0 at the wanted height. The last row would be
    // 100000000 wide; it is capped at 999999, and the height that keeps the aspect is then below 1
    // and becomes 0.
    for (const row& r : {row{{569, 77}, 50, {369, 50}}, row{{100, 100}, 50, {50, 50}}, row{{0, 0}, 50, {0, 50}},
             row{{569, 0}, 50, {0, 50}}, row{{569, 77}, 0, {0, 0}}, row{{2000000, 1}, 50, {999999, 0}}})
        EXPECT_EQ(tl::dialog_about::logo_label_size(r.logo, r.height), r.expected)
            << r.logo.width() << "x" << r.logo.height() << " at " << r.height;
}

TEST(DialogAbout, BuildsAndPaintsWithoutALogo)
{
    // Under CTest each test has a process of its own, so no logo was loaded
    // before and the missing default path is the one taken.
    tl::global_strings::erase("image_logo");
    tl::dialog_about about(nullptr, true, QString(), 70, 20);
    auto* logo = about.findChild<QWidget*>("logobg")->findChild<tl::label*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), tl::dialog_about::logo_label_size(tl::dialog_about::logo().size(), 50));
    // A logo loaded earlier in the same process would still be there, so the empty size is
    // expected only when there is none.
    if (tl::dialog_about::logo().isNull()) {
        EXPECT_EQ(logo->size(), QSize(0, 50));
    }
    EXPECT_FALSE(about.grab().isNull());
}

TEST(DialogAbout, BuildsBannerVersionAndLibraryLine)
{
    // The program's logo, unless an earlier dialog of this run already loaded one.
    tl::global_strings::insert("image_logo", ":/images/Logo.png");
    tl::dialog_about about(nullptr, true, "#logobg{background-color:rgb(25,25,25);}", 70, 20);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_FALSE(about.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* banner = about.findChild<QWidget*>("logobg");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->height(), 97);
    auto* logo = banner->findChild<tl::label*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), tl::dialog_about::logo_label_size(tl::dialog_about::logo().size(), 50));
    about.grab(); // paints with or without a logo

    QStringList texts;
    for (auto* l : about.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QCoreApplication::applicationVersion() + " - 64 Bit")) << texts.join("|").toStdString();
    // Fixed in size, with room to spare around every line of text.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_GT(about.width(), about.sizeHint().width());
    EXPECT_GE(about.height(), about.minimumSizeHint().height());
    // Label widths are final only after the layout has run, which showing the dialog brings about.
    about.show();
    for (auto* l : about.findChildren<QLabel*>()) {
        if (!l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
        }
    }

    auto* line = about.findChild<tl::clickable_label*>();
    ASSERT_NE(line, nullptr);
    QWidget* called_with = nullptr;
    // Replaces the hook, so the press reports the parent it was given instead of opening a modal
    // window that would block the test.
    about.show_3rdparty_libs = [&](QWidget* parent) { called_with = parent; };
    QTest::mousePress(line, Qt::LeftButton);
    EXPECT_EQ(called_with, &about);
}

// The centres of two rectangles lie within a pixel of each other.
bool centred_on(const QRect& shown, const QRect& on)
{
    // QRect::center() works in whole pixels: a width of 40 from 0 has its centre at 19, a width of
    // 41 at 20. Hence the tolerance of one.
    const QPoint gap = shown.center() - on.center();
    return std::abs(gap.x()) <= 1 && std::abs(gap.y()) <= 1;
}

// Runs the dialog and reports where it was while open.
QRect run_centred_on(tl::dialog_about& about, QWidget& on)
{
    QRect shown;
    // The zero timer fires once exec has started its event loop, so the geometry is read while the
    // dialog is open. The reject() call ends that loop; without it exec would not return.
    QTimer::singleShot(0, &about, [&] {
        shown = about.geometry();
        EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
        about.reject();
    });
    about.exec_centered_on(&on);
    return shown;
}

TEST(DialogAbout, CentresOnTheWindowOnlyWhenItStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    tl::dialog_about about(nullptr, true, QString(), 70, 20);
    const QSize size = about.size();

    QWidget window;
    // The window is 40 wider and 60 higher than the dialog, so the centred dialog sits 20 and 30
    // pixels inside it and stays on the screen, provided the screen has room for the window.
    window.setGeometry(screen.left() + 10, screen.top() + 10, size.width() + 40, size.height() + 60);
    const QRect centred = run_centred_on(about, window);
    EXPECT_EQ(centred.size(), size);
    EXPECT_TRUE(centred_on(centred, window.geometry())) << centred.x() << "," << centred.y();

    // Centred on a window at the screen's corner it would leave the screen:
    // it stays where it was, whole on the screen.
    tl::dialog_about other(nullptr, true, QString(), 70, 20);
    other.move(screen.topLeft() + QPoint(30, 30));
    // Where it shows, once placed by the platform (frame margins included).
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QRect before = other.geometry();
    other.hide();
    // The centre of this 40 x 40 window is about one pixel from the screen's corner, so a dialog
    // centred there would be largely off the screen.
    window.setGeometry(screen.right() - 20, screen.bottom() - 20, 40, 40);
    const QRect cornered = run_centred_on(other, window);
    EXPECT_FALSE(centred_on(cornered, window.geometry()));
    EXPECT_EQ(cornered, before);
    EXPECT_TRUE(screen.contains(cornered));
}

// Opens the credits window through the dialog's hook and reads its entries.
QStringList credits(bool exiftool, bool image_libraries, QPointer<QDialog>* window_out = nullptr)
{
    tl::dialog_about about(nullptr, true, QString(), 70, 20);
    // Installs the built-in credits window as the show_3rdparty_libs hook that is called below.
    about.default_3rdparty_libs(exiftool, image_libraries);
    QStringList names;
    QPointer<QDialog> window;
    // Polls: asking ExifTool for its version runs events before the window is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The cast gives null while there is no modal window or a different one is active, and the
        // timer then tries again.
        window = qobject_cast<tl::dialog_3rd_part_lib_info*>(QApplication::activeModalWidget());
        if (!window)
            return;
        closer.stop();
        // Entry titles are told apart from other labels by the word bold in their style sheet, so
        // restyling the titles would empty this list.
        for (auto* l : window->findChildren<QLabel*>())
            if (l->styleSheet().contains("bold"))
                names << l->text();
        window->close();
    });
    closer.start(5);
    // Blocks until the timer callback has closed the window, so the names are complete afterwards.
    about.show_3rdparty_libs(&about);
    // Handed back as a QPointer so that the caller can see whether closing also deleted the
    // window.
    if (window_out)
        *window_out = window;
    return names;
}

TEST(DialogAbout, CreditsListTheLinkedLibrariesWithRunTimeVersions)
{
    QPointer<QDialog> window;
    EXPECT_EQ(credits(false, false, &window), QStringList{"Qt " + QString(qVersion())});
    EXPECT_TRUE(window.isNull()); // deleted when closed

    const QStringList all = credits(true, true);
    // The indexes below depend on this count and on the order of the entries, so a wrong count
    // stops the test here.
    ASSERT_EQ(all.size(), 7) << all.join("|").toStdString();
    // Asks the real tool for its version, so this test needs an ExifTool that can be run.
    const QString exiftool = QString::fromUtf8(exiftool_test::run({"-ver"}));
    EXPECT_EQ(all[1], "ExifTool " + exiftool);
    // Accepts a name of one or two words, then a number of two or three parts; in "Little CMS" the
    // optional group takes the second word. With no end anchor, further text may follow.
    const QRegularExpression numbered(R"(^\S+( \S+)? \d+\.\d+(\.\d+)?)");
    for (const QString& entry : all)
        EXPECT_TRUE(numbered.match(entry).hasMatch()) << entry.toStdString();
    EXPECT_TRUE(all[2].startsWith("FreeImage "));
    EXPECT_EQ(all[4], "Little CMS " + tl::little_cms_runtime_version());
    EXPECT_EQ(all[6], QString("zlib ") + tl::zlib_runtime_version());
}

TEST(DialogAbout, LicenceTextComesFromItsResourceOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("licence.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The umlaut is written as UTF-8, so the comparison below also covers how the file is decoded.
    file.write(QString("Lizenz für alle").toUtf8());
    file.close();

    tl::dialog_3rd_part_lib_info window;
    window.add_library({"With licence", "text", path});
    window.add_library({"Missing licence", "text", ":/no/licence.txt"});
    window.add_library({"No licence", "text", QString()});
    const auto boxes = window.findChildren<QTextEdit*>();
    // Three libraries give two boxes: an empty path adds none, while a path that cannot be opened
    // still adds one, holding the error message.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->toPlainText(), "Lizenz für alle");
    EXPECT_TRUE(boxes[0]->isReadOnly());
    EXPECT_EQ(boxes[1]->toPlainText(), "Could not open license text resource at :/no/licence.txt");
}

TEST(ClickableLabel, LeftPressClicksWithItsModifiers)
{
    tl::clickable_label label("Libraries", true);
    label.show();
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.hasMouseTracking());
    std::vector<Qt::KeyboardModifiers> seen;
    // The modifiers are copied inside the handler because they hold only while the button is down;
    // the release sets them back to none.
    QObject::connect(&label, &tl::clickable_label::clicked, [&] { seen.push_back(label.press_modifiers); });

    QTest::mousePress(&label, Qt::MiddleButton);
    QTest::mouseRelease(&label, Qt::MiddleButton);
    EXPECT_TRUE(seen.empty());
    QTest::mousePress(&label, Qt::LeftButton, Qt::ControlModifier);
    // The click is reported by the press, before any release is sent.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Qt::ControlModifier);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(label.press_modifiers, Qt::NoModifier);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_TRUE(label.styleSheet().contains("text-decoration: underline"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_TRUE(label.styleSheet().contains("text-decoration: none"));

    // Without the second argument, entering the label does not underline it.
    tl::clickable_label plain("Plain");
    QCoreApplication::sendEvent(&plain, &enter);
    EXPECT_TRUE(plain.styleSheet().contains("text-decoration: none"));
}

} // namespace dialog_about_test
