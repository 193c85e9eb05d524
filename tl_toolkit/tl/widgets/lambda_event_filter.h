#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

// An event filter whose decision is its owner's function: true filters the
// event out. Install it on the watched object.
class lambda_event_filter : public QObject
{
    Q_OBJECT

public:
    lambda_event_filter(QObject* parent, std::function<bool(QObject*, QEvent*)> filter);

    std::function<bool(QObject*, QEvent*)> filter;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A widget drawing a one-pixel line along its top edge.
class widget_divider : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
