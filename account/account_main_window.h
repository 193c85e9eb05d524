#pragma once

#include <QMainWindow>

#include <optional>

namespace loomhub {

// The main window's side of the account: the token and account id it hands
// to the AI proxy services, and a new sign-in when the service stops
// accepting the token. The program's main window derives from it.
class main_window : public QMainWindow
{
    Q_OBJECT

public:
    explicit main_window(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The client's token (also when empty); nothing while there is no client.
    std::optional<QString> get_loomhub_token() const;
    // The user id of the last successful token check; nothing before one.
    std::optional<QString> get_account_id() const;

    // The start of the program's sign-in: without a stored token the user
    // signs in; a stored token is checked first and sign-in follows when the
    // service rejects it or gives no usable answer.
    void verify_sign_in_at_start();

    // Wait between a completed re-sign-in and the next check of its token.
    static int recheck_delay_ms;

public slots:
    virtual void login_token_invalid();
    // Called after every change of token or account id; empty here.
    virtual void account_state_changed();

private:
    void check_token(bool at_start);
    void forget_rejected_token();
};

} // namespace loomhub
