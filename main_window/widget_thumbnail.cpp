/*
 * Paints the tile of one image file, answers mouse, tool tip and menu events on it, and renames or
 * deletes the file. One size rule serves the picture fitted ahead, the preview scaled while
 * painting and the waiting icon, so they share the same place below the name. The selected tile
 * and the icon are static and shared by the tiles, while the sort order and the delete mode live
 * in the settings. A press records the position from which later moves decide whether a drag
 * starts. Renaming and changing the sort order rebuild the bar through the main window.
 */
#include "widget_thumbnail.h"

#include "main_window.h"
#include "project_files.h"
#include "settings_keys.h"

#include "file_browser.h"
#include "move_to_trash.h"
#include "widget_reference.h"

#include "tl/app/languages.h"
#include "tl/app/message_box.h"
#include "tl/widgets/input_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace keys = vireo::settings;

// A QPointer turns null when its tile is destroyed, so deleting tiles leaves no dangling selection
// or range anchor.
QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_selected;
QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_newest_selected;
QImage widget_thumbnail::icon_waiting;
std::function<QString(QWidget*, QString const&, QString const&, QString const&, bool*)> widget_thumbnail::ask_text;
std::function<Qt::DropAction(QDrag&)> widget_thumbnail::run_drag;

namespace {

// Without a main window a default QSettings takes over; it is static because the function returns
// a reference to it.
QSettings& window_settings()
{
    static QSettings fallback;
    return MainWindow::instance_ ? MainWindow::instance_->settings : fallback;
}

void rebuild_bar()
{
    if (MainWindow::instance_)
        MainWindow::instance_->update_thumbnail_bar();
}

// A standard (not dark) critical box that tests can still answer.
void standard_error(QWidget* parent, QString const& text)
{
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), text, QMessageBox::Ok, parent);
    if (!tl::message_box::answer(box))
        box.exec();
}

} // namespace

widget_thumbnail::widget_thumbnail(QString path_, QWidget* parent)
    : QPushButton(parent)
    , path(std::move(path_))
{
    // The first tile loads the icon for the later ones. A failed load leaves it null, so the next
    // tile tries again and paintEvent skips the icon.
    if (icon_waiting.isNull()) {
        icon_waiting.load(QStringLiteral(":/images/preview_waiting.png"));
        icon_waiting.setDevicePixelRatio(2);
    }
    setFixedSize(tile_size);
    // on_click and path are read at the time of the click, so the owner may set either after
    // construction.
    connect(this, &QPushButton::clicked, this, [this] {
        if (on_click)
            on_click(path);
    });
}

QRect widget_thumbnail::name_rect() const
{
    return QRect(0, 0, width(), 20);
}

QString widget_thumbnail::tool_tip_at(QPoint pos) const
{
    // Only the last suffix is dropped and runs of white space collapse: "a.b.png" shows as "a.b".
    // An empty name falls through to the click help.
    QString const name = QFileInfo(path).completeBaseName().simplified();
    if (name_rect().contains(pos) && !name.isEmpty())
        return name;
    return tl::shortcut_text_for_platform(
        tr("Load %1\nHold Ctrl to select multiple files for the multi image edit mode.\nHold Shift to select all "
           "files from the last selected file to the clicked one.\nHold both to additionally select a range without "
           "deselecting those outside.")
            .arg(path));
}

bool widget_thumbnail::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tip follows the part it was asked over.
        bool const over_name = name_rect().contains(help->pos());
        // Qt hides the tip once the mouse leaves this area, so crossing from the name to the
        // picture brings up the other text. In a tile 85 by 76 the lower area starts at y = 20.
        QRect const area = over_name ? name_rect() : rect().adjusted(0, name_rect().height(), 0, 0);
        QToolTip::showText(help->globalPos(), tool_tip_at(help->pos()), this, area);
        return true;
    }
    return QPushButton::event(event);
}

qint64 widget_thumbnail::preview_bytes() const
{
    // The width is widened first so that the product is taken in 64 bits. A 150x100 pixmap of
    // depth 32 adds 60000 bytes.
    return qint64(preview.sizeInBytes()) + qint64(picture.width()) * picture.height() * picture.depth() / 8;
}

void widget_thumbnail::release_preview()
{
    // The tags are part of preview, so they are moved out before it is replaced and put back
    // afterwards; create_context_menu still reads the model from them.
    tl::exif_tag_map tags = std::move(preview.tags);
    preview = tl::image_unified<tl::image_crossbreed>();
    preview.tags = std::move(tags);
    picture = QPixmap();
    update();
}

QSize widget_thumbnail::picture_size(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    double const a = double(size.width()) / size.height();
    // Fits the image into 75x50, a box whose own ratio is 1.5: wider images are bound by the
    // width, the others by the height. 1600x800 has ratio 2 and gives 75x37, while 800x800 gives
    // 50x50. Fractions are cut off.
    return a > 1.5 ? QSize(75, int(75 / a)) : QSize(int(50 * a), 50);
}

