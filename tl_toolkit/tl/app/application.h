#pragma once

#include <QApplication>
#include <QPointer>

namespace tl {

// Gives an event to the main window after the application handled it: while
// the window exists and is visible its answer counts, otherwise the
// application's own. The window type must make event() callable.
template <typename Window>
bool forward_application_event(Window* window, QEvent* e, bool application_result)
{
    if (window && window->isVisible())
        return window->event(e);
    return application_result;
}

// The application object: hands every application event (above all the
// macOS file-open event) on to the visible main window.
template <typename MainWindow>
class application : public QApplication
{
public:
    application(int& argc, char** argv)
        : QApplication(argc, argv)
    {
    }

    ~application() override { window_.clear(); }

    void set_main_window(MainWindow* window) { window_ = window; }
    MainWindow* main_window() const { return window_.data(); }

    bool event(QEvent* e) override
    {
        bool result = QApplication::event(e);
        return forward_application_event(window_.data(), e, result);
    }

private:
    QPointer<MainWindow> window_;
};

} // namespace tl
