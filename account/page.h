#pragma once

#include "sign_in_dialog.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tl {
class button_dark;
}

namespace loomhub {

// The base of every page a dialog step shows: the error label and the
// signals by which a page drives the dialog's step list.
class page : public QWidget
{
    Q_OBJECT

public:
    page(sign_in_dialog::StepOptions options, sign_in_dialog* dialog);

    QLabel* error_label() const { return error_label_; }

signals:
    void done(bool success);
    void back_to(loomhub::sign_in_dialog::StepType step);
    void finish_sequence();

public slots:
    void set_error(QString message);
    void clear_error() { set_error(QString()); }

protected:
    QPointer<sign_in_dialog> dialog;
    sign_in_dialog::StepOptions options;

private:
    QLabel* error_label_ = nullptr;
};

// A page with a title and a text: the dialog's first placeholder and the
// page of a step without one of its own.
class error_page : public page
{
    Q_OBJECT

public:
    error_page(QString const& title, QString const& text, sign_in_dialog::StepOptions options,
               sign_in_dialog* dialog);

    QLabel* icon_label() const { return icon_; }
    QLabel* title_label() const { return title_; }
    QLabel* text_label() const { return text_; }
    tl::button_dark* action_button() const { return action_; }

signals:
    void action_button_clicked();

public slots:
    void set_icon(QString value);
    void set_title(QString value);
    void set_text(QString value);
    void show_action_button(QString text);

private:
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    tl::button_dark* action_ = nullptr;
};

} // namespace loomhub
