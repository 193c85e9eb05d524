#pragma once

#include <QCoreApplication>

// The main window's texts that its helpers outside the class show: they are
// translated under the window's own context, where lupdate also finds them.
struct main_window_texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};
