#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace tl {
class button_dark;
}

namespace loomhub {

// The translucent layer over the sign-in dialog while a request runs: tells
// the user when it takes longer than usual and can offer a retry.
class wait_overlay : public QWidget
{
    Q_OBJECT

public:
    wait_overlay(int delay_ms, QWidget* parent);
    ~wait_overlay() override;

    void show(QString const& message);
    void show_retry_button(QString const& text);
    void stop_timer();

    // What the overlay shows, for its owner and tests.
    QLabel* message_label() const { return message_; }
    QLabel* longer_label() const { return longer_; }
    QLabel* error_label() const { return error_; }
    tl::button_dark* retry_button() const { return retry_; }
    bool timer_running() const { return delay_.isActive(); }

signals:
    void retry_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer delay_;
    QLabel* message_ = nullptr;
    QLabel* please_wait_ = nullptr;
    QLabel* longer_ = nullptr;
    tl::button_dark* retry_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace loomhub
