/*
 * Implements push buttons that draw their own feedback on top of Qt's button classes. The flashing
 * kind replaces Qt's release handling, emits the signals itself and lets a single-shot timer end
 * the flash. The toggles share one vector of siblings per group, through which checking one button
 * unchecks the others and a destroyed button takes itself out. The image switch builds on the
 * toggle and derives its style sheet from the checked state after each press, release and paint.
 */
#include "tl/widgets/button.h"

#include "tl/widgets/look.h"
#include "tl/widgets/style_sheet.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace tl {

namespace {
QString const resting_sheet = QStringLiteral("border:none;margin:2px 2px 2px 2px;");
QString const flash_sheet = QStringLiteral("margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);");
QColor const flash_colour(222, 222, 222);
} // namespace

button::button(QString const& text, QWidget* parent) : QPushButton(text, parent)
{
    merge_style_sheet(this, resting_sheet);
    setFocusPolicy(Qt::NoFocus);
}

button::button(QWidget* parent, QRect rect) : button(QString(), parent)
{
    // An invalid rectangle selects the style-sheet flash. QRect(0, 0, -1, -1) has right and bottom
    // at -2, so the corners become (4, 4) and (-1, -1), which is still invalid; QRect(0, 0, 100,
    // 30) gives the corners (4, 4) and (100, 30).
    highlight_rect = QRect(QPoint(rect.left() + 4, rect.top() + 4), QPoint(rect.right() + 1, rect.bottom() + 1));
}

void button::deaktivate_highlight()
{
    if (!highlight_rect.isValid())
        merge_style_sheet(this, resting_sheet);
    highlighted = false;
    update();
}

void button::mouseReleaseEvent(QMouseEvent*)
{
    if (!highlight_rect.isValid())
        merge_style_sheet(this, flash_sheet);
    // With this button as the context object, the call is dropped if the button is destroyed
    // before the 200 ms are over.
    QTimer::singleShot(200, this, &button::deaktivate_highlight);
    highlighted = true;
    // QAbstractButton's release handling does not run, so leave the pressed
    // state here: the button would otherwise stay drawn down.
    setDown(false);
    update();
    // Qt's own release handling would emit these signals; as it does not run, they are emitted
    // here, clicked first.
    emit clicked(false);
    emit released();
    emit toggled(isChecked());
}

void button::paintEvent(QPaintEvent* event)
{
    // The base paints first, so that the frame lies on top of the button's face.
    QPushButton::paintEvent(event);
    if (highlight_rect.isValid() && highlighted) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(flash_colour, 2));
        p.drawRect(highlight_rect);
    }
}

// Lays out the HTML at its natural size and renders it once into a pixmap. The invalid rectangle
// makes the base class flash by style sheet.
button_html::button_html(QString const& html, QWidget* parent) : button(parent, QRect(0, 0, -1, -1))
{
    QTextDocument doc;
    doc.setHtml(html);
    QSize size(int(doc.size().width()), int(doc.size().height()));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    doc.drawContents(&p);
    // Painting has to end before the pixmap is handed to the icon, since a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    setIcon(QIcon(pixmap));
    setIconSize(size);
}

button_html::button_html(QWidget* parent) : button_html(QString(), parent) {}

button_custom::button_custom(QString const& text, QWidget* parent) : QPushButton(text, parent) {}

void button_custom::paintEvent(QPaintEvent*)
{
    if (!custom_paint)
        return;
    QPainter p(this);
    custom_paint(p);
}

void button_custom::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only to a widget that accepted the drag on entry.
    event->acceptProposedAction();
}

void button_custom::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}

button_toggle::button_toggle(QString const& text, QWidget* parent)
    : QPushButton(text, parent), group(std::make_shared<std::vector<button_toggle*>>(1, this))
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

button_toggle::~button_toggle()
{
    // The siblings hold raw pointers in the shared vector, so this button must leave it before it
    // dies.
    if (group)
        group->erase(std::remove(group->begin(), group->end(), this), group->end());
}

