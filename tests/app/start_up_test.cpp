/*
 * Runs the program's start-up inside the test application and checks what it leaves behind. The
 * StartUp suite does this once, before its first test, and its tests read the shared window and
 * application state; the last of them closes the window, so a test that needs it must stand
 * earlier. DataFolderLock gives each test a fresh folder and a recorder for message boxes, and
 * tries the lock when it is held, left behind or impossible to write. Tests there that call
 * start-up again take out the translators it added, since these belong to the shared application.
 */
#include "start_up.h"

#include "build_config.h"
#include "loomhub_api.h"
#include "main_window.h"
#include "sign_in_dialog.h"

#include "tl/app/application_log.h"
#include "tl/app/message_box.h"
#include "tl/core/global_storage.h"
#include "tl/app/proxy_style.h"
#include "tl/app/qt_message_handler.h"
#include "tl/app/settings_format.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLockFile>
#include <QProcess>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace start_up_test {

QString yes_no(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Runs the program's start-up once per process on the test application, with
// the user's settings kept out of the way and "lang" set to German so every
// catalogue name carries the language code.
class StartUp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder lasts until the process ends: QSettings goes on using this path in
        // later suites.
        static QTemporaryDir settings_dir;
        QSettings::setPath(tl::settings_format(), QSettings::UserScope, settings_dir.path());
        // Read before start-up replaces the style, as afterwards the platform's own value could no
        // longer be told from the program's.
        platform_cooldown = QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay);
        // Values that differ from what start-up sets, so each check means something.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // An insert does not replace an existing value, so one left by an earlier test would hide
        // what start-up stores.
        tl::global_strings::erase("image_logo");
        QSettings::setDefaultFormat(QSettings::NativeFormat);

        vireo::start_up_before_application();
        // QSettings() picks its file from the names and default format in force at this moment, so
        // the value is written after the first step, and before the second, which loads the
        // catalogues.
        QSettings().setValue("lang", "de");
        window = vireo::start_up_with_application(*qApp, [](MainWindow* w) {
            kept = w;
            visible_when_kept = w->isVisible();
        });
    }

    static void TearDownTestSuite()
    {
        // After the closing test the pointer is already null, and deleting null does nothing.
        delete window.data();
        tl::install_qt_message_handler(false, false);
    }

    static QList<QTranslator*> translators()
    {
        // Children come in the order they were added to the application, which lets the table
        // below check the load order.
        return qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    }

    static int platform_cooldown;
    static QPointer<MainWindow> window;
    static QPointer<MainWindow> kept;
    static bool visible_when_kept;
};

int StartUp::platform_cooldown = 0;
QPointer<MainWindow> StartUp::window;
QPointer<MainWindow> StartUp::kept;
// Starts true, so a callback that never runs cannot pass for one that saw a hidden window.
bool StartUp::visible_when_kept = true;

// One row of the table: actual is a function, so it is evaluated in the loop, while expected is
// fixed when the table is built.
struct effect
{
    const char* what;
    std::function<QString()> actual;
    QString expected;
};

