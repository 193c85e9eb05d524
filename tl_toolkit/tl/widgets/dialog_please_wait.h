#pragma once

#include <QDialog>

// A small fixed-size dark dialog with a title bar and one centred line of
// text, shown (not run) while the GUI thread does a long job. The owner lets
// Qt process events for it to appear, and closes it.
class dialog_please_wait : public QDialog
{
    Q_OBJECT

public:
    dialog_please_wait(QWidget* parent, QString const& title, QString const& text);
};
