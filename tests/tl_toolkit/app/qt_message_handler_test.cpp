/*
 * Checks where the installed Qt message handler sends a log line of a given level, in what form,
 * and how a fatal message ends the program. The fixture installs the handler and gathers the debug
 * sink's text in a string, while captured_streams takes over std::cout and std::cerr, so a test
 * can tell the three destinations apart. Fatal messages and the environment switch need a process
 * of their own: those tests start this same executable again, filtered to one child test, and
 * judge its output and exit state. The child tests skip themselves unless an environment variable
 * marks the process as a child.
 */
#include "tl/app/message_box.h"
#include "tl/app/qt_message_handler.h"
#include "tl/core/debug_output.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <thread>

namespace qt_message_handler_test {

// No minimum level is given, so debug lines of this category are enabled by default and reach the
// handler.
Q_LOGGING_CATEGORY(test_category, "corvane")

// Redirects std::cout and std::cerr into strings for its lifetime.
struct captured_streams
{
    // Declared before the saved pointers, because members are initialised in this order and the
    // redirections below need these buffers to exist.
    std::ostringstream out, err;
    std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
    std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
    // The body runs before the members are destroyed, so the global streams are off the string
    // buffers by the time those go.
    ~captured_streams()
    {
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
    }
};

// Handler, sink, switch and hook are state of the whole process, so whatever SetUp or a test
// changes has to be put back in TearDown.
class MessageHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
        // The first flag installs or removes the handler, the second adds the source location to a
        // line.
        tl::install_qt_message_handler(true, false);
        // The debug sink stands for the in-app log's store.
        was_on = tl::debug_to_terminal();
        tl::set_debug_to_terminal(false);
        // The sink gets a pointer and a length. The lambda holds this, so it must be gone before
        // the fixture is.
        previous_sink = tl::set_debug_sink([this](char const* s, std::size_t n) { log_only.append(s, n); });
    }
    void TearDown() override
    {
        tl::set_debug_sink(std::move(previous_sink));
        tl::set_debug_to_terminal(was_on);
        // Hooks set by the tests capture locals of the test body, which has ended by now; a
        // message logged with such a hook still in place would write to dead variables.
        tl::log_message_hook() = nullptr;
        tl::install_qt_message_handler(false, false);
    }

    std::string log_only;
    bool was_on = false;
    tl::debug_sink previous_sink;
};

// Matches a time with milliseconds and a bracketed hex number, such as "12:34:56.789 [0x1f] ". The
// space at the end belongs to the pattern, so the text that follows is joined on directly.
const QString line_pattern = QStringLiteral(R"(\d\d:\d\d:\d\d\.\d{3} \[0x[0-9a-f]+\] )");

// Where a line goes: the terminal's two streams, or only the in-app log.
enum class goes_to { out, err, log_only };

// The level is part of the macro's name, hence one call per level. A type without its own case,
// QtFatalMsg included, is logged as critical.
void log_hello(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: qCDebug(test_category, "hello %d", 1); break;
    case QtInfoMsg: qCInfo(test_category, "hello %d", 1); break;
    case QtWarningMsg: qCWarning(test_category, "hello %d", 1); break;
    default: qCCritical(test_category, "hello %d", 1); break;
    }
}

TEST_F(MessageHandler, levels_go_to_their_stream_with_prefix_and_pattern)
{
    struct level_case
    {
        QtMsgType type;
        const char* prefix;
        goes_to where;
    };
    // Debug and info lines fill the log, not the terminal.
    const level_case cases[] = {
        {QtDebugMsg, "Debug: ", goes_to::log_only},
        {QtInfoMsg, "Info: ", goes_to::log_only},
        {QtWarningMsg, "Warning: ", goes_to::out},
        {QtCriticalMsg, "Critical: ", goes_to::err},
    };
    for (auto const& c : cases) {
        // The sink's string lives as long as the fixture and must be emptied per case; the
        // captured streams start empty because they are made anew in the loop.
        log_only.clear();
        captured_streams streams;
        log_hello(c.type);
        // Same order as the enumerators of goes_to, so int(c.where) is the index of the one text
        // that should be filled; the other two must be empty.
        std::string const texts[] = {streams.out.str(), streams.err.str(), log_only};
        // The prefix stands before the time, and ^ lets nothing precede it: "Warning: 12:34:56.789
        // [0x1f] corvane: hello 1".
        QRegularExpression expected("^" + QRegularExpression::escape(c.prefix) + line_pattern + "corvane: hello 1\n$");
        for (int w = 0; w < 3; ++w) {
            QString const text = QString::fromStdString(texts[w]);
            if (w == int(c.where))
                EXPECT_TRUE(expected.match(text).hasMatch()) << c.prefix << " wrote: " << texts[w];
            else
                EXPECT_TRUE(text.isEmpty()) << c.prefix << " also wrote to " << w << ": " << texts[w];
        }
    }
}

