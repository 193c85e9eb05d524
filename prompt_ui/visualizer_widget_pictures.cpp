// The visualizer panel's pictures: placeholder, current image, grid cells,
// category rows and the action-button captions.
#include "visualizer_widget.h"

#include "tl/widgets/button_round_vireo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The cells' style sheet in refreshGridSelectionStyle repeats this grey, so a placeholder blends
// into its button; change both together.
QColor const panel_background(47, 47, 47);
QSize const cell_placeholder_fallback(120, 80);
QSize const preview_placeholder_fallback(540, 360);
QSize const tile_size(72, 48);

// Scaling a pixmap to an empty size gives a null pixmap, so callers test this first and otherwise
// show the picture unscaled or use a fallback size.
bool has_valid_size(QWidget const* w) { return w->width() >= 1 && w->height() >= 1; }

// Draws the rows of the category list: a rounded background, the tile and
// the name, elided when the pane is narrower than it.
class CategoryListItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        QColor background = (option.state & QStyle::State_Selected) ? QColor(140, 140, 140) : QColor(106, 108, 112);
        if (option.state & QStyle::State_MouseOver) {
            // Blends in 18/255 of white, with 127 added so that the division rounds: 106 becomes
            // 106 + (149 * 18 + 127) / 255 = 117, and 140 becomes 148.
            auto lift = [](int c) { return c + ((255 - c) * 18 + 127) / 255; };
            background = QColor(lift(background.red()), lift(background.green()), lift(background.blue()));
        }
        QRect const r = option.rect;
        QPainterPath path;
        path.addRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 3, 3);
        painter->fillPath(path, background);

        QIcon const icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        // The tile sits 3 pixels in from the left and top; a row taller than 54 centres it. At a
        // height of 60 it starts 6 pixels down and leaves 6 below.
        if (!icon.isNull())
            painter->drawPixmap(QRect(r.x() + 3, r.y() + 3 + std::max(0, (r.height() - 54) / 2), 72, 48),
                                icon.pixmap(tile_size, QIcon::Normal, QIcon::Off));

        // QRect's corner points are inclusive, hence 81 on the left but 80 in the sum for the
        // right. A row 200 wide gives a text width of 115 and leaves 4 pixels free; a row of 85 or
        // less gives 0. The 81 is the tile's 3 + 72 plus a gap of 6.
        QRect const text_rect(QPoint(r.x() + 81, r.y() + 3), QPoint(r.x() + 80 + std::max(0, r.width() - 85), r.bottom() - 3));
        QString const text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           text_rect.width());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        // 54 is the 48-pixel tile with 3 pixels above and below. A font taller than the tile gets
        // the same margins, so a height of 50 asks for a row of 56. These numbers must agree with
        // the ones in paint.
        int const font_height = option.fontMetrics.height();
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), font_height <= 48 ? 54 : font_height + 6);
    }
};

} // namespace

QStyledItemDelegate* make_category_list_item_delegate(QObject* parent) { return new CategoryListItemDelegate(parent); }