TEST_F(StartUp, sets_up_the_process_and_shows_the_window)
{
    QString const thread = QString::number(quintptr(QThread::currentThread()), 16);
    QString const qt_catalogue = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qt_de.qm";
    // Qt's own German catalogue is only there when the system ships it.
    QString const qt_loaded = QFileInfo::exists(qt_catalogue) ? qt_catalogue : QString();

    std::vector<effect> const effects = {
        {"log line format",
         [] {
             QMessageLogContext context("file.cpp", 1, "f", "vireo.start_up");
             QString line = qFormatLogMessage(QtInfoMsg, context, "hello");
             // The time changes with each run, so "12:34:56.789 [0x7f10] ..." becomes "TIME
             // [0x7f10] ..." before it is compared.
             return line.replace(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "), "TIME ");
         },
         "TIME [0x" + thread + "] vireo.start_up: hello"},
        {"message handler is the program's",
         [] {
             // Qt hands out the current handler only when another is installed, so the default
             // goes in for a moment and the old one is put straight back.
             QtMessageHandler const current = qInstallMessageHandler(nullptr);
             qInstallMessageHandler(current);
             return yes_no(current == &tl::qt_message_handler);
         },
         "yes"},
        {"organisation name", [] { return QCoreApplication::organizationName(); }, "Tessaloom"},
        {"organisation domain", [] { return QCoreApplication::organizationDomain(); },
         vireo::build_config::organization_domain},
        {"application name", [] { return QCoreApplication::applicationName(); }, "Vireo"},
        {"application version", [] { return QCoreApplication::applicationVersion(); }, "1.7.5"},
        {"settings in the program's format",
         [] { return yes_no(QSettings().format() == tl::settings_format()); }, "yes"},
        {"logo in the string store",
         [] { return QString::fromStdString(tl::global_strings::value("image_logo", "")); }, ":/images/Logo.png"},
        {"high-DPI scaling", [] { return yes_no(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling)); },
         "yes"},
        {"window icon from the icon file",
         [] {
             // QIcon has no comparison, so the rendered pixels are compared. The null check
             // matters because two null images are equal.
             QImage const set = QGuiApplication::windowIcon().pixmap(32).toImage();
             QImage const file = QIcon(":images/icon_sp.png").pixmap(32).toImage();
             return yes_no(!set.isNull() && set == file);
         },
         "yes"},
        {"application style", [] { return QString(QApplication::style()->metaObject()->className()); },
         "tl::proxy_style"},
        {"style owned by the application", [] { return yes_no(QApplication::style()->parent() == qApp); }, "yes"},
        {"tool-tip wake-up delay",
         [] { return QString::number(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay)); }, "2000"},
        {"tool-tip fall-asleep delay stays the platform's",
         [] { return QString::number(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay)); },
         QString::number(platform_cooldown)},
        {"catalogues loaded, in order",
         [] {
             // A translator whose catalogue was not found still counts, with an empty path.
             // Without Qt's German file the joined text therefore begins with a line break.
             QStringList files;
             for (QTranslator* t : translators())
                 files << t->filePath();
             return files.join('\n');
         },
         // The AI proxy services of the window bring their own catalogue.
         QStringList{qt_loaded, ":/translations/de", ":/translations/toolkit_de", ":/translations/loomhub_de",
                     ":/translations/corvane_de"}
             .join('\n')},
        {"in-app log",
         [] {
             auto* log = tl::application_log::instance();
             return log ? "parent application: " + yes_no(log->parent() == qApp) + ", copies output: " +
                              yes_no(log->is_installed())
                        : QString("none");
         },
         "parent application: yes, copies output: yes"},
        {"account client root",
         [] { return loomhub_api::instance() ? loomhub_api::instance()->root() : QString("none"); },
         vireo::build_config::account_service_root},
        {"account client has no parent",
         [] { return yes_no(loomhub_api::instance() && !loomhub_api::instance()->parent()); }, "yes"},
        {"account client time-out",
         [] { return loomhub_api::instance() ? QString::number(loomhub_api::instance()->default_timeout()) : ""; },
         "5000"},
        {"quit on last window closed", [] { return yes_no(QGuiApplication::quitOnLastWindowClosed()); }, "yes"},
        {"window kept before it is shown",
         [] { return yes_no(kept && kept == window && !visible_when_kept); }, "yes"},
        {"window", [] { return window ? QString(window->metaObject()->className()) : QString("none"); },
         "MainWindow"},
        {"window is top level", [] { return yes_no(window && !window->parent()); }, "yes"},
        {"window deleted on close", [] { return yes_no(window && window->testAttribute(Qt::WA_DeleteOnClose)); },
         "yes"},
        {"window shown", [] { return yes_no(window && window->isVisible()); }, "yes"},
        // No token is stored: the user signs in first.
        {"window waits for the sign-in", [] { return yes_no(window && !window->isEnabled()); }, "yes"},
        {"sign-in dialog shown over the window",
         [] {
             auto* dialog = window ? window->findChild<loomhub::sign_in_dialog*>() : nullptr;
             return dialog ? yes_no(dialog->isVisible()) + " " + yes_no(dialog->windowModality() == Qt::WindowModal)
                           : QString("none");
         },
         "yes yes"},
    };
    // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
    for (auto const& e : effects)
        EXPECT_EQ(e.actual().toStdString(), e.expected.toStdString()) << e.what;
}

