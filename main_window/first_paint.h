#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// Runs a function once, after the first paint of the object it filters (its
// parent) has reached the screen; then goes.
class run_at_first_paint : public QObject
{
public:
    run_at_first_paint(QObject* parent, std::function<void()> run) : QObject(parent), run(std::move(run)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint && run) {
            QTimer::singleShot(0, parent(), std::exchange(run, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> run;
};
