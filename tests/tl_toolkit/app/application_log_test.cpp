/*
 * Checks the application log: typed commands, the line filter, capture of standard output and
 * error, tabs for each source, saved reports and the network report. One tl::application_log, with
 * qApp as parent, serves every test of the fixture, so commands and sources added by one test are
 * still there in the next; SetUp empties only the filter and the application's own text. What is
 * written to std::cout or std::cerr reaches that text when a timer flushes it while the window
 * shows, or through a direct flush_capture(). Tests therefore wait with the event loop running or
 * flush by hand.
 */
#include "tl/app/application_log.h"
#include "tl/app/message_box.h"
#include "tl/app/qt_message_handler.h"
#include "tl/core/debug_output.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>
#include <vector>

namespace application_log_test {

class ApplicationLog : public ::testing::Test
{
protected:
    // init keeps a log that already exists, so it can run before each test. The window has to be
    // shown here: the flush timer runs only while it is visible, and wait_for_text would time out
    // without it.
    void SetUp() override
    {
        tl::application_log::init(qApp);
        log = tl::application_log::instance();
        ASSERT_NE(log, nullptr);
        log->filter_field()->clear();
        log->log_window()->show();
        app_text().clear();
    }
    // Hiding the window also stops the flush timer, so the log does no timed work once the test is
    // over.
    void TearDown() override
    {
        log->filter_field()->clear();
        log->log_window()->hide();
    }

    // A reference to the live text, not a copy, so tests can clear it and see what later flushes
    // add.
    QString& app_text() { return log->get_app_source().text; }

    // Waits until the application's source holds needle.
    bool wait_for_text(QString const& needle)
    {
        // qWaitFor runs the event loop between its checks, which lets the flush timer fire; a
        // plain sleep would not bring the text in. The result is false after 5 seconds without a
        // match.
        return QTest::qWaitFor([&] { return app_text().contains(needle); }, 5000);
    }

    // The filter field doubles as the command line: Return runs a matching command and empties the
    // field, while input that matches no command stays as the filter.
    void type_and_return(QString const& input)
    {
        log->filter_field()->setText(input);
        QTest::keyClick(log->filter_field(), Qt::Key_Return);
    }