TEST_F(StartUp, installs_every_translator)
{
    QList<QTranslator*> const all = translators();
    // Qt's own catalogue, three of the program's and one from the proxy services.
    ASSERT_EQ(all.size(), 5);
    // removeTranslator returns true only for a translator that was installed, so being a child of
    // the application is not enough. The objects stay, but no longer translate: English messages
    // compared later in the same process could otherwise come out in German.
    for (QTranslator* t : all)
        EXPECT_TRUE(QCoreApplication::removeTranslator(t)) << t->filePath().toStdString();
}

TEST_F(StartUp, holds_the_data_folder_while_it_runs)
{
    QLockFile second(vireo::data_folder_lock_path());
    // With 0 a lock never becomes stale through age. By default one older than 30 seconds may be
    // taken over, and a slow run could then get it.
    second.setStaleLockTime(0);
    EXPECT_FALSE(second.tryLock(0));
    // This error means that someone holds the lock; a missing folder or missing rights would give
    // another one.
    EXPECT_EQ(second.error(), QLockFile::LockFailedError);
}

TEST_F(StartUp, closing_the_window_deletes_it)
{
    ASSERT_TRUE(window);
    window->close();
    // Delete-on-close goes through the event loop, so the wait has to process events before the
    // pointer turns null.
    EXPECT_TRUE(QTest::qWaitFor([] { return window.isNull(); }, 5000));
}

// A second copy of the program on the same data: refused with a message,
// whatever holds the lock in this process already.
struct seen_box
{
    QString title;
    QString text;
};

class DataFolderLock : public ::testing::Test
{
protected:
    QList<seen_box> boxes;
    // Declared after boxes, which the lambda fills, so that the list outlives the answerer. Each
    // box is recorded and answered with Ok, as nobody is there to click.
    tl::scoped_message_box_answerer answerer{[this](QMessageBox& box) {
        boxes.append({box.windowTitle(), box.text()});
        return QMessageBox::Ok;
    }};
    QTemporaryDir dir;
    // The data folder itself is not made here; a test makes it before it locks.
    QString lock_path() const { return dir.filePath("data/vireo.lock"); }