// With the switch on, debug and info lines reach the terminal as well (the
// in-app log copies std::cout) and the log-only way is not taken.
TEST_F(MessageHandler, switch_sends_debug_and_info_to_the_terminal)
{
    tl::set_debug_to_terminal(true);
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg}) {
        log_only.clear();
        captured_streams streams;
        log_hello(type);
        EXPECT_NE(streams.out.str().find("corvane: hello 1\n"), std::string::npos) << streams.out.str();
        EXPECT_EQ(streams.err.str(), "");
        EXPECT_EQ(log_only, "");
    }
}

TEST_F(MessageHandler, default_category_has_no_category_part)
{
    captured_streams streams;
    qWarning("plain");
    // The text must follow the bracket's space at once, so a category name in between would break
    // the match.
    QRegularExpression expected("^Warning: " + line_pattern + "plain\n$");
    EXPECT_TRUE(expected.match(QString::fromStdString(streams.out.str())).hasMatch()) << streams.out.str();
}

TEST_F(MessageHandler, known_libpng_warning_is_dropped_only_when_exact)
{
    int hook_calls = 0;
    tl::log_message_hook() = [&](QString const&) { ++hook_calls; };
    captured_streams streams;
    // The text is dropped at both levels and before the hook is called, so neither stream nor
    // counter may change.
    qWarning("libpng warning: iCCP: known incorrect sRGB profile");
    qCritical("libpng warning: iCCP: known incorrect sRGB profile");
    EXPECT_EQ(streams.out.str(), "");
    EXPECT_EQ(streams.err.str(), "");
    EXPECT_EQ(hook_calls, 0);

    // One character more and the text is no longer the known one, so it must come through.
    qWarning("libpng warning: iCCP: known incorrect sRGB profile!");
    EXPECT_NE(streams.out.str().find("known incorrect sRGB profile!"), std::string::npos);
}

TEST_F(MessageHandler, location_only_when_verbose)
{
    {
        captured_streams streams;
        // The logger is called directly to give file, line and function fixed values; what the
        // macros pass depends on how the code is built.
        QMessageLogger("src/a.cpp", 42, "void a()").warning("quiet");
        EXPECT_EQ(streams.out.str().find("src/a.cpp"), std::string::npos) << streams.out.str();
    }
    tl::install_qt_message_handler(true, true);
    {
        captured_streams streams;
        QMessageLogger("src/a.cpp", 42, "void a()").warning("loud");
        EXPECT_NE(streams.out.str().find("loud (src/a.cpp:42, void a())\n"), std::string::npos) << streams.out.str();
        // Without a file name the location is left out altogether, even though line and function
        // are given: the line ends right after the text.
        QMessageLogger(nullptr, 42, "void a()").warning("no file");
        EXPECT_NE(streams.out.str().find("no file\n"), std::string::npos) << streams.out.str();
    }
}

TEST_F(MessageHandler, hook_gets_prefix_raw_text_and_stream_still_written)
{
    QStringList hooked;
    tl::log_message_hook() = [&](QString const& text) { hooked << text; };
    captured_streams streams;
    qCWarning(test_category, "to both");
    // An assertion, because front() below needs an element.
    ASSERT_EQ(hooked.size(), 1);
    // The hook's text has no time, bracket or category, unlike the line on the stream.
    EXPECT_EQ(hooked.front(), QStringLiteral("Warning: to both\n"));
    EXPECT_NE(streams.out.str().find("corvane: to both"), std::string::npos);
}

TEST_F(MessageHandler, uninstall_restores_qt_default)
{
    tl::install_qt_message_handler(false, false);
    // Qt offers no plain getter: installing a handler returns the one before it, and nullptr
    // selects Qt's default.
    QtMessageHandler current = qInstallMessageHandler(nullptr);
    EXPECT_NE(current, &tl::qt_message_handler);
}

