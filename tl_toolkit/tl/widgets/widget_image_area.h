#pragma once

#include "tl/image/image_unified.h"

#include <QWidget>

#include <functional>

class QLayout;

namespace tl {

class button_dark;
class view_widget;

// How a widget_image_area is built: use_composite shows the display image
// its holder renders as the modified one, original_only shows the loaded image
// alone, no_buttons leaves the tool buttons out.
struct widget_image_area_options
{
    bool use_composite = false;
    bool original_only = false;
    bool no_buttons = false;
};

// Shows one image in a zoomable view and offers the ways to get one into it:
// a path, an image object, a QImage, the load dialog, drag and drop, the
// "open file" event, the clipboard and the previous or next image of the
// folder. It keeps the loaded image beside an 8-bit display copy (the
// original) and can show instead a display image that its holder renders
// (the modified one); the eye button switches between the two.
class widget_image_area : public QWidget
{
    Q_OBJECT

public:
    widget_image_area(QWidget* parent, widget_image_area_options options);

    // Loads a file. Empty or missing paths are ignored; a file that does not
    // decode is reported and leaves the shown image as it was. True when a
    // new image was loaded.
    bool load_image(QString path);
    // What the user is told when the file at path does not decode: that it
    // is too large when its header declares more pixels than can be opened.
    static QString not_loaded_text(QString const& path);
    // Loads from memory; an empty image is ignored.
    void load_image(const image_unified<image_freeimage>& img);
    // Takes the picture over without copying it.
    void load_image(image_unified<image_freeimage>&& img);
    void load_image(const QImage& img);
    // The load dialog.
    void load_image();
    void set_image(bool show_original);

    // The tool-button handlers.
    void paste();
    void previous();
    void next();

    bool use_composite = false;
    bool original_only = false;
    bool no_buttons = false;
    // The holder takes the loaded image over on signal_image_load and draws
    // the view itself: no display copy is made, and the view is left to it.
    bool drawn_by_holder = false;
    view_widget* viewer = nullptr;
    button_dark* button_paste = nullptr;
    button_dark* button_previous = nullptr;
    button_dark* button_load = nullptr;
    button_dark* button_next = nullptr;
    button_dark* button_save = nullptr;
    button_dark* button_eye = nullptr;
    image_unified<image_freeimage> image;
    image_unified<image_crossbreed> image_original;
    image_unified<image_crossbreed> image_modified;
    image_unified<image_crossbreed> image_spare;
    image_unified<image_crossbreed> image_composite;
    QString last_folder;
    QString last_file_name;
    std::function<void()> on_display;
    bool convert_to_32 = true;
    std::function<void(image_unified<image_freeimage>&)> on_paste_image;
    // The load dialog (parent, caption, start path, filter) -> chosen file or
    // empty; empty hook: QFileDialog. Tests replace it.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> choose_file;

signals:
    void signal_image_load(QString filename);
    void signal_image_save();
    void moved();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void make_buttons();
    // Shows what a load brought and fits it into the view.
    void after_load();
    // The images of last_folder in name order, as previous and next step
    // through them; none without a folder.
    QStringList folder_images() const;
    void report_not_loaded(const QString& text);
};

} // namespace tl
