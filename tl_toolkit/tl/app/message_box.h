#pragma once

#include <QMessageBox>

#include <functional>

namespace tl {

// The program's dark modal message boxes. Every static blocks until answered
// and returns the chosen standard button; closing a box without choosing gives
// Cancel.
class message_box : public QMessageBox
{
    Q_OBJECT

public:
    // Answers a box instead of the user: given the fully built box, returns the
    // button to choose. Installed process-wide (tests use it so modal flows never
    // hang); none by default, then boxes are shown.
    using answerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
    static void set_answerer(answerer a);
    static bool has_answerer();
    // Asks the installed answerer about box; false when none is installed.
    static bool answer(QMessageBox& box, QMessageBox::StandardButton* result = nullptr);

    static bool verbose;

    message_box(Icon icon, QString const& title, QString const& text, StandardButtons buttons, QWidget* parent);
    ~message_box() override;

    static StandardButton information(QWidget* parent, QString const& title, QString const& text,
                                      StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, QString const& title, QString const& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton default_button = NoButton);
    static StandardButton warning(QWidget* parent, QString const& title, QString const& text,
                                  StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, QString const& title, QString const& text,
                                   StandardButtons buttons = Ok, StandardButton default_button = NoButton);

    static StandardButton question(QWidget* parent, QString const& title, QString const& text, QString const& yes_text,
                                   QString const& no_text, StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, QString const& title, QString const& text, QString const& yes_text,
                                   QString const& no_text, QString const& cancel_text,
                                   StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, QString const& title, QString const& text, QString const& yes_text,
                                   QString const& no_text, QString const& yes_to_all_text,
                                   QString const& no_to_all_text, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, QString const& title, QString const& text, QString const& yes_text,
                                   QString const& no_text, StandardButton default_button = NoButton);

    static StandardButton showNewMessageBox(QWidget* parent, Icon icon, QString const& title, QString const& text,
                                            StandardButtons buttons, StandardButton default_button);

    static void initMessageBox(message_box& box, StandardButtons buttons, StandardButton default_button);
    static StandardButton runMessageBox(message_box& box);
};

// Installs an answerer for the lifetime of the object, restoring the previous one.
class scoped_message_box_answerer
{
public:
    explicit scoped_message_box_answerer(message_box::answerer a);
    ~scoped_message_box_answerer();
    scoped_message_box_answerer(scoped_message_box_answerer const&) = delete;
    scoped_message_box_answerer& operator=(scoped_message_box_answerer const&) = delete;

private:
    message_box::answerer previous_;
};

} // namespace tl