// The child half of the fatal tests: runs only when started by the parent below.
TEST(FatalMessageChild, run)
{
    // The value picks the thread: "thread" logs from a second one, any other text from the main
    // one.
    QByteArray mode = qgetenv("VIREO_FATAL_CHILD");
    if (mode.isEmpty())
        GTEST_SKIP() << "runs in a child process";
    qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
    tl::install_qt_message_handler(true, false);
    // Answers the box without a user and writes its title and text to stderr, where the parent can
    // compare its position with that of the log line.
    tl::message_box::set_answerer([](QMessageBox& box) {
        std::cerr << "BOX " << box.windowTitle().toStdString() << " | " << box.text().toStdString() << std::endl;
        return QMessageBox::Ok;
    });
    auto fatal = [] { QMessageLogger("src/fatal.cpp", 7, "void boom()").fatal("boom %d", 3); };
    // The main thread waits in join() meanwhile, so it could not serve a box.
    if (mode == "thread")
        std::thread(fatal).join();
    else
        fatal();
}

struct fatal_run
{
    QProcess::ExitStatus status;
    int code;
    QString error_output;
};

fatal_run run_fatal_child(const char* mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIREO_FATAL_CHILD", mode);
    // Lets the child run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FatalMessageChild.run"});
    // Also false if the child never started. The expectation does not stop the helper, so the
    // callers still get whatever state and output there is.
    EXPECT_TRUE(child.waitForFinished(60000));
    return {child.exitStatus(), child.exitCode(), QString::fromUtf8(child.readAllStandardError())};
}

TEST(FatalMessage, gui_thread_writes_line_with_location_then_shows_box)
{
    fatal_run run = run_fatal_child("gui");
    // A fatal message may end the process by a signal or with an error code, depending on the
    // platform; both count.
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.code != 0);
    QRegularExpression line("Fatal: " + line_pattern + R"(boom 3 \(src/fatal\.cpp:7, void boom\(\)\)\n)");
    auto match = line.match(run.error_output);
    ASSERT_TRUE(match.hasMatch()) << run.error_output.toStdString();
    // indexOf gives -1 for a missing box, which is never greater than the line's start, so the one
    // comparison below checks both presence and order.
    int box = run.error_output.indexOf("BOX Fatal error | VireoTests encountered a fatal error and must be terminated:\n"
                                       "boom 3");
    EXPECT_GT(box, match.capturedStart()) << run.error_output.toStdString();
}

TEST(FatalMessage, other_thread_only_writes_line)
{
    fatal_run run = run_fatal_child("thread");
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.code != 0);
    EXPECT_TRUE(run.error_output.contains("Fatal: ")) << run.error_output.toStdString();
    EXPECT_TRUE(run.error_output.contains("boom 3 (src/fatal.cpp:7, void boom())"));
    EXPECT_FALSE(run.error_output.contains("BOX ")) << run.error_output.toStdString();
}

// The child half of the switch test: one line of each level the switch decides.
TEST(DebugSwitchChild, run)
{
    if (qEnvironmentVariableIsEmpty("VIREO_DEBUG_SWITCH_CHILD"))
        GTEST_SKIP() << "runs in a child process";
    qSetMessagePattern(QString::fromLatin1(tl::log_message_pattern));
    tl::install_qt_message_handler(true, false);
    qDebug("a debug line");
    qInfo("an info line");
    qWarning("a warning line");
    // There is no fixture here to remove the handler.
    tl::install_qt_message_handler(false, false);
}

TEST(DebugSwitch, the_environment_variable_brings_debug_lines_to_the_terminal)
{
    struct switch_case
    {
        const char* value; // null: not set
        bool debug_shown;
    };
    const switch_case cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIREO_DEBUG_SWITCH_CHILD", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Drops a value inherited from the environment of the test run, so that the null case is
        // really unset.
        env.remove("VIREO_DEBUG");
        if (c.value)
            env.insert("VIREO_DEBUG", c.value);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DebugSwitchChild.run"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        // Both streams are joined: the question is whether a line reaches the terminal, not by
        // which stream.
        QString const terminal =
            QString::fromUtf8(child.readAllStandardOutput()) + QString::fromUtf8(child.readAllStandardError());
        // Shows that the child really ran and logged. A skipped child also exits with 0, and the
        // missing debug lines would then prove nothing.
        EXPECT_TRUE(terminal.contains(QRegularExpression("Warning: " + line_pattern + "a warning line\n")))
            << terminal.toStdString();
        EXPECT_EQ(terminal.contains("Debug: "), c.debug_shown) << terminal.toStdString();
        EXPECT_EQ(terminal.contains("a debug line"), c.debug_shown);
        EXPECT_EQ(terminal.contains("an info line"), c.debug_shown);
    }
}

} // namespace qt_message_handler_test
