#pragma once

#include <QDialog>

class QVBoxLayout;

namespace tl {

// The window that lists the libraries the program uses with their credits.
// It deletes itself when closed.
class dialog_3rd_part_lib_info : public QDialog
{
    Q_OBJECT
public:
    struct library_info
    {
        QString name;
        // Lines separated by line breaks.
        QString text;
        // A licence text resource; empty for none.
        QString license_resource;
    };

    explicit dialog_3rd_part_lib_info(QWidget* parent = nullptr);

    void add_library(const library_info& info);

    QVBoxLayout* layout = nullptr;

public slots:
    // Fixes the window to its size hint, then runs it.
    int exec() override;
};

} // namespace tl