QRect widget_thumbnail::picture_rect(QSize size) const
{
    QSize const drawn = picture_size(size);
    if (!drawn.isValid())
        return {};
    // The 10 is half the height of the name strip, which centres the picture in the space below
    // it. For 75x37 in a tile of 85x76, x is 5 and y is 19 + 10 = 29.
    return QRect((width() - drawn.width()) / 2, (height() - drawn.height()) / 2 + 10, drawn.width(),
                 drawn.height());
}

QImage widget_thumbnail::fitted_picture(QImage const& preview, qreal device_pixel_ratio)
{
    // isEmpty also catches a side cut down to 0: a 10x1000 image gives 0x50, which is a valid size
    // but has nothing to draw.
    QSize const drawn = picture_size(preview.size());
    if (drawn.isEmpty() || device_pixel_ratio <= 0)
        return {};
    // The buffer is in device pixels, the painting below in logical ones: 75x37 at ratio 2 makes a
    // 150x74 image that is still drawn into as 75x37.
    QImage picture(drawn * device_pixel_ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(device_pixel_ratio);
    // A new QImage holds uninitialised pixels, so it has to be cleared before anything is blended
    // onto it.
    picture.fill(Qt::transparent);
    // The ratio is set on a copy, so the caller's image keeps its own.
    QImage source = preview;
    source.setDevicePixelRatio(2);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(), drawn), source);
    return picture;
}

void widget_thumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Being on screen takes precedence over being marked: such a tile gets the thicker frame
    // either way.
    bool const on_screen = widget_thumbnail_selected == this;
    if (on_screen || marked) {
        p.setPen(QPen(QColor(198, 213, 210), on_screen ? 4 : 2));
        p.drawRect(rect());
    }
    if (!preview.isNull()) {
        QRect const target = picture_rect(preview.size());
        // The picture fitted on the decoding thread is this same drawing,
        // done once; a screen of another (or a fractional) ratio scales anew.
        qreal const ratio = devicePixelRatioF();
        // The size check rejects a picture that was fitted for another shape: a 75x37 target at
        // ratio 2 accepts only 150x74 pixels. Passing all the tests means the pixmap can be drawn
        // without any scaling.
        if (!picture.isNull() && picture.devicePixelRatio() == ratio && ratio == std::floor(ratio) &&
            picture.size() == target.size() * ratio) {
            p.drawPixmap(target.topLeft(), picture);
        } else {
            preview.setDevicePixelRatio(2);
            p.drawImage(target, preview);
        }
    } else if (!icon_waiting.isNull()) {
        p.drawImage(picture_rect(icon_waiting.size()), icon_waiting);
    }
    QString const name = QFileInfo(path).completeBaseName().simplified();
    p.setPen(palette().color(QPalette::WindowText));
    // Eliding on the left keeps the end of a long name, so names that differ only in a trailing
    // number stay distinguishable.
    p.drawText(name_rect(), Qt::AlignHCenter | Qt::AlignVCenter,
               fontMetrics().elidedText(name, Qt::ElideLeft, width()));
}

void widget_thumbnail::mousePressEvent(QMouseEvent* event)
{
    // Only the left button sets the start point of a drag; the base class still gets each press,
    // since it produces the click.
    if (event->button() == Qt::LeftButton)
        press_position = event->pos();
    QPushButton::mousePressEvent(event);
}

void widget_thumbnail::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes, so 3 right and 4 down count as 7. Below the platform's
    // threshold the move stays with the button and can still end as a click.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - press_position).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    widget_reference::setMimeUrlsToLocalFile(mime, path);
    // The drag takes ownership of the mime data, so it isn't deleted here.
    drag->setMimeData(mime);
    if (!preview.isNull()) {
        QImage const picture =
            QImage(preview).scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        drag->setPixmap(QPixmap::fromImage(picture));
        // The hot spot is the middle of the scaled picture, so the cursor holds it at its centre.
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // The button would otherwise stay pressed after the drag.
    setDown(false);
    if (run_drag)
        run_drag(*drag);
    else
        drag->exec(Qt::CopyAction);
    event->accept();
}

