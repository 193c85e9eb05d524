// Saving images and raw results into the project folder.
#include "main_window.h"

void MainWindow::save_image() {}

bool MainWindow::save_raw_image_bytes_to_workspace(QByteArray const&, QString const&, QString*, QString* error_text)
{
    if (error_text)
        *error_text = tr("Saving is not available.");
    return false;
}
