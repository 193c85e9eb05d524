#pragma once

#include <QInputDialog>
#include <QLineEdit>

namespace tl {

// Turn any input dialog dark: with the dark button images, or flat.
void style_dialog(QInputDialog& dialog);
void style_dialog_flat(QInputDialog& dialog);

// The five QInputDialog questions in the toolkit's dark look. On cancel each
// returns its cancel value (the given value, the text of item current, or a
// null string); ok, when given, tells whether the dialog was accepted.
struct input_dialog
{
    // Chooses style_dialog_flat over style_dialog for every dialog.
    static bool new_flat_style;

    static double get_double(QWidget* parent, QString const& title, QString const& label, double value = 0,
                             double min = -2147483647, double max = 2147483647, int decimals = 1, bool* ok = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    static int get_int(QWidget* parent, QString const& title, QString const& label, int value = 0,
                       int min = -2147483647, int max = 2147483647, int step = 1, bool* ok = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    static QString get_item(QWidget* parent, QString const& title, QString const& label, QStringList const& items,
                            int current = 0, bool editable = true, bool* ok = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags(), Qt::InputMethodHints hints = Qt::ImhNone);
    static QString get_text(QWidget* parent, QString const& title, QString const& label,
                            QLineEdit::EchoMode mode = QLineEdit::Normal, QString const& text = QString(),
                            bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                            Qt::InputMethodHints hints = Qt::ImhNone, QString ok_text = QString(),
                            QString cancel_text = QString());
    static QString get_multi_line_text(QWidget* parent, QString const& title, QString const& label,
                                       QString const& text = QString(), bool* ok = nullptr,
                                       Qt::WindowFlags flags = Qt::WindowFlags(), Qt::InputMethodHints hints = Qt::ImhNone);
};

} // namespace tl
