/*
 * Collects what the program prints and shows it in a window with one tab per source. Captured
 * stream and debug output goes into one buffer under a mutex; while the window is visible a timer
 * empties that buffer into add_data, which keeps the full text and updates the view. A source with
 * a provider is polled for its whole text instead. The filter field has two uses: its text narrows
 * the lines shown, and Return tries to run it as a command. init must come first, since instance
 * returns null until then.
 */
#include "tl/app/application_log.h"

#include "tl/core/copy_streambuf.h"
#include "tl/core/debug_output.h"
#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <iostream>

namespace tl {

namespace {

// The QPointer turns null when the log is deleted, whether by its parent or by the post routine. A
// second delete then gets null and does nothing.
QPointer<application_log>& singleton()
{
    static QPointer<application_log> log;
    return log;
}

// Captures are installed at most once per process.
std::atomic<bool> captures_installed{false};

void scroll_to_bottom(QTextEdit* view)
{
    // A view that has the focus keeps its position, so new text does not pull away someone who is
    // reading or selecting in it.
    if (!view->hasFocus())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

} // namespace

void application_log::init(QObject* parent)
{
    if (singleton())
        return;
    singleton() = new application_log(parent);
    singleton()->install();
    // As a child of the application it would go after QApplication has torn
    // down the widget system, and freeing its window then crashes; post
    // routines run while widgets can still be freed.
    qAddPostRoutine([] { delete singleton().data(); });
}

application_log* application_log::instance()
{
    return singleton().data();
}

application_log::application_log(QObject* parent)
    : QObject(parent)
{
    // The window has no parent, so the destructor deletes it.
    window_ = new QWidget(nullptr);
    window_->resize(800, 300);
    window_->setWindowTitle(tr("Application Log"));
    // Otherwise an open log window would keep the program running after its last other window was
    // closed.
    window_->setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QGridLayout(window_);
    filter_ = new QLineEdit(window_);
    filter_->setObjectName("log_filter");
    filter_->setPlaceholderText(tr("Filter..."));
    filter_->setClearButtonEnabled(true);
    auto* save = new QPushButton(QIcon::fromTheme("document-save"), tr("Save to disk"), window_);
    auto* clear = new QPushButton(QIcon::fromTheme("edit-delete"), tr("Clear log"), window_);
    auto* network = new QPushButton(tr("Network report"), window_);
    save->setObjectName("log_save");
    clear->setObjectName("log_clear");
    network->setObjectName("log_network_report");
    tabs_ = new QTabWidget(window_);
    // The tab bar stays hidden while there is just one source.
    tabs_->setTabBarAutoHide(true);
    layout->addWidget(filter_, 0, 0);
    layout->addWidget(save, 0, 2);
    layout->addWidget(clear, 0, 3);
    layout->addWidget(network, 0, 4);
    layout->addWidget(tabs_, 1, 0, 1, 5);

    // Runs only while the window shows: the flush does nothing otherwise, and
    // an idle program must not wake ten times a second.
    flush_timer_ = new QTimer(this);
    flush_timer_->setObjectName(QStringLiteral("log_flush_timer"));
    flush_timer_->setInterval(100);
    connect(flush_timer_, &QTimer::timeout, this, &application_log::on_flush_timer);
    // The Show and Hide events seen by eventFilter start and stop the flush timer.
    window_->installEventFilter(this);

    connect(filter_, &QLineEdit::textChanged, this, &application_log::on_filter_changed);
    connect(filter_, &QLineEdit::returnPressed, this, &application_log::on_return_pressed);
    connect(save, &QPushButton::clicked, this, &application_log::on_save_clicked);
    connect(clear, &QPushButton::clicked, this, &application_log::on_clear_clicked);
    connect(network, &QPushButton::clicked, this, &application_log::on_network_report_clicked);
    connect(tabs_, &QTabWidget::currentChanged, this, &application_log::on_tab_changed);

    // Creates the application's own tab, so it is the first one.
    get_app_source();
}

application_log::~application_log()
{
    // Must come before the window is deleted, because uninstall still closes it.
    if (installed_)
        uninstall();
    delete window_;
}

void application_log::install()
{
    // exchange sets the flag and returns its old value in one step, so one caller gets past it.
    // uninstall leaves the flag set, so a later install does nothing.
    if (installed_ || captures_installed.exchange(true))
        return;
    installed_ = true;
    // Resetting first destroys an earlier wrapper before the next is built; assignment alone would
    // build the new one while the old one still existed.
    cout_capture_.reset();
    cout_capture_ = std::make_unique<copy_streambuf<char, std::char_traits<char>>>(std::cout, capture_, capture_mutex_);
    cerr_capture_.reset();
    cerr_capture_ = std::make_unique<copy_streambuf<char, std::char_traits<char>>>(std::cerr, capture_, capture_mutex_);
    // Debug output the terminal does not show still lands here.
    set_debug_sink([this](char const* text, std::size_t size) {
        // The same mutex that flush_capture takes, so nothing is written between reading the
        // buffer and emptying it.
        std::lock_guard<std::mutex> guard(capture_mutex_);
        capture_.write(text, std::streamsize(size));
    });
    add_command("help", [this](QString) { print_help(); }, false);
}

void application_log::uninstall()
{
    if (!installed_)
        return;
    // The sink holds this object's address, so it has to go before the object does.
    set_debug_sink({});
    cout_capture_.reset();
    cerr_capture_.reset();
    window_->close();
    // Stops the timer whether or not closing the window sent a Hide event.
    flush_timer_->stop();
}

void application_log::add_shortcuts_to(QWidget* widget) const
{
    for (const char* keys : {"Ctrl+Shift+L", "Ctrl+Shift+R"}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), widget);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &application_log::open_log_window);
    }
}

