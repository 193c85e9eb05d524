/*
 * Shows a combo pop-up filled with real widgets instead of model items. The combo adds rows to a
 * container inside its custom view, and the view scrolls by moving that container within its
 * viewport. Adding content queues a repositioning for the next turn of the event loop. Opening
 * measures the content, stores a position that the view applies in its show event, lets QComboBox
 * open the window, and then corrects size and scroll ranges. The model holds one empty item that
 * is never drawn but has to stay.
 */
#include "tl/widgets/native_button_combobox.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/clear_layout.h"
#include "tl/widgets/focus_screen.h"
#include "tl/widgets/label.h"
#include "tl/widgets/popup_button.h"
#include "tl/widgets/style_scrollbars.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tl {

widget_container_view::widget_container_view(QWidget* parent)
    : QAbstractItemView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    container = new QWidget(viewport());
    container->setObjectName(QStringLiteral("tl--native_combobox_container"));
    container->setAutoFillBackground(true);
    container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 10, 0, 10);
    container_layout->setSpacing(5);
    // The view draws no items that Qt could scroll, so a bar movement has to move the container.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        if (bar)
            connect(bar, &QScrollBar::valueChanged, this, &widget_container_view::updateContainerWidgetPosition);
    container->show();
    container->raise();
}

// Places the container first and sets the ranges after. If a range shrinks below a bar's value,
// the bar clamps it and emits valueChanged, which runs this method again with the valid offset;
// the repetition ends once both values fit.
void widget_container_view::updateContainerWidgetPosition()
{
    if (!container || !container_layout)
        return;
    const int hx = horizontalOffset();
    const int vy = verticalOffset();
    const QSize hint = container_layout->sizeHint();
    const QSize view = viewport()->size();
    container->setGeometry(-hx, -vy, std::max(view.width(), hint.width()), hint.height());
    // A few pixels of overflow are not worth a scroll bar.
    auto range = [](int overflow) { return overflow >= 7 ? overflow - 6 : 0; };
    // An overflow of 6 gives range 0, 7 gives 1 and 20 gives 14. The last 6 pixels thus stay out
    // of reach; vertically they lie in the layout's 10-pixel bottom margin.
    if (QScrollBar* bar = horizontalScrollBar()) {
        bar->setRange(0, range(hint.width() - view.width()));
        bar->setPageStep(view.width());
    }
    if (QScrollBar* bar = verticalScrollBar()) {
        bar->setRange(0, range(hint.height() - view.height()));
        bar->setPageStep(view.height());
        bar->setSingleStep(2);
    }
}

QSize widget_container_view::sizeHint() const
{
    if (container && container_layout)
        return container_layout->sizeHint();
    return QAbstractScrollArea::sizeHint();
}

QRect widget_container_view::visualRect(const QModelIndex&) const
{
    return viewport()->rect();
}

void widget_container_view::scrollTo(const QModelIndex&, ScrollHint)
{
    updateContainerWidgetPosition();
}

// No point belongs to an item, so the base class finds nothing under the mouse to press or select.
QModelIndex widget_container_view::indexAt(const QPoint&) const
{
    return {};
}

void widget_container_view::resizeEvent(QResizeEvent* e)
{
    QAbstractItemView::resizeEvent(e);
    if (container && container_layout)
        updateContainerWidgetPosition();
}

// Moves the window while it is being shown, after QComboBox has chosen its own place for it, so
// showPopup has to store popup_position beforehand.
void widget_container_view::showEvent(QShowEvent* e)
{
    if (!popup_position.isNull())
        window()->move(popup_position);
    QAbstractItemView::showEvent(e);
}

QModelIndex widget_container_view::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return {};
}

int widget_container_view::horizontalOffset() const
{
    return horizontalScrollBar() ? horizontalScrollBar()->value() : 0;
}

int widget_container_view::verticalOffset() const
{
    return verticalScrollBar() ? verticalScrollBar()->value() : 0;
}

bool widget_container_view::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void widget_container_view::setSelection(const QRect&, QItemSelectionModel::SelectionFlags)
{
}

QRegion widget_container_view::visualRegionForSelection(const QItemSelection&) const
{
    return {};
}

void widget_separator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(QColor(77, 77, 77), 2));
    // A pen 2 wide centred on y = 1 fills rows 0 and 1, the full height add_separator gives the
    // widget.
    p.drawLine(0, 1, width(), 1);
}

