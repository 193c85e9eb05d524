#pragma once

// Answers the modal dialogs a flow opens, one step per showing, in order: each
// step runs inside the dialog's own event loop and must close it. A dialog that
// finds no step left fails the test and is rejected, so no flow can hang.
// Message boxes go through the message box answerer instead.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vireo_test {

class modal_driver : public QObject
{
public:
    using step = std::function<void(QDialog&)>;

    modal_driver() { qApp->installEventFilter(this); }
    ~modal_driver() override
    {
        qApp->removeEventFilter(this);
        EXPECT_TRUE(steps_.isEmpty()) << steps_.size() << " dialog step(s) never ran";
    }

    modal_driver& then(step s)
    {
        steps_.enqueue(std::move(s));
        return *this;
    }

    // The window titles of the dialogs shown, in order.
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isModal() || qobject_cast<QMessageBox*>(dialog))
            return false;
        titles << dialog->windowTitle();
        step next = steps_.isEmpty() ? step() : steps_.dequeue();
        QTimer::singleShot(0, dialog, [d = QPointer<QDialog>(dialog), next] {
            if (!d)
                return;
            if (!next) {
                ADD_FAILURE() << "unexpected dialog \"" << d->windowTitle().toStdString() << "\"";
                d->reject();
                return;
            }
            next(*d);
        });
        return false;
    }

private:
    QQueue<step> steps_;
};

} // namespace vireo_test
