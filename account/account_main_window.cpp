/*
 * Ties the account client's token state to the main window. At start a missing token leads
 * straight to the sign-in dialog, while a stored one is sent to the service first. The answer
 * comes back through the client's signals and either reports a state change or opens the dialog.
 * The window stays disabled while the dialog is open; accepting it enables the window again and
 * schedules one later check, and any other result quits the program.
 */
#include "account_main_window.h"

#include "account_settings.h"
#include "application_quit.h"
#include "loomhub_api.h"
#include "page.h"
#include "sign_in_dialog.h"

#include <QPointer>
#include <QTimer>

namespace loomhub {

int main_window::recheck_delay_ms = 60000;

main_window::main_window(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
}

std::optional<QString> main_window::get_loomhub_token() const
{
    if (QPointer<loomhub_api> client = loomhub_api::instance())
        return client->auth_token();
    return std::nullopt;
}

std::optional<QString> main_window::get_account_id() const
{
    if (QPointer<loomhub_api> client = loomhub_api::instance())
        return client->get_uid();
    return std::nullopt;
}

void main_window::verify_sign_in_at_start()
{
    QPointer<loomhub_api> client = loomhub_api::instance();
    if (!client)
        return;
    if (client->auth_token().isEmpty())
        login_token_invalid();
    else
        check_token(true);
}

void main_window::check_token(bool at_start)
{
    QPointer<loomhub_api> client = loomhub_api::instance();
    if (!client)
        return;
    // The client's answers are process-wide: the guard takes only the next one.
    auto* guard = new QObject(this);
    // Deleting the guard drops both connections, so the answer that arrives first also disarms the
    // other handler.
    connect(client, &loomhub_api::auth_token_valid, guard, [this, guard] {
        delete guard;
        account_state_changed();
    });
    connect(client, &loomhub_api::auth_token_invalid, guard, [this, guard, at_start](api_error code) {
        delete guard;
        // api_error_none arrives here when the service answered with readable JSON but a status
        // other than 200, for example 404. At start that counts as a rejection; in a later check
        // it changes nothing, like a network error or time-out.
        bool const rejected = code == api_error_not_authorized || (at_start && code == api_error_none);
        if (rejected) {
            forget_rejected_token();
            login_token_invalid();
        } else if (at_start) {
            // No usable answer: the login page checks again and offers a retry.
            login_token_invalid();
        }
    });
    client->check_auth_token(client->auth_token());
}

void main_window::forget_rejected_token()
{
    // This has to run before the dialog is built, since the login page reads the stored hint and
    // the client's token in its constructor. With the token gone from both places, that page shows
    // the form at once.
    account_settings settings;
    settings.remove_token();
    settings.set_login_hint(login_hint_logged_out_for_security);
    if (QPointer<loomhub_api> client = loomhub_api::instance())
        client->set_auth_token(QString());
    account_state_changed();
}

void main_window::login_token_invalid()
{
    // One sign-in at a time: a second rejection while the dialog is open changes nothing.
    for (sign_in_dialog* open : findChildren<sign_in_dialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (open->isVisible())
            return;
    setEnabled(false);
    auto* dialog = new sign_in_dialog(this);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        setEnabled(true);
        dialog->deleteLater();
        if (result != QDialog::Accepted) {
            quit_application();
            return;
        }
        account_state_changed();
        // A password sign-in brings a token but no account id: learn it now.
        if (!get_account_id())
            check_token(false);
        // One check per completed sign-in, not a repeating timer. With the window as context, the
        // call is dropped if the window is destroyed first.
        QTimer::singleShot(recheck_delay_ms, this, [this] { check_token(false); });
    });
    dialog->login();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void main_window::account_state_changed()
{
}

} // namespace loomhub