// Goes depth first through nested layouts only: a button inside the layout of a plain widget is
// not found. A null layout gives an empty list.
QList<QPushButton*> get_buttons(QLayout* layout)
{
    QList<QPushButton*> buttons;
    if (!layout)
        return buttons;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* button = qobject_cast<QPushButton*>(item->widget()))
            buttons.append(button);
        else if (item->layout())
            buttons.append(get_buttons(item->layout()));
    }
    return buttons;
}

native_button_combobox::native_button_combobox(const QString& text, QWidget* parent)
    : QComboBox(parent)
    , text(text)
{
    setFocusPolicy(Qt::WheelFocus);
    // One empty item, or QComboBox would not open its pop-up at all.
    auto* model = new QStandardItemModel(this);
    model->appendRow(new QStandardItem);
    setModel(model);
    view = new widget_container_view;
    setView(view);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    container = view->container;
    container_layout = view->container_layout;
    // The id selector keeps the rule off the widgets placed inside the container.
    container->setStyleSheet(QStringLiteral("#tl--native_combobox_container{background:none;border:none;}"));
    view->setStyleSheet(QStringLiteral("QAbstractItemView {    background: transparent;    border: none;    "
                                       "font-size: 16px;}QAbstractItemView::viewport {    border: none;}"));
    style_scrollbars(view);
}

void native_button_combobox::showPopup()
{
    const std::optional<QRect> screen = focus_screen_geometry();
    // A screen 1080 high allows 360; one 2160 high would give 720 and is capped at 600.
    const int max_height = screen ? std::min(screen->height() / 3, 600) : 500;
    int w = width();
    int h = 50;
    if (container && container_layout) {
        const QSize hint = container_layout->sizeHint();
        w = std::max(width(), hint.width());
        // Content over the limit gets a vertical bar; without its width added, the content could
        // need horizontal scrolling as well.
        if (hint.height() > max_height)
            w += view->verticalScrollBar()->sizeHint().width();
        h = std::min(hint.height(), max_height);
        if (view->viewport()) {
            view->setMinimumSize(w, 10);
            view->setMaximumSize(w, h);
        }
    }
    // The pop-up window draws a frame around the view and, in styles that
    // show combo pop-ups as menus, keeps a menu margin above and below it: it
    // is that much larger, or the content would come out short and scroll.
    QWidget* popup = view->window();
    if (popup == this)
        popup = nullptr;
    int frame = 0;
    int margins = 0;
    if (popup) {
        popup->setObjectName(QStringLiteral("tl--popup"));
        popup->setStyleSheet(popup_style);
        // Applies the sheet now, so that the frame width read next can take its border into
        // account.
        popup->ensurePolished();
        if (auto* f = qobject_cast<QFrame*>(popup))
            frame = f->frameWidth();
        if (QLayout* box = popup->layout())
            for (int i = 0; i < box->count(); ++i)
                if (QSpacerItem* spacer = box->itemAt(i)->spacerItem())
                    margins += spacer->sizeHint().height();
    }
    // The frame counts on both sides: content 200 high, a frame of 1 and two spacers of 4 give 200
    // + 2 + 8 = 210.
    w += 2 * frame;
    h += 2 * frame + margins;
    const QPoint p = mapToGlobal(QPoint(0, height() - 1));
    QPoint at = p;
    if (screen) {
        w = std::min(w, screen->width());
        h = std::min(h, screen->height());
        // Shifts the pop-up back onto the screen: with pixels 0 to 1919, x 1800 and width 200, the
        // end at 1999 is too far, so x becomes 1719. At the bottom it moves up in the same way and
        // may cover the combo.
        at.setX(p.x() < screen->left() ? screen->left() : p.x() + w - 1 > screen->right() ? screen->right() - w : p.x());
        at.setY(p.y() < screen->top() ? screen->top() : p.y() + h - 1 > screen->bottom() ? screen->bottom() - h : p.y());
    }
    view->popup_position = at;
    QComboBox::showPopup();
    if (popup) {
        popup->resize(w, h);
        // Qt sized the view for its own items first; a scroll range from that
        // moment would keep its scroll arrows, and the room they take, on
        // content that fits.
        if (QScrollBar* bar = view->verticalScrollBar()) {
            // A scroll value left from the last opening drops to 0, so the content starts at its
            // top. The layout is then activated to give the view its final size, from which the
            // new ranges are computed.
            bar->setRange(0, 0);
            if (QLayout* box = popup->layout())
                box->activate();
            view->updateContainerWidgetPosition();
        }
    }
    container->show();
    container->raise();
}

