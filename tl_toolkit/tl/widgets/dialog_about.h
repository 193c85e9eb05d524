#pragma once

#include <QDialog>

#include <functional>

class QImage;
class QVBoxLayout;

namespace tl {

// The About dialog: logo banner, version, web site, a line that opens the
// library credits, and a notice line with the source revision. Owners may
// append to layout before running it.
class dialog_about : public QDialog
{
    Q_OBJECT
public:
    // The logo is drawn logo_space - logo_margin pixels high.
    dialog_about(QWidget* parent, bool unused, const QString& banner_style_sheet, int logo_space, int logo_margin);

    // Centres the dialog on w when the result stays on the primary screen,
    // then runs it application-modal.
    int exec_centered_on(QWidget* w);
    // The standard credits window: ExifTool and the image, colour and file
    // libraries on request, Qt always.
    void default_3rdparty_libs(bool exiftool, bool freeimage_lcms);

    // The logo label's size for a logo image drawn at the given height; an
    // empty logo or a height below 1 gives width 0.
    static QSize logo_label_size(const QSize& logo, int height);
    // The logo, loaded once per process from "image_logo" of the string store.
    static const QImage& logo();

    QVBoxLayout* layout = nullptr;
    // Called with the dialog when the library line is clicked.
    std::function<void(QWidget*)> show_3rdparty_libs;
};

} // namespace tl
