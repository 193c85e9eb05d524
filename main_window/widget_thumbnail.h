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

// One tile of the thumbnail bar: the preview of one image file of the
// project folder with its name above it. Clicks go to the bar through
// on_click; the tile itself drags the file out and offers reveal, rename,
// delete and the sort order in its context menu. A folder has a tile for
// every file: it paints its name itself and makes its tool tip only when
// one is asked for.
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

    // The tool tip shown over the point: the file's name over the name, what
    // a click does elsewhere.
    QString tool_tip_at(QPoint pos) const;
    // Where the name is drawn.
    QRect name_rect() const;

    // The bytes the preview and its picture hold.
    qint64 preview_bytes() const;
    // Lets the preview and its picture go (the tile shows its icon again);
    // its tags and the picture's size stay for the context menu.
    void release_preview();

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
    bool event(QEvent* event) override;

private:
    // Where the preview (or the waiting icon) is drawn for an image of size.
    QRect picture_rect(QSize size) const;
    // Its size alone.
    static QSize picture_size(QSize size);

    QPoint press_position;
};