    // Not owned by the fixture; the log's parent is qApp and it outlives each test.
    tl::application_log* log = nullptr;
};

TEST_F(ApplicationLog, help_lists_visible_commands_and_clears_field)
{
    log->add_command("zeta_visible", [](QString) {}, false);
    log->add_command("secret", [](QString) {}, true);
    // Upper case on purpose: command names match whatever their case.
    type_and_return("HELP");
    EXPECT_TRUE(log->filter_field()->text().isEmpty());
    ASSERT_TRUE(wait_for_text("List of commands:\n")) << app_text().toStdString();
    ASSERT_TRUE(wait_for_text("    zeta_visible\n")) << app_text().toStdString();
    // "help" has to follow the heading directly, so it is the first entry whatever other tests
    // have added.
    EXPECT_TRUE(app_text().contains("List of commands:\n    help\n")) << app_text().toStdString();
    EXPECT_FALSE(app_text().contains("secret"));
}

// A command matches when the input starts with its name in any case, and the longest such name
// wins. "RUNner Some Arg" fits both "Run" and "runner", so "runner" gets the rest, " Some Arg",
// with its leading space and its case kept. "runx" fits only "Run", which gets "x": no space is
// needed after the name. Adding "run" after "Run" changes nothing, since the two names count as
// the same.
TEST_F(ApplicationLog, longest_matching_command_runs_with_typed_rest)
{
    QStringList calls;
    log->add_command("Run", [&](QString arg) { calls << "run:" + arg; }, false);
    log->add_command("runner", [&](QString arg) { calls << "runner:" + arg; }, true);
    log->add_command("run", [&](QString) { calls << "duplicate"; }, false); // first one stays

    type_and_return("RUNner Some Arg");
    type_and_return("run abc");
    type_and_return("runx");
    EXPECT_EQ(calls, (QStringList{"runner: Some Arg", "run: abc", "run:x"}));
    EXPECT_TRUE(log->filter_field()->text().isEmpty());
}

TEST_F(ApplicationLog, unknown_input_stays_as_filter)
{
    type_and_return("no such command");
    EXPECT_EQ(log->filter_field()->text(), "no such command");
}

TEST_F(ApplicationLog, filter_keeps_matching_lines_and_drops_empty_ones)
{
    // The blank line in the middle tells the two modes apart: without a filter the text comes back
    // unchanged, blank line included, while a filter keeps only the lines that contain it, in any
    // case.
    const QString text = "Warning: Corvane failed\n\nDebug: other\n";
    EXPECT_EQ(log->apply_filter(text), text);
    log->filter_field()->setText("corvane");
    EXPECT_EQ(log->apply_filter(text), "Warning: Corvane failed\n");
    log->filter_field()->setText("nothing");
    EXPECT_EQ(log->apply_filter(text), "");
}

TEST_F(ApplicationLog, output_while_closed_shows_when_opened)
{
    log->log_window()->hide();
    std::cout << "written while closed" << std::endl;
    // Calls the timer's slot by its name, since the timer itself is stopped while the window is
    // hidden. Even a direct call must leave the text alone until the window opens.
    QMetaObject::invokeMethod(log, "on_flush_timer");
    EXPECT_FALSE(app_text().contains("written while closed"));
    log->open_log_window();
    EXPECT_TRUE(log->log_window()->isVisible());
    EXPECT_TRUE(wait_for_text("written while closed\n"));
}

// A closed log window leaves the program idle: its flush wakes nothing.
TEST_F(ApplicationLog, the_flush_runs_only_while_the_window_shows)
{
    // Looked up by object name, so the timer must keep the name "log_flush_timer".
    auto* timer = log->findChild<QTimer*>(QStringLiteral("log_flush_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    log->log_window()->hide();
    EXPECT_FALSE(timer->isActive());
    log->open_log_window();
    EXPECT_TRUE(timer->isActive());
}

// The terminal shows warnings and errors; the log has every line, and a
// debug line asked for on the terminal still shows in it once.
TEST_F(ApplicationLog, debug_lines_fill_the_log_and_not_the_terminal)
{
    // The message handler and the terminal switch are global to the process. Both are put back
    // before the checks, so that later tests start from the usual state.
    tl::install_qt_message_handler(true, false);
    bool const was_on = tl::debug_to_terminal();
    tl::set_debug_to_terminal(false);
    // Both captures end before the first check, as GoogleTest's own failure messages would
    // otherwise land in the captured text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qDebug("quiet debug line");
    qInfo("quiet info line");
    qWarning("loud warning line");
    qCritical("loud critical line");
    tl::set_debug_to_terminal(true);
    qDebug("asked-for debug line");
    tl::set_debug_to_terminal(was_on);
    std::string const out = testing::internal::GetCapturedStdout();
    std::string const err = testing::internal::GetCapturedStderr();
    tl::install_qt_message_handler(false, false);
    log->flush_capture();

    for (char const* quiet : {"quiet debug line", "quiet info line"}) {
        EXPECT_EQ(out.find(quiet), std::string::npos) << out;
        EXPECT_EQ(err.find(quiet), std::string::npos) << err;
        // Exactly one, not at least one: a line could reach the log both straight from the message
        // handler and through the captured terminal output. Lines that were shown on the terminal
        // get the same check below.
        EXPECT_EQ(app_text().count(quiet), 1) << app_text().toStdString();
    }
    // Warnings are expected on standard output and critical messages on standard error.
    EXPECT_NE(out.find("Warning: "), std::string::npos) << out;
    EXPECT_NE(out.find("loud warning line"), std::string::npos) << out;
    EXPECT_NE(err.find("loud critical line"), std::string::npos) << err;
    EXPECT_NE(out.find("asked-for debug line"), std::string::npos) << out;
    for (char const* shown : {"loud warning line", "loud critical line", "asked-for debug line"})
        EXPECT_EQ(app_text().count(shown), 1) << shown << " in " << app_text().toStdString();
}

// Eight threads write 200 lines each, odd ones to std::cout and even ones to std::cerr, so 8 * 200
// = 1600 whole lines must arrive. A line that is torn or run together with another fails the
// anchored pattern and lowers the count.
TEST_F(ApplicationLog, lines_written_from_many_threads_arrive_whole)
{
    constexpr int threads = 8, lines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) {
                // Built in full first and written with a single insertion; several insertions
                // could be interleaved with those of other threads before the log ever saw them.
                std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " end\n";
                (i % 2 ? std::cout : std::cerr) << line;
            }
        });
    // All writers must have finished before the flush, or lines written after it would be missing
    // from the count.
    for (auto& w : writers)
        w.join();
    log->flush_capture();
    QStringList got = app_text().split('\n', Qt::SkipEmptyParts);
    int whole = 0;
    for (QString const& line : got)
        if (QRegularExpression(R"(^thread \d line \d+ end$)").match(line).hasMatch())
            ++whole;
    EXPECT_EQ(whole, threads * lines);
}

TEST_F(ApplicationLog, save_writes_named_report)
{
    QTemporaryDir folder;
    // No wait and no flush before the save: the report has to contain output that the timer has
    // not brought in yet.
    std::cout << "saved line" << std::endl;
    QString path = log->save_log_to(folder.path());
    ASSERT_FALSE(path.isEmpty());
    QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(QRegularExpression(R"(^VireoTests Log \d+\.log$)").match(name).hasMatch()) << name.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("Application: VireoTests ("));
    EXPECT_TRUE(content.contains("Installed at: "));
    EXPECT_TRUE(content.contains(QByteArray(80, '-')));
    EXPECT_TRUE(content.contains("saved line\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ApplicationLog, failed_save_warns_and_returns_empty)
{
    QStringList titles;
    // Answers the warning in place of a user; a real modal box would block the test. The list of
    // titles also shows that exactly one box came up.
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        titles << box.windowTitle();
        return QMessageBox::Ok;
    });
    EXPECT_TRUE(log->save_log_to("/nonexistent-folder/for/logs").isEmpty());
    EXPECT_EQ(titles, QStringList{"Failed to save application logs"});
}