void application_log::add_command(QString name, std::function<void(QString)> handler, bool hidden)
{
    // Names are stored in lower case because run_command lowers its input. emplace keeps an
    // existing entry, so to replace a command, remove it first.
    commands_.emplace(name.toLower(), command{std::move(handler), hidden});
}

void application_log::remove_command(QString const& name)
{
    commands_.erase(name.toLower());
}

QString application_log::apply_filter(QString const& text) const
{
    // An empty filter returns the text untouched. Otherwise blank lines are dropped and each kept
    // line ends in a newline: with "err", the lines "Error 1", "" and "ok" become "Error 1" and a
    // newline.
    QString filter = filter_->text();
    if (filter.isEmpty())
        return text;
    QString result;
    for (QString const& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(filter, Qt::CaseInsensitive))
            result += line + QLatin1Char('\n');
    return result;
}

application_log::source_entry& application_log::get_or_create_source(QString const& name)
{
    // Indexing inserts an empty pointer for a new name, filled in below. The entry lives on the
    // heap, so the returned reference stays valid when more sources are added.
    auto& slot = sources_[name];
    if (!slot) {
        slot = std::make_unique<source_entry>();
        slot->name = name;
        slot->text_view = new QTextEdit(window_);
        slot->text_view->setReadOnly(true);
        // Adding the first tab makes it current and signals that at once, which can lead to
        // on_tab_changed, so the entry's view is set before.
        slot->tab_index = tabs_->addTab(slot->text_view, name);
    }
    return *slot;
}

application_log::source_entry& application_log::get_app_source()
{
    // The name is read on each call, so an application name changed later leads to a separate
    // source.
    return get_or_create_source(QCoreApplication::applicationName());
}

bool application_log::run_command(QString const& input)
{
    QString lower = input.toLower();
    command const* found = nullptr;
    int found_length = -1;
    for (auto const& [name, cmd] : commands_) {
        // A longer match replaces a shorter one. With commands "log" and "log clear", the input
        // "Log Clear All" picks the second, and its handler gets " All": the rest in its original
        // case, with the leading space.
        if (name.length() > found_length && lower.startsWith(name)) {
            found = &cmd;
            found_length = name.length();
        }
    }
    if (!found)
        return false;
    // A command without a handler still counts as found.
    if (found->handler)
        found->handler(input.mid(found_length));
    return true;
}

void application_log::print_help() const
{
    // Printed to std::cout and not to the view, so the list reaches the terminal and, through the
    // capture, the log window.
    std::cout << "List of commands:\n";
    std::cout.flush();
    for (auto const& [name, cmd] : commands_) {
        if (cmd.hidden)
            continue;
        std::cout << "    " << name.toUtf8().constData() << '\n';
        std::cout.flush();
    }
}

void application_log::open_log_window()
{
    if (window_->isVisible()) {
        window_->activateWindow();
        window_->raise();
    } else {
        // Showing the window starts the flush timer, so output captured while it was hidden
        // appears at the next tick.
        window_->show();
    }
}

