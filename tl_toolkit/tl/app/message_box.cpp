/*
 * Builds the dark message boxes, runs them and reports the chosen button. The static convenience
 * functions go through run_box, which creates a box without buttons, has initMessageBox add them
 * and pick a default, applies custom labels and passes the box to runMessageBox. That asks the
 * installed answerer first and shows the box only when there is none. The answerer is one
 * process-wide function behind a mutex, and scoped_message_box_answerer swaps it for a while and
 * puts the old one back.
 */
#include "tl/app/message_box.h"

#include "tl/image/image_crossbreed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>

namespace tl {

namespace {

const char* box_style =
    "* {background-color: rgb(47,47,47);color: rgb(198,213,210); }"
    "/*QAbstractButton { background-color: rgb(36,36,36);background-image: none;border-image: none; }*/"
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; "
    "border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
    "QAbstractButton::pressed{border-style:none;border-width:3px;"
    "border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}";

const char* icon_label_style = "background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);";

QMutex& answerer_mutex()
{
    // A function-local static is built on first use, so the mutex is ready even when called during
    // the start-up of other static objects.
    static QMutex mutex;
    return mutex;
}

// Hold answerer_mutex() for as long as the returned reference is used, since other threads may
// replace the function.
message_box::answerer& current_answerer()
{
    static message_box::answerer a;
    return a;
}

using Button = QMessageBox::StandardButton;

Button run_box(QMessageBox::Icon icon, QWidget* parent, QString const& title, QString const& text,
               QMessageBox::StandardButtons buttons, Button default_button,
               std::initializer_list<std::pair<Button, QString>> labels = {})
{
    // Created with NoButton because initMessageBox adds the buttons one by one and chooses the
    // default among them.
    message_box box(icon, title, text, QMessageBox::NoButton, parent);
    message_box::initMessageBox(box, buttons, default_button);
    // Labels can be set only once the buttons exist. They change the visible text alone: a Yes
    // button labelled "Quit now" still yields Yes.
    for (auto const& [button, label] : labels)
        box.setButtonText(button, label);
    return message_box::runMessageBox(box);
}

} // namespace

bool message_box::verbose = false;

void message_box::set_answerer(answerer a)
{
    QMutexLocker lock(&answerer_mutex());
    // Passing an empty function removes the answerer, and boxes are shown again.
    current_answerer() = std::move(a);
}

bool message_box::has_answerer()
{
    QMutexLocker lock(&answerer_mutex());
    // The reply can be outdated once the lock is released, so answer() tests its own copy instead
    // of relying on this.
    return bool(current_answerer());
}

bool message_box::answer(QMessageBox& box, StandardButton* result)
{
    answerer a;
    {
        // Only the copy is made under the lock. The mutex is not recursive, so an answerer that
        // opens another box would deadlock if it were called while locked. The copy also stays
        // valid if the installed function is replaced during the call.
        QMutexLocker lock(&answerer_mutex());
        a = current_answerer();
    }
    if (!a)
        return false;
    StandardButton chosen = a(box);
    // A caller that only needs to know whether the box was answered can pass null.
    if (result)
        *result = chosen;
    return true;
}

message_box::message_box(Icon icon, QString const& title, QString const& text, StandardButtons buttons,
                         QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setStyleSheet(box_style);
}

message_box::~message_box() = default;

void message_box::initMessageBox(message_box& box, StandardButtons buttons, StandardButton default_button)
{
    // The label is found by its object name; without such a child the icon simply keeps its normal
    // background.
    if (auto* icon_label = box.findChild<QLabel*>("qt_msgboxex_icon_label"))
        icon_label->setStyleSheet(icon_label_style);
    auto* button_box = box.findChild<QDialogButtonBox*>();

    // Each standard button is a single bit, so doubling the value visits them from lowest to
    // highest. Yes | No (0x4000 | 0x10000) adds Yes, then No, and skips the bits between.
    for (unsigned bit = FirstButton; bit <= LastButton; bit <<= 1) {
        auto standard = StandardButton(bit);
        if (!(buttons & standard))
            continue;
        QAbstractButton* added = box.addButton(standard);
        // Once a default is set, the remaining buttons are still added but no longer considered
        // for it.
        if (box.defaultButton() || !added)
            continue;
        // A requested default is matched exactly. With NoButton the first added button that has
        // the accept role wins: Ok | Cancel gives Ok, while Yes | No gets no default here, as Yes
        // has a role of its own.
        bool chosen = default_button != NoButton
                          ? default_button == standard
                          : (button_box && button_box->buttonRole(added) == QDialogButtonBox::AcceptRole);
        if (chosen)
            box.setDefaultButton(standard);
    }
}

message_box::StandardButton message_box::runMessageBox(message_box& box)
{
    StandardButton result = Cancel;
    QString clicked_text;
    // The answerer receives the finished box, which is then not shown. Its choice is returned as
    // it is; a button the box lacks merely leaves clicked_text empty.
    if (answer(box, &result)) {
        if (QAbstractButton* b = box.button(result))
            clicked_text = b->text();
    } else {
        int code = box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // Without a clicked button the result is Cancel even if the box offers no such button, so
        // callers should treat results they do not expect as a refusal.
        if (code == -1 || !clicked) {
            result = Cancel;
        } else {
            result = box.standardButton(clicked);
            clicked_text = clicked->text();
        }
    }
    // Logs the text seen on the button, so custom labels appear here rather than the standard
    // names.
    if (verbose)
        qDebug("MessageBox \"%s\" \"%s\": %s", box.windowTitle().toUtf8().constData(), box.text().toUtf8().constData(),
               clicked_text.isEmpty() ? "Cancel" : clicked_text.toUtf8().constData());
    return result;
}

message_box::StandardButton message_box::information(QWidget* parent, QString const& title, QString const& text,
                                                     StandardButtons buttons, StandardButton default_button)
{
    return run_box(Information, parent, title, text, buttons, default_button);
}

message_box::StandardButton message_box::question(QWidget* parent, QString const& title, QString const& text,
                                                  StandardButtons buttons, StandardButton default_button)
{
    return run_box(Question, parent, title, text, buttons, default_button);
}

message_box::StandardButton message_box::warning(QWidget* parent, QString const& title, QString const& text,
                                                 StandardButtons buttons, StandardButton default_button)
{
    return run_box(Warning, parent, title, text, buttons, default_button);
}

message_box::StandardButton message_box::critical(QWidget* parent, QString const& title, QString const& text,
                                                  StandardButtons buttons, StandardButton default_button)
{
    return run_box(Critical, parent, title, text, buttons, default_button);
}

message_box::StandardButton message_box::question(QWidget* parent, QString const& title, QString const& text,
                                                  QString const& yes_text, QString const& no_text,
                                                  StandardButton default_button)
{
    return run_box(Question, parent, title, text, Yes | No, default_button, {{Yes, yes_text}, {No, no_text}});
}

message_box::StandardButton message_box::question(QWidget* parent, QString const& title, QString const& text,
                                                  QString const& yes_text, QString const& no_text,
                                                  QString const& cancel_text, StandardButton default_button)
{
    return run_box(Question, parent, title, text, Yes | No | Cancel, default_button,
                   {{Yes, yes_text}, {No, no_text}, {Cancel, cancel_text}});
}

message_box::StandardButton message_box::question(QWidget* parent, QString const& title, QString const& text,
                                                  QString const& yes_text, QString const& no_text,
                                                  QString const& yes_to_all_text, QString const& no_to_all_text,
                                                  StandardButton default_button)
{
    // Each label is paired with its button, so the order of this list does not affect which text
    // goes where.
    return run_box(Question, parent, title, text, Yes | YesToAll | No | NoToAll, default_button,
                   {{Yes, yes_text}, {No, no_text}, {YesToAll, yes_to_all_text}, {NoToAll, no_to_all_text}});
}

message_box::StandardButton message_box::critical(QWidget* parent, QString const& title, QString const& text,
                                                  QString const& yes_text, QString const& no_text,
                                                  StandardButton default_button)
{
    return run_box(Critical, parent, title, text, Yes | No, default_button, {{Yes, yes_text}, {No, no_text}});
}

message_box::StandardButton message_box::showNewMessageBox(QWidget* parent, Icon icon, QString const& title,
                                                           QString const& text, StandardButtons buttons,
                                                           StandardButton default_button)
{
    return run_box(icon, parent, title, text, buttons, default_button);
}

void show_image_out_of_memory_box(int w, int h)
{
    QString const title =
        QCoreApplication::translate("tl::image_crossbreed", "Out Of Memory while creating an image of %1 x %2 pixels")
            .arg(w)
            .arg(h);
    // Without a widget application (command-line tools) there is no box to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The title is passed as an argument so that a percent sign in a translation is not read
        // as a format directive.
        qWarning("%s", qPrintable(title));
        return;
    }
    message_box::critical(nullptr, title,
                          QCoreApplication::translate(
                              "tl::image_crossbreed",
                              "There seems to be not enough usable main memory (RAM) for an image of %1 x %2 "
                              "pixels.\nTry working with smaller images or try checking various settings to "
                              "see what could cause such big images.")
                              .arg(w)
                              .arg(h),
                          message_box::Ok, message_box::Ok);
}

scoped_message_box_answerer::scoped_message_box_answerer(message_box::answerer a)
{
    // One lock covers both steps, so no other thread can see the moved-from function between them.
    QMutexLocker lock(&answerer_mutex());
    previous_ = std::move(current_answerer());
    current_answerer() = std::move(a);
}

scoped_message_box_answerer::~scoped_message_box_answerer()
{
    // Puts back what was installed at construction, discarding any set_answerer call made since.
    // Nested objects must therefore end in reverse order of creation.
    QMutexLocker lock(&answerer_mutex());
    current_answerer() = std::move(previous_);
}

} // namespace tl
