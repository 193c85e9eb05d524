/*
 * Brings a picture from a file, from memory, from the clipboard or from a drop into the viewer.
 * Each load fills image and, unless the holder draws, the display copy image_original, then emits
 * signal_image_load and ends in after_load, which shows and fits the result. set_image chooses
 * between the original and the modified or composite picture, driven by the eye button. The load
 * dialog records last_folder and last_file_name, from which previous and next look up their place
 * in the folder.
 */
#include "tl/widgets/widget_image_area.h"

#include "file_dialogs.h"
#include "tl/app/message_box.h"
#include "tl/files/checked_image_read.h"
#include "tl/files/freeimage_file_extensions.h"
#include "tl/files/image_header_check.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/qt_layout.h"
#include "tl/widgets/view_settings.h"
#include "tl/widgets/view_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLocale>
#include <QMimeData>

namespace tl {

namespace {

constexpr pixel_argb icon_highlight = pixel_argb(0xFFF0F0F0);
constexpr pixel_argb icon_normal = pixel_argb(0xFF818885);

// The display copy of a loaded image, carrying its tags and flags.
image_unified<image_crossbreed> display_copy(const image_unified<image_freeimage>& source)
{
    image_unified<image_crossbreed> display = source.to_crossbreed();
    display.tags = source.tags;
    display.is_jpeg = source.is_jpeg;
    display.is_tiff = source.is_tiff;
    display.is_raw = source.is_raw;
    return display;
}

} // namespace

widget_image_area::widget_image_area(QWidget* parent, widget_image_area_options options)
    : QWidget(parent), use_composite(options.use_composite), original_only(options.original_only),
      no_buttons(options.no_buttons)
{
    viewer = new view_widget(this, !no_buttons);
    viewer->setStyleSheet(QStringLiteral("background-color:rgb(0,0,0);border-style:none;"));
    auto* grid = new qt::layout(1, false);
    setLayout(grid);
    grid->add(viewer, qt::property::background_disable);

    // Gives previous and next a folder before the first use of the dialog. The file name is still
    // empty then.
    last_folder = view_settings::last_image_load_path();
    setAcceptDrops(true);

    // Made in every mode, because after_load reads its checked state whenever original_only is
    // off.
    button_eye = new button_dark;
    button_eye->setCheckable(true);
    button_eye->check_on_press = true;
    if (!no_buttons) {
        button_eye->set_icon(QStringLiteral(":/images/icon_eye_active.png"), -1, -1, icon_highlight, icon_normal);
        button_eye->set_multicolor_checked_icon(QStringLiteral(":/images/icon_eye_inactive.png"), -1, -1,
                                                icon_highlight, icon_normal);
    }
    button_eye->set_style(button_dark_style::plain());
    button_eye->setFixedSize(23, 22);
    button_eye->setToolTip(tr("Toggles the display between original and modified image.") + QLatin1Char('\n') +
                           tr("Left mouse button just shows while holding it and right mouse button toggles view."));
    if (no_buttons) {
        // Never shown, but owned so that it goes with the area.
        button_eye->setParent(this);
        button_eye->hide();
        return;
    }
    make_buttons();
}

void widget_image_area::make_buttons()
{
    // Holding the right mouse button in the view shows the original: setChecked emits toggled,
    // which calls set_image. With original_only that connection is not made.
    viewer->view->on_right_button = [this](bool pressed) {
        if (button_eye)
            button_eye->setChecked(pressed);
    };
    // The buttons are made without a parent; the viewer's button row adopts them in add_button.
    auto make = [this](const char* icon, const QString& tip) {
        auto* b = new button_dark;
        b->setFixedSize(23, 22);
        b->set_icon(QString::fromLatin1(icon), -1, -1, icon_highlight, icon_normal);
        b->setToolTip(tip);
        return b;
    };
    button_paste = make(":/images/icon_paste.png", tr("Tries to read an image from the clipboard."));
    button_previous = make(":/images/icon_arrow_left.png",
                           tr("Loads the previous image in the folder of the currently loaded image."));
    button_load = make(":/images/icon_load.png", tr("Opens a file load dialog."));
    button_next = make(":/images/icon_arrow_right.png",
                       tr("Loads the next image in the folder of the currently loaded image."));
    if (!original_only)
        button_save = make(":/images/icon_save.png", tr("Opens a save file dialog to save the image."));

    viewer->add_button(button_paste, view_widget::left);
    viewer->add_button(button_previous, view_widget::middle);
    viewer->add_button(button_load, view_widget::middle);
    viewer->add_button(button_next, view_widget::middle);
    if (!original_only) {
        viewer->add_button(button_save, view_widget::middle);
        viewer->add_button(button_eye, view_widget::right);
    } else {
        // Not placed in the row, so it needs a parent here to be deleted with the area.
        button_eye->setParent(this);
        button_eye->hide();
    }

    connect(button_paste, &QPushButton::clicked, this, [this] { paste(); });
    connect(button_previous, &QPushButton::clicked, this, [this] { previous(); });
    connect(button_next, &QPushButton::clicked, this, [this] { next(); });
    connect(button_load, &QPushButton::clicked, this, [this] { load_image(); });
    // The save button exists exactly when original_only is off, so this one test also covers the
    // eye button.
    if (button_save) {
        connect(button_save, &QPushButton::clicked, this, [this] { emit signal_image_save(); });
        connect(button_eye, &QPushButton::toggled, this, [this](bool checked) { set_image(checked); });
    }
}

void widget_image_area::set_image(bool show_original)
{
    // For the original, an on_display hook replaces the drawing done here. For the modified
    // picture it runs first and the viewer is set afterwards, so it can still render what is about
    // to be shown. With no modified picture the view keeps what it has.
    if (original_only || show_original) {
        if (on_display)
            on_display();
        else if (image)
            viewer->set_image(image_original, false);
    } else if (!image_modified.isNull()) {
        if (on_display)
            on_display();
        if (use_composite) {
            // A composite of another size is replaced by one of the loaded image's size, filled
            // with zero pixels. One that already fits keeps its content.
            if (image_composite.width() != image.width() || image_composite.height() != image.height()) {
                image_composite = image_unified<image_crossbreed>(image.width(), image.height(), false);
                image_composite.fill(pixel_argb(0));
            }
            // Without fitting, so zoom and position stay put while the user compares original and
            // modified.
            viewer->set_image(image_composite, false);
        } else {
            viewer->set_image(image_modified, false);
        }
    }
    update();
}

void widget_image_area::after_load()
{
    if (drawn_by_holder)
        return;
    if (original_only) {
        if (on_display)
            on_display();
        else if (image)
            viewer->set_image(image_original, false);
        update();
    } else {
        // With the eye button unchecked this shows the modified picture, so a holder has to fill
        // image_modified before this point, for example in a slot directly connected to
        // signal_image_load.
        set_image(button_eye->isChecked());
    }
    // Comes last, since fitting takes its measures from the picture the viewer now holds.
    viewer->fit_image(true);
}

void widget_image_area::report_not_loaded(const QString& text)
{
    message_box::warning(this, tr("Image not loaded"), text);
}

QString widget_image_area::not_loaded_text(QString const& path)
{
    QString const name = QDir::toNativeSeparators(path);
    // Callers ask after a failed load, so the header is looked at just to choose the message.
    if (std::optional<QSize> const size = image_declared_size_over_bound(path))
        return tr("\"%1\" is too large: it has %2 x %3 pixels, and at most %4 pixels (16384 x 16384) can be opened.")
            .arg(name, QString::number(size->width()), QString::number(size->height()),
                 QLocale().toString(image_pixels_max));
    return tr("\"%1\" could not be read as an image. The format may not be supported, the file may be damaged, or "
              "the image may be too large.")
        .arg(name);
}

bool widget_image_area::load_image(QString path)
{
    // A missing file fails without a message, while a folder or an undecodable file is reported to
    // the user.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    if (QFileInfo(path).isDir()) {
        report_not_loaded(tr("\"%1\" is a folder. Please choose an image file.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Decoded aside, so a file that fails leaves the shown image as it was.
    image_unified<image_freeimage> loaded;
    if (!loaded.load(path, tl::image_load_options::upright())) {
        report_not_loaded(not_loaded_text(path));
        return false;
    }
    // Done before the display copy, so both pictures come from the same pixels. The overloads
    // taking an image_freeimage picture do not convert.
    if (convert_to_32)
        loaded.convert_to_32_bits();
    image_unified<image_crossbreed> display =
        drawn_by_holder ? image_unified<image_crossbreed>() : display_copy(loaded);
    // Without a drawing holder, a null copy means that the conversion failed. Stopping before the
    // moves below keeps the old picture and its display copy together.
    if (!drawn_by_holder && display.isNull()) {
        report_not_loaded(tr("\"%1\" is too large to be shown.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Both members are replaced before the signal, so its handlers see a matching pair; the view
    // follows in after_load.
    image = std::move(loaded);
    image_original = std::move(display);
    emit signal_image_load(path);
    after_load();
    return true;
}

void widget_image_area::load_image(const image_unified<image_freeimage>& img)
{
    // The explicit copy is a temporary, which selects the overload that takes over its argument.
    // Passing img itself would call this function again without end.
    if (img)
        load_image(image_unified<image_freeimage>(img));
}

void widget_image_area::load_image(image_unified<image_freeimage>&& img)
{
    if (!img)
        return;
    // A picture from memory has no place in the folder: previous then does nothing and next begins
    // with the first file.
    last_file_name.clear();
    // Has to come before the move below, which takes the pixels out of img.
    image_original = drawn_by_holder ? image_unified<image_crossbreed>() : display_copy(img);
    image = std::move(img);
    emit signal_image_load(QString());
    after_load();
}

void widget_image_area::load_image(const QImage& img)
{
    if (img.isNull())
        return;
    last_file_name.clear();
    image_original = image_unified<image_crossbreed>(img.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
    // Built from the display copy, so that copy may be dropped only afterwards when the holder
    // draws.
    image = image_unified<image_freeimage>(image_original);
    if (drawn_by_holder)
        image_original = image_unified<image_crossbreed>();
    emit signal_image_load(QString());
    after_load();
}

void widget_image_area::load_image()
{
    const QString filter = tr("All Supported Image Files") +
                           QStringLiteral(" (%1)").arg(freeimage_file_extensions::filter_normal().join(QLatin1Char(' ')));
    const QString caption = tr("Please select a file to open");
    const QString start = platform::file_dialog_start_in(last_folder);
    const QString file = choose_file ? choose_file(this, caption, start, filter)
                                     : QFileDialog::getOpenFileName(this, caption, start, filter);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // Folder and name are stored before loading, so signal_image_load handlers already see them,
    // and the folder is remembered even if the file does not decode.
    last_folder = info.absolutePath();
    last_file_name = info.fileName();
    view_settings::set_last_image_load_path(last_folder);
    load_image(file);
}

QStringList widget_image_area::folder_images() const
{
    if (last_folder.isEmpty())
        return {};
    QDir dir(last_folder);
    dir.setFilter(QDir::Files | QDir::NoSymLinks);
    dir.setSorting(QDir::Name);
    // QDir matches these patterns without regard to case, so "A.JPG" is listed too. A loaded file
    // of another type is not in the list and has no index.
    dir.setNameFilters({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                        QStringLiteral("*.png"), QStringLiteral("*.tiff"), QStringLiteral("*.tif")});
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList())
        files << info.filePath();
    return files;
}

void widget_image_area::previous()
{
    const QStringList files = folder_images();
    if (files.isEmpty())
        return;
    int i = files.indexOf(last_folder + QLatin1Char('/') + last_file_name);
    // Wraps round: with 5 files, index 0 becomes 5 and file 4 is loaded. A name that is not found
    // gives -1 and loads nothing.
    if (i == 0)
        i = files.size();
    if (i > 0)
        load_image(files.at(i - 1));
}

void widget_image_area::next()
{
    const QStringList files = folder_images();
    if (files.isEmpty())
        return;
    const int i = files.indexOf(last_folder + QLatin1Char('/') + last_file_name);
    // After the last file comes the first. A name that is not found gives -1, and -1 + 1 loads
    // file 0.
    load_image(files.at(i == files.size() - 1 ? 0 : i + 1));
}

void widget_image_area::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return;
    // URLs take precedence over image data, and the first one decides: if it is not a local file,
    // nothing is pasted. An empty list yields an empty URL, which is not local either.
    if (mime->hasUrls()) {
        const QUrl url = mime->urls().value(0);
        if (url.isLocalFile())
            load_image(url.toLocalFile());
    } else if (mime_offers_image(*mime)) {
        // Through the same check as a file.
        const QImage pasted = read_mime_image_checked(*mime);
        if (pasted.isNull())
            return;
        image_unified<image_crossbreed> display(pasted.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
        image_unified<image_freeimage> freeimage(display);
        // The hook gets a changeable reference, so it can alter the picture before it is loaded.
        if (on_paste_image)
            on_paste_image(freeimage);
        load_image(freeimage);
    }
}

bool widget_image_area::event(QEvent* event)
{
    // Linux sends no FileOpen; it stays handled for platforms that do.
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        // A folder is skipped here without the message that load_image would show, and the event
        // still counts as handled.
        if (!QFileInfo(file).isDir())
            load_image(file);
        return true;
    }
    return QWidget::event(event);
}

void widget_image_area::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

// Accepts every drag; dropEvent sorts out what can be loaded and uses the first URL alone.
void widget_image_area::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void widget_image_area::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasUrls())
        return;
    const QUrl url = mime->urls().value(0);
    if (url.isLocalFile())
        load_image(url.toLocalFile());
}

} // namespace tl
