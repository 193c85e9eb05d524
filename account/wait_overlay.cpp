/*
 * Dims its parent and shows a message, with a single-shot timer that brings up the "longer than
 * usual" line if the wait goes on. show resets the overlay to a plain message and restarts the
 * timer, while show_retry_button stops it and offers a retry. A click restarts the timer and emits
 * retry_clicked, leaving the request itself to the listener. Hiding the overlay does not stop the
 * timer, so its owner calls stop_timer as well.
 */
#include "wait_overlay.h"

#include "tl/widgets/button_dark.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

namespace loomhub {

namespace {

QLabel* centred_label(QString const& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

wait_overlay::wait_overlay(int delay_ms, QWidget* parent)
    : QWidget(parent)
{
    delay_.setSingleShot(true);
    delay_.setInterval(delay_ms);

    message_ = centred_label(QString(), this);
    please_wait_ = centred_label(tr("Please Wait..."), this);
    longer_ = centred_label(tr("This is taking longer than usual."), this);
    longer_->hide();
    retry_ = new tl::button_dark(tr("Retry"), this);
    retry_->setFixedWidth(retry_->sizeHint().width());
    retry_->hide();
    error_ = centred_label(QString(), this);
    error_->setWordWrap(true);
    error_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(2);
    layout->addWidget(message_);
    layout->addWidget(please_wait_);
    layout->addWidget(longer_);
    layout->addSpacing(50);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    layout->addWidget(error_);
    layout->addStretch(1);

    connect(&delay_, &QTimer::timeout, longer_, &QLabel::show);
    connect(retry_, &QPushButton::clicked, this, [this] {
        error_->hide();
        error_->clear();
        // Stays disabled until show_retry_button enables it again, so a double click cannot start
        // two retries.
        retry_->setEnabled(false);
        delay_.start();
        emit retry_clicked();
    });
    delay_.start();
}

wait_overlay::~wait_overlay()
{
    delay_.stop();
}

void wait_overlay::show(QString const& message)
{
    message_->setText(message);
    longer_->hide();
    error_->clear();
    error_->hide();
    retry_->hide();
    delay_.start();
    // The base is named because this class's own show hides it. raise then puts the overlay above
    // siblings created after it.
    QWidget::show();
    raise();
}

void wait_overlay::show_retry_button(QString const& text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    retry_->show();
    retry_->setEnabled(true);
    delay_.stop();
}

void wait_overlay::stop_timer()
{
    delay_.stop();
}

void wait_overlay::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends the painter before the base handler runs. Alpha 192 of 255 covers
        // about 75 percent, so the dialog stays faintly visible.
        QPainter p(this);
        p.fillRect(event->rect(), QColor(10, 10, 10, 192));
    }
    QWidget::paintEvent(event);
}

} // namespace loomhub
