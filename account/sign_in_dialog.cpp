/*
 * Runs the account dialog as a list of steps whose first entry belongs to the page on screen.
 * login fills the list, load_step builds the page and wires its signals, and the page's done
 * drives next_step, which loads the following step or closes the dialog with accept or reject. The
 * signed-in e-mail is kept the same in the top bar and the account settings, and signing out also
 * clears the client's token. The wait overlay lies outside the layouts, so its size and stacking
 * are maintained by hand.
 */
#include "sign_in_dialog.h"

#include "account_environment.h"
#include "application_quit.h"
#include "link_label.h"
#include "login_page.h"
#include "loomhub_api.h"
#include "page.h"
#include "wait_overlay.h"

#include "tl/app/application_log.h"
#include "tl/app/languages.h"
#include "tl/app/message_box.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/input_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QResizeEvent>
#include <QSettings>
#include <QVBoxLayout>

namespace loomhub {

namespace {

Q_LOGGING_CATEGORY(dialog_log, "loomhub.dialog")

QString step_name(sign_in_dialog::StepType type)
{
    // valueToKey gives null for a number outside the enum; the log and the fallback page then show
    // the number itself.
    char const* key = QMetaEnum::fromType<sign_in_dialog::StepType>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QString::number(int(type));
}

} // namespace

sign_in_dialog::item_chooser sign_in_dialog::choose_item = [](QWidget* parent, QString const& title,
                                                              QString const& label, QStringList const& items,
                                                              int current, bool* ok) {
    return tl::input_dialog::get_item(parent, title, label, items, current, false, ok);
};

sign_in_dialog::sign_in_dialog(QWidget* parent)
    : QDialog(parent)
    , saved_button_padding_(tl::button_dark::enable_padding)
{
    // The padding flag is static and shared by all tl::button_dark objects. The initializer list
    // has saved its old value before this line, and the destructor puts it back.
    tl::button_dark::enable_padding = true;
    application_settings_ = new QSettings(this);

    setMinimumSize(800, 600);
    setStyleSheet(QStringLiteral("loomhub--sign_in_dialog { background-color: rgb(47, 47, 47); } "
                                 "QWidget { color: rgb(198,213,210); }"));

    overlay_ = new wait_overlay(5000, this);
    overlay_->setGeometry(rect());
    overlay_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top_bar = new QWidget(this);
    top_bar->setObjectName(QStringLiteral("top_bar"));
    top_bar->setStyleSheet(QStringLiteral("#top_bar { background-color: black; }"));
    top_bar->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(top_bar);
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(0, 25, 25, 25);

    service_logo_ = new QLabel(top_bar);
    service_logo_->setPixmap(QPixmap(QStringLiteral(":/loomhub/images/loomhub.png")));
    bar->addWidget(service_logo_);
    bar->addSpacing(25);
    application_logo_ = new QLabel(top_bar);
    QString const logo = application_logo();
    if (!logo.isEmpty())
        application_logo_->setPixmap(QPixmap(logo).scaledToHeight(50, Qt::SmoothTransformation));
    bar->addWidget(application_logo_, 1, Qt::AlignLeft);

    auto* account_column = new QVBoxLayout();
    logged_in_as_label_ = new QLabel(tr("Logged in as:"), top_bar);
    email_label_ = new QLabel(top_bar);
    auto* links = new QHBoxLayout();
    auto* change_language_link = new link_label(tr("Change language"), true, top_bar);
    auto* logout_link = new link_label(tr("Logout"), true, top_bar);
    links->addWidget(change_language_link);
    links->addWidget(new QLabel(QStringLiteral("|"), top_bar));
    links->addWidget(logout_link);
    links->addStretch();
    account_column->addWidget(logged_in_as_label_);
    account_column->addWidget(email_label_);
    account_column->addLayout(links);
    account_column->addStretch();
    bar->addLayout(account_column);
    connect(change_language_link, &link_label::clicked, this, &sign_in_dialog::change_language);
    connect(logout_link, &link_label::clicked, this, &sign_in_dialog::ask_logout);

    logged_in_as(account_settings_.email());

    page_layout_ = new QHBoxLayout();
    page_layout_->setContentsMargins(25, 25, 25, 25);
    layout->addLayout(page_layout_, 1);
    // Fills the page area until login loads the first step. No step stands behind this page, and
    // its done is not connected.
    set_page(new error_page(QStringLiteral("<PLACEHOLDER>"), QStringLiteral("<INITIALIZE ME>"), StepOptions(), this));

    if (auto* log = tl::application_log::instance())
        log->add_shortcuts_to(this);
}

sign_in_dialog::~sign_in_dialog()
{
    tl::button_dark::enable_padding = saved_button_padding_;
}

page* sign_in_dialog::current_page() const
{
    return current_page_;
}

// Shows the e-mail and its caption, or hides both when it is empty, and stores it if it differs.
// The comparison spares a write when the constructor passes in the value it has just read from the
// settings.
void sign_in_dialog::logged_in_as(QString email)
{
    email_label_->setText(email);
    email_label_->setVisible(!email.isEmpty());
    logged_in_as_label_->setVisible(!email.isEmpty());
    if (account_settings_.email() != email)
        account_settings_.set_email(email);
}

void sign_in_dialog::logged_out(int hint)
{
    logged_in_as(QString());
    account_settings_.set_login_hint(hint);
}

// Empties the running client's token, then the stored sign-in, then the e-mail and login hint. The
// client may be null, in which case just the stored data and the display are cleared.
void sign_in_dialog::logout()
{
    if (QPointer<loomhub_api> client = loomhub_api::instance())
        client->set_auth_token(QString());
    account_settings_.remove_sign_in();
    logged_out(login_hint_none);
}

void sign_in_dialog::ask_logout()
{
    QString const text = tr("Do you really want to logout your Loomhub account and quit %1?")
                             .arg(QGuiApplication::applicationDisplayName());
    if (tl::message_box::question(this, tr("Logout & Quit?"), text, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    // Signing out comes first so that it is complete before the application begins to quit.
    logout();
    quit_application();
}

void sign_in_dialog::change_language()
{
    QString const key = QString::fromLatin1(tl::language_setting_key);
    QString const current = tl::get_language_suffix(key);
    QStringList names;
    QStringList values;
    int selected = 0;
    // names and values grow together, so an index into one fits the other: picking the third name
    // stores values[2]. When no language matches the current setting, the first entry is
    // preselected.
    for (QLocale const& locale : tl::supported_languages()) {
        names << locale.nativeLanguageName();
        values << tl::get_lang_value_for_locale(locale);
        if (values.last() == current)
            selected = values.size() - 1;
    }
    bool ok = false;
    QString const chosen = choose_item(this, tr("Change language"), tr("Language:"), names, selected, &ok);
    // The chooser returns a text, so its index is looked up again; a text that is not in the list
    // gives -1 and is treated like a cancel.
    int const index = names.indexOf(chosen);
    if (!ok || index < 0)
        return;
    application_settings_->setValue(key, values[index]);
    // Writes the setting out before the restart question, so that a newly started process can read
    // it. current still holds the value from before the choice.
    application_settings_->sync();
    tl::ask_for_application_restart_if_language_changed(this, current);
}

void sign_in_dialog::wait(QString message) const
{
    overlay_->show(message);
}

void sign_in_dialog::done_waiting() const
{
    overlay_->stop_timer();
    overlay_->hide();
}

void sign_in_dialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout manages the overlay, so it must follow the new size here, or part of a grown
    // dialog would stay uncovered.
    overlay_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void sign_in_dialog::login()
{
    steps_ = {DialogStep{Login, StepOptions()}};
    load_step();
}

// Shows the step at the head of the list, which stays there while its page is up; next_step
// removes it. With an empty list the current page is left alone.
void sign_in_dialog::load_step()
{
    if (steps_.isEmpty())
        return;
    page* p = load_step(steps_.first());
    // done is connected here and not in the other overload, so a page built by calling that one
    // directly does not advance the list.
    connect(p, &page::done, this, &sign_in_dialog::next_step);
    set_page(p);
}

page* sign_in_dialog::load_step(DialogStep step)
{
    qCDebug(dialog_log, "Loading step %s.", qUtf8Printable(step_name(step.type)));
    page* p = nullptr;
    switch (step.type) {
    case Login: p = new login_page(step.options, this); break;
    default:
        p = new error_page(QStringLiteral("<NO PAGE>"),
                           QStringLiteral("No page for the step %1.").arg(step_name(step.type)), step.options, this);
        break;
    }
    connect(p, &page::back_to, this, &sign_in_dialog::back_step);
    connect(p, &page::finish_sequence, this, &sign_in_dialog::finish_sequence);
    return p;
}

// Drops the finished step and goes on. With {A, B}, done from A leaves {B} and loads it whatever
// success says; done from B empties the list, and now success picks accept or reject.
void sign_in_dialog::next_step(bool success)
{
    if (!steps_.isEmpty())
        steps_.removeFirst();
    if (!steps_.isEmpty()) {
        load_step();
        return;
    }
    if (success)
        accept();
    else
        reject();
}

// The current step stays in the list behind the new one: {Login} becomes {Login, Login}. When the
// inserted step is done, the earlier one is loaded again with a fresh page.
void sign_in_dialog::back_step(StepType type)
{
    steps_.prepend(DialogStep{type, StepOptions()});
    load_step();
}

// Keeps the current step and drops those after it: {A, B, C} becomes {A}. The page stays up, and
// its next done ends the dialog.
void sign_in_dialog::finish_sequence()
{
    if (steps_.size() > 1)
        steps_.resize(1);
}

void sign_in_dialog::set_page(page* p)
{
    if (current_page_) {
        page_layout_->removeWidget(current_page_);
        current_page_->hide();
        // The old page may be the sender of the signal that led here, with its code still on the
        // call stack, so deletion waits until control is back in the event loop.
        current_page_->deleteLater();
    }
    page_layout_->addWidget(p);
    current_page_ = p;
    // The overlay stays above whatever page comes in.
    if (overlay_->isVisible())
        overlay_->raise();
}

} // namespace loomhub