TEST_F(ApplicationLog, clear_asks_first)
{
    log->add_data("Other source", "other text\n");
    std::cout << "app text" << std::endl;
    ASSERT_TRUE(wait_for_text("app text"));
    auto* clear = log->log_window()->findChild<QPushButton*>("log_clear");
    ASSERT_NE(clear, nullptr);

    QMessageBox::StandardButton answer = QMessageBox::No;
    // Holds answer by reference, so the assignment between the two clicks changes the reply from
    // No to Yes.
    tl::scoped_message_box_answerer answerer([&](QMessageBox&) { return answer; });
    clear->click();
    EXPECT_TRUE(app_text().contains("app text"));
    answer = QMessageBox::Yes;
    clear->click();
    EXPECT_TRUE(app_text().isEmpty());
    // Yes empties every source, not just the application's, and the views along with the stored
    // texts.
    EXPECT_TRUE(log->get_or_create_source("Other source").text.isEmpty());
    EXPECT_TRUE(log->get_app_source().text_view->toPlainText().isEmpty());
}

TEST_F(ApplicationLog, sources_get_tabs_app_source_first)
{
    EXPECT_EQ(log->tabs()->tabText(0), "VireoTests");
    auto& entry = log->get_or_create_source("Second");
    EXPECT_EQ(log->tabs()->tabText(entry.tab_index), "Second");
    // Compares addresses: a second request for the same name must return the same entry and not
    // open another tab.
    EXPECT_EQ(&log->get_or_create_source("Second"), &entry);
}

TEST_F(ApplicationLog, init_and_install_happen_once)
{
    // The null parent must have no effect, as the log created first stays in place and keeps qApp
    // as its parent.
    tl::application_log::init(nullptr);
    EXPECT_EQ(tl::application_log::instance(), log);
    EXPECT_EQ(log->parent(), qApp);
    log->install();
    EXPECT_TRUE(log->is_installed());
}

TEST_F(ApplicationLog, shortcut_opens_window)
{
    log->log_window()->hide();
    QWidget window;
    log->add_shortcuts_to(&window);
    window.show();
    window.activateWindow();
    // Shortcuts fire only in the active window, so key presses sent before activation would be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(log->log_window()->isVisible());
    log->log_window()->hide();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(log->log_window()->isVisible());
}

// A source that is asked for its text, in contrast to those that have text pushed to them through
// add_data.
struct fixed_source : tl::application_log_source
{
    QString text = "provided line\n";
    QString get_text() override { return text; }
};

TEST_F(ApplicationLog, provider_source_shows_only_its_own_text)
{
    fixed_source provider;
    log->register_source("Provided", &provider);
    auto& entry = log->get_or_create_source("Provided");
    // Dropped, because a source with a provider shows what get_text returns and stores nothing
    // itself.
    log->add_data("Provided", "ignored\n");
    EXPECT_TRUE(entry.text.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry.text_view->toPlainText().contains("provided line"); }, 5000));

    log->add_data("Plain", "plain line\n");
    QString report = log->get_log_report();
    // The application's part comes first and ends with a rule of 80 dashes and an empty line.
    // Positions are compared instead of the whole report, since sources from other tests may be in
    // it too; a part that is absent gives -1 and fails the checks.
    int app_part = report.indexOf(QString(80, '-') + "\n\n");
    int plain = report.indexOf("\nApplication: Plain\nplain line\n");
    int provided = report.indexOf("\nApplication: Provided\nprovided line\n");
    EXPECT_GT(app_part, 0);
    EXPECT_GT(plain, app_part);
    EXPECT_GT(provided, plain); // other sources in name order
}

// The second add_data must neither repeat "keep one" nor lose it. Filtering touches only the view:
// "drop" is still in the stored text and returns once the filter is cleared.
TEST_F(ApplicationLog, filtered_view_is_rebuilt_on_new_data)
{
    log->filter_field()->setText("keep");
    log->add_data("VireoTests", "keep one\ndrop\n");
    log->add_data("VireoTests", "keep two\n");
    EXPECT_EQ(log->get_app_source().text_view->toPlainText(), "keep one\nkeep two\n");
    log->filter_field()->clear();
    EXPECT_TRUE(log->get_app_source().text_view->toPlainText().contains("drop"));
}

TEST(ApplicationLogReport, network_report_lists_interfaces)
{
    QString report = tl::application_log::get_network_report();
    QRegularExpression interface_line(R"(^Interface: lo \(lo\) HW: .*\n\t(IsUp)?.*IsLoopBack.*\n\tAddress: 127\.0\.0\.1/8\n)",
                                      QRegularExpression::MultilineOption);
    EXPECT_TRUE(interface_line.match(report).hasMatch()) << report.toStdString();
}

} // namespace application_log_test
