#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

class QLineEdit;
class QTabWidget;
class QTextEdit;
class QTimer;
class QWidget;

namespace tl {

template <typename Char, typename Traits>
class copy_streambuf;

// Supplies the whole text of a log source on demand.
class application_log_source : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QString get_text() = 0;
};

// The in-app log console: copies std::cout and std::cerr into a window with one
// tab per source, filters the lines, runs typed commands and saves a report.
class application_log : public QObject
{
    Q_OBJECT

public:
    using log_source = application_log_source;

    struct source_entry
    {
        QString name;
        QTextEdit* text_view = nullptr;
        QString text;
        QPointer<log_source> provider;
        int tab_index = -1;
    };

    struct command
    {
        std::function<void(QString)> handler;
        bool hidden = false;
    };

    static void init(QObject* parent);
    static application_log* instance();

    ~application_log() override;

    void install();
    void uninstall();
    bool is_installed() const { return installed_; }

    void add_shortcuts_to(QWidget* widget) const;
    void add_command(QString name, std::function<void(QString)> handler, bool hidden);
    // For an owner that goes away before the log (its handler would dangle).
    void remove_command(QString const& name);

    QString apply_filter(QString const& text) const;
    source_entry& get_or_create_source(QString const& name);
    source_entry& get_app_source();

    QString get_log_name() const;
    QString get_log_report();
    static QString get_network_report();

    // Runs the command the input starts with (the longest matching name, in
    // any case); false when none matches.
    bool run_command(QString const& input);

    // Writes the report into folder; returns the file's path, empty on failure.
    QString save_log_to(QString const& folder);
    // The folder save_log writes to: the desktop, or home when there is none.
    static QString save_folder();

    QWidget* log_window() const { return window_; }
    QLineEdit* filter_field() const { return filter_; }
    QTabWidget* tabs() const { return tabs_; }

public slots:
    void open_log_window();
    void add_data(QString name, QString data);
    void register_source(QString name, QPointer<tl::application_log_source> source);
    QString save_log();
    // Moves captured output into the application's source.
    void flush_capture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_flush_timer();
    void on_filter_changed();
    void on_return_pressed();
    void on_tab_changed(int index);
    void on_save_clicked();
    void on_clear_clicked();
    void on_network_report_clicked();

private:
    explicit application_log(QObject* parent);
    void show_filtered(source_entry& entry, QString const& text);
    void print_help() const;

    QWidget* window_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTimer* flush_timer_ = nullptr;
    bool installed_ = false;

    std::mutex capture_mutex_;
    std::ostringstream capture_;
    std::unique_ptr<copy_streambuf<char, std::char_traits<char>>> cout_capture_;
    std::unique_ptr<copy_streambuf<char, std::char_traits<char>>> cerr_capture_;

    std::map<QString, std::unique_ptr<source_entry>> sources_;
    std::map<QString, command> commands_;
};

} // namespace tl