QMenu* widget_thumbnail::create_context_menu()
{
    // The tile is the parent, so a menu the caller has not deleted yet goes with the tile.
    auto* menu = new QMenu(this);
    menu->setStyleSheet(QStringLiteral(
        "QMenu {background-color:rgb(40,40,40);}QMenu::item:selected{background-color:rgb(77,77,77);color:rgb(255,255,"
        "255);}QMenu::item:disabled{color:rgb(170,170,170);}QMenu::item:disabled:selected{background-color:rgb(40,40,"
        "40);color:rgb(170,170,170);}"));

    menu->addAction(tr("Show in File Manager"), this, [this] {
        if (!path.isEmpty())
            platform::reveal_in_file_browser(QFileInfo(path).absoluteFilePath());
    });
    menu->addAction(tr("Rename file"), this, [this] { action_rename(); });
    menu->addAction(tr("Delete file"), this, [this] { action_delete(); });

    QMenu* sorting = menu->addMenu(tr("Thumbnail sorting"));
    QString const current =
        window_settings().value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString();
    // text is the translated label, value the untranslated word kept in the settings.
    struct entry
    {
        QString text;
        char const* value;
    };
    entry const entries[] = {{tr("Name"), "name"},
                             {tr("Creation time (youngest left)"), "creation"},
                             {tr("Creation time (oldest left)"), "creation_rev"},
                             {tr("Modification time (youngest left)"), "modification"},
                             {tr("Modification time (oldest left)"), "modification_rev"}};
    // Which entry carries the check mark; unknown values mark the last one.
    int checked = 4;
    for (int i = 0; i < 4; ++i)
        if (current == QLatin1String(entries[i].value))
            checked = i;
    for (int i = 0; i < 5; ++i) {
        // The lambda captures its own copy of the value, because the menu outlives the local
        // entries array.
        QString const value = QLatin1String(entries[i].value);
        QAction* action = sorting->addAction(entries[i].text, this, [value] {
            window_settings().setValue(keys::thumbnail_sorting.name, value);
            rebuild_bar();
        });
        if (i == checked)
            action->setIcon(QIcon(QStringLiteral(":/images/check_green.png")));
    }
    menu->addSeparator();

    QFileInfo const info(path);
    QString name = info.fileName();
    // Long names lose their middle but keep the suffix: a base of 200 characters with "png"
    // becomes 115 + 2 + 3 = 120 characters.
    if (name.size() >= 121)
        name = info.completeBaseName().left(115) + QStringLiteral("\u2026.") + info.suffix();
    // A disabled entry serves as a plain line of information that can't be chosen.
    menu->addAction(QLatin1Char('"') + name + QLatin1Char('"'))->setEnabled(false);
    menu->addAction(tr("Resolution: %1x%2").arg(original_size.width()).arg(original_size.height()))->setEnabled(false);

    QJsonParseError error{};
    QByteArray const description = tl::exif_tag_value(preview.tags, QStringLiteral("Description")).toUtf8();
    QJsonDocument const doc = QJsonDocument::fromJson(description, &error);
    QString const model = doc.object().value(QStringLiteral("model")).toString();
    // The line appears only if the tag exists and parses as a JSON object with a non-empty "model"
    // string. A model of another JSON type reads as an empty string and is left out.
    if (tl::exif_tag_contains(preview.tags, QStringLiteral("Description")) && error.error == QJsonParseError::NoError &&
        doc.isObject() && !model.isEmpty())
        menu->addAction(tr("Model: %1").arg(model))->setEnabled(false);
    return menu;
}

void widget_thumbnail::contextMenuEvent(QContextMenuEvent* event)
{
    if (path.isEmpty()) {
        // Ignoring the event lets it travel on to the parent widget.
        event->ignore();
        return;
    }
    QMenu* menu = create_context_menu();
    // exec blocks until the menu closes, so it can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

void widget_thumbnail::action_rename()
{
    QFileInfo const info(path);
    if (path.isEmpty() || !info.exists())
        return;
    QString const folder = info.absolutePath();
    QString const base = info.completeBaseName();
    QString const suffix = info.suffix();
    // Asks again after an invalid or taken name, each time offering the original base name.
    // Cancelling ends the loop, and so does a name that is still free.
    for (;;) {
        bool ok = false;
        QString const text = ask_text ? ask_text(this, tr("Rename to"), tr("Rename to:"), base, &ok)
                                      : tl::input_dialog::get_text(this, tr("Rename to"), tr("Rename to:"),
                                                                   QLineEdit::Normal, base, &ok);
        if (!ok)
            return;
        QString error;
        // The suffix is passed separately, as the user edits only the base name. An empty result
        // means the name was refused, with the reason in error.
        QString const target = vireo::rename_target(folder, text, suffix, &error);
        if (target.isEmpty()) {
            tl::message_box::critical(this, tr("File can't be renamed"), error);
            continue;
        }
        if (!QFileInfo::exists(target)) {
            QDir().rename(info.absoluteFilePath(), target);
            rebuild_bar();
            return;
        }
        tl::message_box::critical(this, tr("File already exists"),
                                  tr("The file can't be renamed to the following name because a file with that "
                                     "name already exists:\n%1")
                                      .arg(target));
    }
}

void widget_thumbnail::action_delete()
{
    if (path.isEmpty())
        return;
    QString const mode = window_settings().value(keys::on_file_delete.name, keys::on_file_delete_default).toString();
    // Any value other than "permanently" leads to the trash, so an unknown setting picks the
    // recoverable way.
    if (mode != QLatin1String("permanently")) {
        if (tl::message_box::question(this, tr("Move File to Trash?"),
                                      tr("Do you really want to move this file to the trash?") + QLatin1Char('\n') +
                                          path) == QMessageBox::No)
            return;
        if (!tl::move_to_trash(path, nullptr))
            standard_error(this, tr("Failed to move \"%1\" to trash.").arg(path));
        return;
    }
    if (tl::message_box::question(this, tr("Permanently Delete File?"),
                                  tr("Do you really want to permanently delete this file?") + QLatin1Char('\n') +
                                      path) == QMessageBox::No)
        return;
    if (!QFile::remove(path))
        standard_error(this, tr("Failed to delete \"%1\".").arg(path));
}