// Draws a small picture symbol, with frame, sun and mountain, in the middle of a grey area. Sides
// below 1 are raised to 1, because a painter cannot start on a null pixmap.
QPixmap VisualizerWidget::placeholderPixmap(QSize size)
{
    int const width = std::max(1, size.width());
    int const height = std::max(1, size.height());
    QPixmap pixmap(width, height);
    pixmap.fill(panel_background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor const symbol(175, 175, 175);
    // The frame takes a fifth of each side but at least 12 x 10, so on tiny pixmaps it runs over
    // the edges. For 120 x 80 it is 24 x 16 at (48, 32); the sun and mountain are fractions of
    // that frame.
    int const fw = std::max(width / 5, 12);
    int const fh = std::max(height / 5, 10);
    int const fx = (width - fw) / 2;
    int const fy = (height - fh) / 2;
    p.setPen(QPen(symbol, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(fx, fy, fw, fh), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(symbol);
    int const sun = fw / 10;
    p.drawEllipse(QRect(fx + fw / 4 - sun, fy + fh / 3 - sun, 2 * sun, 2 * sun));
    p.setPen(QPen(symbol, 1));
    p.setBrush(Qt::NoBrush);
    QPoint const mountain[] = {{fx + fw / 5, fy + fh - fh / 6 - 1},
                               {fx + fw / 2, fy + fh / 2},
                               {fx + fw - fw / 6 - 1, fy + fh - fh / 6 - 1}};
    p.drawPolyline(mountain, 3);
    return pixmap;
}

QPixmap VisualizerWidget::categoryTile(QPixmap const& picture)
{
    // The tile has the picture's own pixel density: at a ratio of 2 it holds 144 x 96 pixels but
    // still measures 72 x 48 for the painter. A null picture yields just the dark rounded box and
    // its border.
    qreal const ratio = picture.isNull() ? 1.0 : picture.devicePixelRatio();
    QPixmap tile(tile_size * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QRectF const r(0.5, 0.5, tile_size.width() - 1, tile_size.height() - 1);
    QPainterPath rounded;
    rounded.addRoundedRect(r, 4, 4);
    p.fillPath(rounded, QColor(52, 52, 52));
    if (!picture.isNull()) {
        p.save();
        p.setClipPath(rounded);
        // Scaling counts in device pixels, placing in logical ones. A 300 x 100 picture at ratio 2
        // is scaled to cover 144 x 96, giving 288 x 96, which shows as 144 x 48 and is drawn from
        // x = -36, so both sides are cropped equally by the clip.
        qreal const scale = std::max<qreal>(1.0, ratio);
        QPixmap const scaled =
            picture.scaled(tile_size * scale, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QSizeF const shown = QSizeF(scaled.size()) / scale;
        QPixmap drawn = scaled;
        drawn.setDevicePixelRatio(scale);
        p.drawPixmap(QPointF((tile_size.width() - shown.width()) / 2, (tile_size.height() - shown.height()) / 2), drawn);
        p.restore();
    }
    // Drawn after the picture and outside its clip, so the picture cannot cover the border.
    p.setPen(QPen(QColor(100, 100, 100), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
    return tile;
}

void VisualizerWidget::setCurrentImageFromPixmap(QPixmap const& pixmap)
{
    if (pixmap.isNull()) {
        clearCurrentImage();
        return;
    }
    // The unscaled picture is kept, since rescaleCachedPixmapsToFitPreviewAndGridCells starts from
    // it again whenever the label's size has changed.
    currentPicture_ = pixmap;
    if (!has_valid_size(previewLabel_))
        previewLabel_->setPixmap(pixmap);
    else
        previewLabel_->setPixmap(pixmap.scaled(previewLabel_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    previewLabel_->setText(QString());
}

void VisualizerWidget::clearCurrentImage()
{
    currentPicture_ = QPixmap();
    previewLabel_->setPixmap(
        placeholderPixmap(has_valid_size(previewLabel_) ? previewLabel_->size() : preview_placeholder_fallback));
    previewLabel_->setText(QString());
}

// Changes the button's icon only and leaves cellPictures_ alone. An index out of range makes
// value() return null and nothing happens.
void VisualizerWidget::setCellPlaceholder(int index)
{
    QPushButton* cell = cellButtons_.value(index);
    if (!cell)
        return;
    QPixmap const placeholder = placeholderPixmap(has_valid_size(cell) ? cell->size() : cell_placeholder_fallback);
    cell->setIcon(QIcon(placeholder));
    cell->setIconSize(placeholder.size());
}

// Stores the full picture before showing it, so a cell without a size yet loses nothing: the next
// rescale shows it. cellPictures_ is reached with an index checked against cellButtons_ alone, so
// both must have the same length.
void VisualizerWidget::applyThumbnailToCell(int index, QPixmap const& pixmap)
{
    if (index < 0 || index >= cellButtons_.size() || pixmap.isNull())
        return;
    cellPictures_[index] = pixmap;
    updateGridCellThumbnailPresentation(index);
}

void VisualizerWidget::updateGridCellThumbnailPresentation(int index)
{
    QPushButton* cell = cellButtons_.value(index);
    if (!cell || !has_valid_size(cell))
        return;
    QPixmap const& picture = cellPictures_[index];
    if (picture.isNull()) {
        setCellPlaceholder(index);
        return;
    }
    QSize const size = cell->size();
    // Covers the whole cell, then cuts the surplus evenly from both sides: 300 x 200 in a 100 x
    // 100 cell becomes 150 x 100, and the cut starts at x = 25.
    QPixmap cut = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (cut.width() > size.width() || cut.height() > size.height())
        cut = cut.copy(std::max(0, (cut.width() - size.width()) / 2), std::max(0, (cut.height() - size.height()) / 2),
                       size.width(), size.height());
    // The property follows the Enter and Leave events seen by eventFilter; underMouse() adds the
    // widget's own state, for a picture that arrives while the pointer rests on the cell.
    bool const hovered = cell->property("visualizer_hovered").toBool() || cell->underMouse();
    if (hovered) {
        QPixmap lit = cut;
        QPainter p(&lit);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(lit.rect(), QColor(255, 255, 255, 20));
        // Painting must end before the pixmap goes into an icon. The highlight is on this copy,
        // never in cellPictures_, so leaving the cell restores the plain picture.
        p.end();
        cell->setIcon(QIcon(lit));
    } else {
        cell->setIcon(QIcon(cut));
    }
    cell->setIconSize(size);
}

bool VisualizerWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // A watched object that is not a button casts to null and is not found among the cells.
        int const index = cellButtons_.indexOf(qobject_cast<QPushButton*>(watched));
        if (index >= 0) {
            // Set before the redraw, which reads this property. The event is not consumed here; it
            // goes on to the base class.
            cellButtons_[index]->setProperty("visualizer_hovered", event->type() == QEvent::Enter);
            updateGridCellThumbnailPresentation(index);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The hover rule repeats the normal grey to keep the style from changing the background; the
// visible hover effect is the lightened icon made in updateGridCellThumbnailPresentation.
void VisualizerWidget::refreshGridSelectionStyle()
{
    // The grid index leaves the cells' look alone; hover is the only feedback.
    QString const sheet =
        QStringLiteral("QPushButton{background-color:rgb(47,47,47);border:none;border-radius:0px;}"
                       "QPushButton:hover{background-color:%1;border:none;}")
            .arg(QStringLiteral("rgb(47,47,47)"));
    for (QPushButton* cell : cellButtons_)
        cell->setStyleSheet(sheet);
}

// Works from the stored originals rather than from what is on screen, so repeated resizing does
// not add up blur.
void VisualizerWidget::rescaleCachedPixmapsToFitPreviewAndGridCells()
{
    setCurrentImageFromPixmap(currentPicture_);
    for (int i = 0; i < cellButtons_.size(); ++i) {
        // Empty cells go straight to setCellPlaceholder, which has a fallback size; the thumbnail
        // path ignores null pictures.
        if (cellPictures_[i].isNull())
            setCellPlaceholder(i);
        else
            applyThumbnailToCell(i, cellPictures_[i]);
    }
}

// Updates the first row whose UserRole data equals the id; an id that is no longer in the list is
// ignored.
void VisualizerWidget::applyCategoryThumbnail(QString const& id, QPixmap const& pixmap)
{
    if (!categoryList_ || id.isEmpty() || pixmap.isNull())
        return;
    for (int row = 0; row < categoryList_->count(); ++row) {
        QListWidgetItem* item = categoryList_->item(row);
        if (item->data(Qt::UserRole).toString() == id) {
            item->setIcon(QIcon(categoryTile(pixmap)));
            return;
        }
    }
}

void VisualizerWidget::updateCategoryListPaneWidth()
{
    if (!categoryList_ || !leftPane_)
        return;
    QFontMetrics const fm(categoryList_->font());
    int widest = 0;
    for (int row = 0; row < categoryList_->count(); ++row)
        widest = std::max(widest, fm.horizontalAdvance(categoryList_->item(row)->text()));
    // The widest name, the scroll bar and 109 more, of which the delegate's tile and margins use
    // 85. A name of 80 with a bar of 16 asks for 205, before the limits apply.
    int const extent = categoryList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, categoryList_);
    // A name from the service may be arbitrarily long: the delegate elides
    // what does not fit, so the window never grows without bound.
    int const wanted = std::clamp(widest + extent + 109, category_pane_min_width, category_pane_max_width);
    int const old_width = leftPane_->width();
    if (wanted == old_width)
        return;
    leftPane_->setFixedWidth(wanted);
    // The window widens by the same amount, so the rest of the panel keeps its room. When the pane
    // shrinks the window stays as it is.
    if (wanted > old_width) {
        QWidget* top = window();
        top->resize(top->width() + wanted - old_width, top->height());
    }
    // Has to follow setFixedWidth, because it reads the pane's new minimum width.
    keepActionRowWhole();
}

void VisualizerWidget::updateActionButtonPrices(int imagePrice, int promptPrice)
{
    // Zero stands for "no price to show", and negative values are folded into it, so the captions
    // need one test.
    imagePrice_ = imagePrice < 1 ? 0 : imagePrice;
    promptPrice_ = promptPrice < 1 ? 0 : promptPrice;
    refreshActionButtonLabels();
}

void VisualizerWidget::refreshActionButtonLabels()
{
    getImageButton_->setText(imagePrice_ == 0 ? tr("Get Image") : tr("Get Image (★%1)").arg(imagePrice_));
    getPromptButton_->setText(promptPrice_ == 0 ? tr("Get Prompt") : tr("Get Prompt (★%1)").arg(promptPrice_));
    updateActionButtonWidths();
}

void VisualizerWidget::updateActionButtonWidths()
{
    if (!uploadButton_ || !takeMainImageButton_ || !getImageButton_ || !getPromptButton_)
        return;
    QFontMetrics const fm(getImageButton_->font());
    for (button_round_vireo* b : {uploadButton_, takeMainImageButton_, getImageButton_, getPromptButton_}) {
        // Text widths of 80, 100 and 130 give 112, 124 and 140. The width is set before the tool
        // tip is chosen, since that compares against it.
        b->setFixedWidth(std::clamp(fm.horizontalAdvance(b->text()) + 24, 112, 140));
        // A caption too long for the widest button is elided: the whole text is its tool tip.
        b->setToolTip(b->caption_width_needed() > b->width() ? b->text() : QString());
    }
    keepActionRowWhole();
}

void VisualizerWidget::keepActionRowWhole()
{
    if (!actionRow_ || !leftPane_ || !layout())
        return;
    auto const across = [](QLayout* l) { return l->contentsMargins().left() + l->contentsMargins().right(); };
    auto* box = qobject_cast<QLayout*>(actionRow_->parent());
    // Adds up everything side by side: margins of 18, a pane of 205, spacing of 6 and a row of 466
    // need 695. The box counts only if the row is nested in another layout.
    int const needed = across(layout()) + leftPane_->minimumWidth() + layout()->spacing() +
                       (box ? across(box) : 0) + actionRow_->minimumSize().width();
    // The minimum is only ever raised, so shorter captions or a narrower pane later do not lower
    // it.
    if (minimumWidth() >= needed)
        return;
    setMinimumWidth(needed);
    // The window around the panel grows with it.
    QWidget* top = window();
    if (top != this)
        top->setMinimumWidth(std::max(top->minimumWidth(), needed + (top->layout() ? across(top->layout()) : 0)));
}