button_dark_flat* native_button_combobox::add_button(const QString& text, const std::function<void(const QString&)>& fn)
{
    if (!container_layout)
        return nullptr;
    auto* button = make_popup_button(text, this, this, fn, [this] { hidePopup(); });
    // The extra row provides the side margins; because of it, remove_widget has to look one level
    // down for the button.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(button);
    container_layout->addLayout(row);
    added();
    return button;
}

button_dark_flat* native_button_combobox::add_button(const QString& text, const std::function<void()>& fn)
{
    return add_button(text, ignoring_text(fn));
}

void native_button_combobox::add_text(const QString& text)
{
    if (!container_layout)
        return;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(new label(text));
    container_layout->addLayout(row);
    added();
}

void native_button_combobox::add_separator()
{
    if (!container_layout)
        return;
    auto* separator = new widget_separator;
    separator->setFixedHeight(2);
    container_layout->addWidget(separator);
    added();
}

void native_button_combobox::add_widget(QWidget* w)
{
    if (!container_layout)
        return;
    container_layout->addWidget(w);
    added();
}

void native_button_combobox::add_layout(QLayout* layout, bool at_top)
{
    if (!container_layout)
        return;
    if (at_top)
        container_layout->insertLayout(0, layout);
    else
        container_layout->addLayout(layout);
    added();
}

void native_button_combobox::added()
{
    view->updateGeometry();
    // Deferred so that several additions in a row are in place before measuring; with the view as
    // context, the call is dropped if the view is gone by then.
    QTimer::singleShot(0, view, [v = QPointer<widget_container_view>(view)] {
        if (v)
            v->updateContainerWidgetPosition();
    });
}

// QComboBox::clear also removes the placeholder item, so it is put back afterwards. That method is
// not virtual: called through a QComboBox pointer, it would bypass this one and leave nothing to
// open.
void native_button_combobox::clear()
{
    clear_layout(container_layout);
    QComboBox::clear();
    if (auto* items = qobject_cast<QStandardItemModel*>(model()))
        items->appendRow(new QStandardItem);
    view->updateGeometry();
}

// Ownership of the item passes to the caller, and its widgets stay children of the container.
void native_button_combobox::remove_item(QLayoutItem* item)
{
    if (container_layout)
        container_layout->removeItem(item);
}

void native_button_combobox::remove_and_delete_item(QLayoutItem* item)
{
    remove_item(item);
    if (!item)
        return;
    // Deferred: the item may hold the button whose click is running.
    if (QLayout* layout = item->layout())
        layout->deleteLater();
    else
        delete item;
}

// Finds the widget either directly in the container or as the first entry of a row. The widget
// itself is not deleted and keeps its parent.
void native_button_combobox::remove_widget(QWidget* w)
{
    if (!w || !container_layout)
        return;
    for (int i = 0; i < container_layout->count(); ++i) {
        QLayoutItem* item = container_layout->itemAt(i);
        if (item->widget() == w) {
            delete container_layout->takeAt(i);
            break;
        }
        QLayout* row = item->layout();
        if (row && row->count() > 0 && row->itemAt(0)->widget() == w) {
            delete row->takeAt(0);
            container_layout->takeAt(i);
            // A row of add_button or add_text is empty now.
            if (row->count() == 0)
                delete row;
            break;
        }
    }
    container_layout->removeWidget(w);
}

void native_button_combobox::remove_and_delete_widget(QWidget* w)
{
    if (!w)
        return;
    remove_widget(w);
    // Deferred, since the call may come from the widget's own signal handler.
    w->deleteLater();
}

QList<QPushButton*> native_button_combobox::get_buttons() const
{
    return tl::get_buttons(container_layout);
}

// QComboBox handles the press first and may open the pop-up, so clicked is emitted after that.
void native_button_combobox::mousePressEvent(QMouseEvent* e)
{
    QComboBox::mousePressEvent(e);
    emit clicked();
    update();
}

void native_button_combobox::wheelEvent(QWheelEvent* e)
{
    if (wheel_enabled)
        QComboBox::wheelEvent(e);
}

// Replaces the QComboBox face completely: without custom_paint nothing is drawn, and the hook has
// to draw the text itself.
void native_button_combobox::paintEvent(QPaintEvent*)
{
    if (!custom_paint)
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    custom_paint(p);
}

} // namespace tl
