#pragma once

#include "account_settings.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

#include <functional>

class QHBoxLayout;
class QLabel;
class QSettings;

namespace loomhub {

class page;
class wait_overlay;

// The account dialog: a top bar with the logos, the signed-in e-mail and the
// "Change language" and "Logout" links, a page area that runs a list of
// steps one page at a time, and a wait overlay over everything while a
// request runs. Ends with Accepted after the last step succeeded.
class sign_in_dialog : public QDialog
{
    Q_OBJECT

public:
    enum StepType
    {
        NoStep = 0,
        Login = 1,
    };
    Q_ENUM(StepType)

    // Per-step options; no page of the sign-in reads any.
    struct StepOptions
    {
    };

    struct DialogStep
    {
        StepType type = NoStep;
        StepOptions options;
    };

    // The item choice behind "Change language"; tests replace it.
    using item_chooser = std::function<QString(QWidget* parent, QString const& title, QString const& label,
                                               QStringList const& items, int current, bool* ok)>;
    static item_chooser choose_item;

    explicit sign_in_dialog(QWidget* parent);
    ~sign_in_dialog() override;

    wait_overlay* overlay() const { return overlay_; }
    page* current_page() const;
    QVector<DialogStep> const& steps() const { return steps_; }
    QLabel* email_label() const { return email_label_; }
    QLabel* logged_in_as_label() const { return logged_in_as_label_; }

    void change_language();

    void load_step();
    page* load_step(DialogStep step);
    void next_step(bool success);
    void back_step(StepType type);
    void finish_sequence();
    void set_page(page* p);

public slots:
    void login();
    void logout();
    void logged_in_as(QString email);
    void logged_out(int hint);
    void logged_out() { logged_out(login_hint_none); }
    void wait(QString message) const;
    void done_waiting() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ask_logout();

    QSettings* application_settings_ = nullptr;
    account_settings account_settings_;
    wait_overlay* overlay_ = nullptr;
    QVector<DialogStep> steps_;
    QLabel* service_logo_ = nullptr;
    QLabel* application_logo_ = nullptr;
    QLabel* logged_in_as_label_ = nullptr;
    QLabel* email_label_ = nullptr;
    QHBoxLayout* page_layout_ = nullptr;
    QPointer<page> current_page_;
    bool saved_button_padding_ = false;
};

} // namespace loomhub