void button_toggle::make_group(std::vector<button_toggle*> const& members, bool exclusive)
{
    auto shared = std::make_shared<std::vector<button_toggle*>>(members);
    for (auto* b : members) {
        // Leaving the former group keeps its remaining members from unchecking this button later.
        if (b->group && b->group != shared)
            b->group->erase(std::remove(b->group->begin(), b->group->end(), b), b->group->end());
        b->group = shared;
        b->exclusive = exclusive;
        // The unique connection keeps a button that is grouped again from running the check twice
        // per click.
        connect(b, &QAbstractButton::clicked, b, &button_toggle::group_integrity_check, Qt::UniqueConnection);
    }
}

bool button_toggle::other_checked() const
{
    if (!group)
        return false;
    return std::any_of(group->begin(), group->end(), [this](button_toggle* b) { return b != this && b->isChecked(); });
}

void button_toggle::setChecked(bool checked)
{
    // The last checked button of an exclusive group refuses to be unchecked. Checking another
    // button works because that one is checked first, so other_checked is already true when this
    // one is told to uncheck.
    if (exclusive && isChecked() && !other_checked())
        return;
    QAbstractButton::setChecked(checked);
    if (isChecked() && group) {
        // The loop runs over a copy, because a handler of toggled may regroup buttons and so
        // change the shared vector. Siblings are unchecked in a non-exclusive group too; exclusive
        // only forbids having none checked.
        auto members = *group;
        for (auto* b : members)
            if (b != this)
                b->setChecked(false);
    }
    if (highlight_follows_checked)
        highlighted = isChecked();
}

void button_toggle::group_integrity_check(bool)
{
    // Qt has already toggled the button when clicked arrives. A click on the only checked button
    // has thus unchecked it, and this checks it again.
    if (exclusive && !isChecked() && !other_checked())
        setChecked(true);
    if (isChecked() && group) {
        auto members = *group;
        for (auto* b : members)
            if (b != this)
                b->setChecked(false);
    }
}

void button_toggle::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    if (highlight_follows_checked)
        highlighted = isChecked();
    repaint();
}

void button_toggle::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    if (highlight_follows_checked)
        highlighted = isChecked();
    repaint();
}

void button_toggle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click counts as a normal press; the virtual call also reaches
    // the override of a derived class.
    mousePressEvent(event);
}

void button_toggle::paintEvent(QPaintEvent* event)
{
    // A default QRect has width and height 0. It is filled in at the first paint, when the button
    // has its size; a rectangle set by the owner stays.
    if (highlight_rect.width() == 0 && highlight_rect.height() == 0)
        highlight_rect = QRect(QPoint(1, 1), QPoint(width(), height()));
    if (highlight_follows_checked)
        highlighted = isChecked();
    QPushButton::paintEvent(event);
    if (highlighted) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(222, 222, 222), 2));
        p.drawRect(highlight_rect);
    }
}

bool button_toggle::hitButton(QPoint const& pos) const
{
    return QAbstractButton::hitButton(pos);
}

button_toggle_switch::button_toggle_switch(QString const& unchecked, QString const& checked, QWidget* parent)
    : button_toggle(QString(), parent), image_unchecked(unchecked), image_checked(checked)
{
    highlight_follows_checked = false;
    apply_sheet();
}

void button_toggle_switch::apply_sheet()
{
    QString sheet = QStringLiteral("QPushButton{background-image:url(") + (isChecked() ? image_checked : image_unchecked) +
                    QStringLiteral(");}") + tooltip_sheet;
    // Setting a style sheet causes another paint, and paintEvent calls this method. Without the
    // comparison the button would repaint endlessly.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void button_toggle_switch::paintEvent(QPaintEvent* event)
{
    button_toggle::paintEvent(event);
    apply_sheet();
}

void button_toggle_switch::mousePressEvent(QMouseEvent* event)
{
    button_toggle::mousePressEvent(event);
    repaint();
    apply_sheet();
    // A left press switches an unchecked button on but leaves a checked one as it is; the other
    // mouse buttons toggle in both directions.
    if (toggle_on_press && !(event->button() == Qt::LeftButton && isChecked()))
        toggle();
}

void button_toggle_switch::mouseReleaseEvent(QMouseEvent* event)
{
    button_toggle::mouseReleaseEvent(event);
    repaint();
    apply_sheet();
}

} // namespace tl
