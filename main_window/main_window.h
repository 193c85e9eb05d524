#pragma once

#include <QMainWindow>

// The program's main window. This first version only shows the logo and wires
// the log window's shortcuts and commands; the image view, prompt side and
// account base build on it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Also receives the application object's events while visible.
    bool event(QEvent* e) override;

    bool create_expand_aspect_ratio() const { return create_expand_aspect_ratio_; }

private:
    bool create_expand_aspect_ratio_ = false;
};
