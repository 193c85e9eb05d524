#pragma once

#include "tl/image/image_unified.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <functional>

class QDrag;
class QMenu;
namespace tl {
class label;
}

// One tile of the thumbnail bar: the preview of one image file of the
// project folder with its name below. Clicks go to the bar through on_click;
// the tile itself drags the file out and offers reveal, rename, delete and
// the sort order in its context menu.
class widget_thumbnail : public QPushButton
{
    Q_OBJECT

public:
    widget_thumbnail(QString path, QWidget* parent);

    // The tile of the image on screen, and the anchor of Shift ranges.
    static QPointer<widget_thumbnail> widget_thumbnail_selected;
    static QPointer<widget_thumbnail> widget_thumbnail_newest_selected;
    static QImage icon_waiting;
    static constexpr QSize tile_size{85, 76};

    // Seams for tests: the name question of a rename (parent, title, label,
    // default text, ok) and the blocking run of a drag.
    static std::function<QString(QWidget*, QString const&, QString const&, QString const&, bool*)> ask_text;
    static std::function<Qt::DropAction(QDrag&)> run_drag;

    // What the tile draws of a preview (device pixel ratio 2, fitted below
    // the name), painted once for a screen of the given device pixel ratio;
    // any thread. Null when nothing would be drawn.
    static QImage fitted_picture(QImage const& preview, qreal device_pixel_ratio);

    void action_rename();
    void action_delete();
    // The context menu as it would open; the caller owns it.
    QMenu* create_context_menu();

    tl::label* name_label = nullptr;
    QString path;
    QSize original_size = QSize(-1, -1);
    tl::image_unified<tl::image_crossbreed> preview;
    // fitted_picture of the preview, drawn as it is when it fits this screen.
    QPixmap picture;
    bool marked = false;
    std::function<void(QString const&)> on_click;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Where the preview (or the waiting icon) is drawn for an image of size.
    QRect picture_rect(QSize size) const;
    // Its size alone.
    static QSize picture_size(QSize size);

    QPoint press_position;
};