    // The lock file as a killed copy leaves it: a real lock's contents with
    // the id of a process that has ended.
    void write_lock_of_a_copy_that_is_gone()
    {
        QByteArray contents;
        {
            // The contents are read while the lock is held. Leaving this block releases the lock
            // and removes its file, which the NewOnly open further down needs.
            QLockFile model(lock_path());
            QDir().mkpath(dir.filePath("data"));
            ASSERT_TRUE(model.tryLock(0));
            QFile file(lock_path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        QProcess ended;
        ended.start("true", QStringList());
        ASSERT_TRUE(ended.waitForStarted(30000));
        // Read while the process is still known, since QProcess reports 0 once it has finished.
        // After the wait below the id belongs to no running process.
        qint64 const dead = ended.processId();
        ASSERT_TRUE(ended.waitForFinished(30000));
        // Only the first line, the process id, is replaced. With contents starting "4711" and a
        // dead id of 4720, indexOf gives 4 and mid(4) keeps the line break and all that follows.
        contents = QByteArray::number(dead) + contents.mid(contents.indexOf('\n'));
        QFile file(lock_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write(contents);
    }
};

TEST_F(DataFolderLock, another_running_copy_is_refused_with_a_message)
{
    // Two QLockFile objects exclude each other within one process too, so this one plays the other
    // copy. That is why the message is expected to show this process's own id.
    QLockFile other(lock_path());
    QDir().mkpath(dir.filePath("data"));
    ASSERT_TRUE(other.tryLock(0));
    QObject owner;
    EXPECT_FALSE(vireo::lock_data_folder(lock_path(), &owner));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Vireo");
    EXPECT_EQ(boxes[0].text, QString("Vireo is already running with the same prompts and history (process %1).\n\n"
                                     "Switch to that window, or quit it before starting Vireo again.")
                                 .arg(QCoreApplication::applicationPid()));

    // Once the other copy has quit the folder is free, and held again.
    other.unlock();
    EXPECT_TRUE(vireo::lock_data_folder(lock_path(), &owner));
    QLockFile third(lock_path());
    // The lock must still be held after the call has returned, not just taken and dropped.
    EXPECT_FALSE(third.tryLock(0));
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(DataFolderLock, a_lock_left_by_a_copy_that_is_gone_is_taken_over)
{
    write_lock_of_a_copy_that_is_gone();
    QObject owner;
    // The file is fresh, so its age cannot free it; the dead process id has to.
    EXPECT_TRUE(vireo::lock_data_folder(lock_path(), &owner));
    EXPECT_TRUE(boxes.isEmpty());
}

// On a full disk no lock file can be written, and Qt reports that as a lock
// held by another copy: the program must start (each save then reports its
// failure), not name a copy that does not run.
TEST_F(DataFolderLock, a_folder_that_takes_no_lock_file_starts_without_naming_a_running_copy)
{
    for (bool const stale_lock : {false, true}) {
        SCOPED_TRACE(stale_lock ? "a lock left by a copy that is gone" : "no lock file");
        // The second pass must not find what the first one left.
        QDir(dir.filePath("data")).removeRecursively();
        QDir().mkpath(dir.filePath("data"));
        // Written before the limit is set, as afterwards this file could not be filled either.
        if (stale_lock)
            write_lock_of_a_copy_that_is_gone();
        boxes.clear();
        rlimit unlimited{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // Files can still be created but not hold a single byte, much like a full disk. The hard
        // limit stays as it was, because an ordinary process could not raise it again.
        rlimit const full{0, unlimited.rlim_max};
        // A write over the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error.
        auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        QObject owner;
        // Starts true, so the false expected below must come from the call.
        bool locked = true;
        bool const started = vireo::lock_data_folder(lock_path(), &owner, &locked);
        // The limit holds for the whole process, so it is lifted before the checks, whose reports
        // may go to a file.
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_TRUE(started);
        EXPECT_FALSE(locked) << "the window says so";
        EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    }
}

// Started on a data folder that takes no lock file, the window says that a
// second copy would not be stopped.
TEST_F(DataFolderLock, a_folder_that_takes_no_lock_file_is_told_in_the_window)
{
    // Taken before start-up adds its own, so that the clean-up can tell the new translators from
    // those of other tests.
    QList<QTranslator*> const before = qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    QVariant const language = QSettings().value("lang");
    // The message is compared in English, whatever language an earlier test has stored.
    QSettings().setValue("lang", "en");
    // What stands at the lock file's name cannot be made a lock file.
    QDir().mkpath(lock_path() + "/in the way");
    QPointer<MainWindow> window = vireo::start_up_with_application(*qApp, {}, lock_path());
    ASSERT_TRUE(window);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Vireo");
    EXPECT_EQ(boxes[0].text, "Vireo could not lock its data folder:\n\n" + dir.filePath("data") +
                                 "\n\nThe disk may be full. A second copy of Vireo started now would not be "
                                 "stopped, and the two would overwrite each other's saves.");
    delete window.data();
    // findChildren returns a separate list, so deleting the translators does not disturb the loop.
    for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!before.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    // An invalid value means the key was not set, so it is removed and not stored empty.
    if (language.isValid())
        QSettings().setValue("lang", language);
    else
        QSettings().remove("lang");
}

TEST_F(DataFolderLock, start_up_makes_no_window_while_another_copy_runs)
{
    QList<QTranslator*> const before = qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    // This process may hold the lock already from another start-up test: held either way.
    QLockFile other(vireo::data_folder_lock_path());
    other.setStaleLockTime(0);
    QDir().mkpath(QFileInfo(vireo::data_folder_lock_path()).absolutePath());
    // Either this object takes the lock or this process has it from before; both leave it held.
    // With any other error nothing would hold it, and the test would prove nothing.
    bool const mine = other.tryLock(0);
    ASSERT_TRUE(mine || other.error() == QLockFile::LockFailedError);

    bool kept = false;
    // No lock path is passed, so start-up uses the default one, which is held above.
    MainWindow* window = vireo::start_up_with_application(*qApp, [&kept](MainWindow*) { kept = true; });
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(kept);
    // A window left by another suite would fail this too, so StartUp deletes its own at the end.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<MainWindow*>(w), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Vireo");

    // Start-up may have added translators even though it returned no window.
    for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!before.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
}


} // namespace start_up_test