void application_log::add_data(QString name, QString data)
{
    source_entry& entry = get_or_create_source(name);
    // A provider's text replaces the whole view on each poll, so data pushed to such a source is
    // dropped.
    if (entry.provider)
        return;
    // The stored text stays unfiltered, so that clearing the filter can bring back the hidden
    // lines. With a filter set the whole text is filtered again; without one just the new data is
    // appended.
    entry.text += data;
    if (!filter_->text().isEmpty())
        entry.text_view->setText(apply_filter(entry.text));
    else
        entry.text_view->append(data);
    scroll_to_bottom(entry.text_view);
}

void application_log::register_source(QString name, QPointer<application_log_source> source)
{
    source_entry& entry = get_or_create_source(name);
    // The tab is created even for a null source. Registering the same provider again stops here,
    // which keeps a second poll timer from being started.
    if (!source || (entry.provider && entry.provider == source))
        return;
    entry.provider = source;
    // The timer belongs to the source, so polling ends when the source is deleted. The entry is
    // looked up by name on each tick.
    auto* poll = new QTimer(source.data());
    connect(poll, &QTimer::timeout, this, [this, name] {
        source_entry& polled = get_or_create_source(name);
        if (!polled.provider)
            return;
        polled.text_view->setText(apply_filter(polled.provider->get_text()));
        scroll_to_bottom(polled.text_view);
    });
    poll->start(250);
}

void application_log::flush_capture()
{
    std::string captured;
    {
        // The lock covers just taking the text out. add_data runs after it is released, because
        // debug output made during that call would wait for this same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> guard(capture_mutex_);
        captured = capture_.str();
        capture_.str(std::string());
        // str empties the contents; clear resets the stream's error flags, which would otherwise
        // block later writes.
        capture_.clear();
    }
    if (!captured.empty())
        add_data(QCoreApplication::applicationName(), QString::fromUtf8(captured.data(), int(captured.size())));
}

bool application_log::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Show)
        flush_timer_->start();
    else if (watched == window_ && event->type() == QEvent::Hide)
        flush_timer_->stop();
    // The filter just watches: the event goes on to the window as usual.
    return QObject::eventFilter(watched, event);
}

void application_log::on_flush_timer()
{
    if (window_->isVisible())
        flush_capture();
}

void application_log::show_filtered(source_entry& entry, QString const& text)
{
    entry.text_view->setText(apply_filter(text));
    scroll_to_bottom(entry.text_view);
}

void application_log::on_filter_changed()
{
    // Refreshes the current tab alone; another tab gets the new filter when it is switched to.
    on_tab_changed(tabs_->currentIndex());
}

void application_log::on_tab_changed(int index)
{
    // The index is -1 when there is no tab.
    if (index < 0)
        return;
    // Tabs are matched to sources by their label, so a label must stay equal to the source's name.
    auto it = sources_.find(tabs_->tabText(index));
    if (it != sources_.end())
        show_filtered(*it->second, it->second->text);
}

void application_log::on_return_pressed()
{
    if (tabs_->currentIndex() < 0)
        return;
    // After a command the field is cleared, which also removes the filter that typing it had set.
    // Input that matches no command stays as a filter.
    if (run_command(filter_->text()))
        filter_->clear();
}

void application_log::on_save_clicked()
{
    QString path = save_log();
    // An empty path means that nothing was saved, and then no message appears.
    if (!path.isEmpty())
        message_box::information(window_, tr("Application logs saved"),
                                 tr("The application logs were saved to\n%1").arg(path), QMessageBox::Ok,
                                 QMessageBox::NoButton);
}

void application_log::on_clear_clicked()
{
    auto answer = message_box::question(window_, tr("Clear application logs"),
                                        tr("Do you really want to clear the application logs?"),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    // Empties the stored texts as well as the views; clearing the views alone would bring the
    // lines back at the next filter change. A polled source fills again at its next tick.
    for (auto& [name, entry] : sources_) {
        entry->text.clear();
        entry->text_view->clear();
    }
}

void application_log::on_network_report_clicked()
{
    // Has no parent and deletes itself when closed, so no pointer to it is kept and each click
    // builds a new report.
    auto* view = new QTextEdit(nullptr);
    view->setReadOnly(true);
    view->setWindowTitle(tr("Network report"));
    view->setWindowModality(Qt::ApplicationModal);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Unwrapped lines and a fixed-width font keep columns in the report aligned.
    view->setLineWrapMode(QTextEdit::NoWrap);
    QFont font = view->font();
    font.setFamily("monospace");
    view->setFont(font);
    view->setPlainText(get_network_report());
    view->setMinimumSize(view->sizeHint());
    view->show();
}

} // namespace tl
