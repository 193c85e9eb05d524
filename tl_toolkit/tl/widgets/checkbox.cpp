/*
 * Three check boxes with different ways of getting their look. The base class builds one complete
 * style sheet in init() and leaves the painting to Qt. The flat variant lets Qt paint that first
 * and then draws an image over the left edge, while the special one skips Qt's painting and draws
 * image and text itself. Both painting variants read the check state at paint time and store no
 * copy of it.
 */
#include "tl/widgets/checkbox.h"

#include <QPainter>

namespace tl {

checkbox::checkbox(QString const& text, QWidget* parent, bool checked) : QCheckBox(text, parent)
{
    // No images and the fully transparent colour select the toolkit's own indicator images in
    // init().
    init(4, QColor(0, 0, 0, 0), QString(), QString(), QColor(198, 213, 210));
    setChecked(checked);
}

// The first matching case wins: both images, the checked image alone, the transparent marker
// colour, then a plain fill. An unchecked image without a checked one is ignored. A later call
// replaces the whole sheet, so init() can be used again to restyle the box.
void checkbox::init(int spacing, QColor const& indicator_color, QString const& checked_image,
                    QString const& unchecked_image, QColor const& text_color)
{
    QString const base =
        QStringLiteral("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);background:transparent;margin: 2px 0px 2px 2px;}"
                       "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
            .arg(spacing)
            .arg(text_color.red())
            .arg(text_color.green())
            .arg(text_color.blue());
    QString sheet;
    if (!checked_image.isEmpty() && !unchecked_image.isEmpty()) {
        // Both states have the same outer size, 14 + 2 * 1 = 16 and 10 + 2 * 3 = 16 px, so the
        // caption doesn't move when the box is toggled.
        QString const a = QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
            "QCheckBox::indicator:!enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        // replace() edits its string in place, hence the copy of the const template.
        sheet = base + QString(a).replace(QLatin1String("%2"), checked_image).replace(QLatin1String("%3"), unchecked_image);
    } else if (!checked_image.isEmpty()) {
        QString const b = QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
            "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
            "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
            "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        sheet = base + QString(b).replace(QLatin1String("%2"), checked_image);
    } else if (indicator_color == QColor(0, 0, 0, 0)) {
        // QColor(0, 0, 0, 0) serves as the marker for this case, so it can't be asked for as a
        // fill colour.
        sheet = base + QStringLiteral(
                           "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
                           "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
                           "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
                           "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}");
    } else {
        // These rules name no enabled state, so a disabled box keeps the same indicator; only the
        // border tells checked from unchecked.
        QString d = QStringLiteral(
            "QCheckBox::indicator:unchecked{background-color:rgba(%2,%3,%4,%5);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:checked{background-color:rgba(%2,%3,%4,%5);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        QString const rgba = QStringLiteral("%1,%2,%3,%4")
                                 .arg(indicator_color.red())
                                 .arg(indicator_color.green())
                                 .arg(indicator_color.blue())
                                 .arg(indicator_color.alpha());
        // The four markers are replaced as one piece, in both rules at once: opaque red becomes
        // rgba(255,0,0,255).
        sheet = base + d.replace(QLatin1String("%2,%3,%4,%5"), rgba);
    }
    setStyleSheet(sheet);
}

checkbox_flat::checkbox_flat(QString const& text, QImage checked, QImage unchecked, QImage disabled, QWidget* parent)
    : checkbox(text, parent), image_checked(std::move(checked)), image_unchecked(std::move(unchecked)),
      image_disabled(std::move(disabled))
{
}

void checkbox_flat::paintEvent(QPaintEvent* event)
{
    // Has to come first, since the image is drawn on top of what Qt paints.
    QCheckBox::paintEvent(event);
    // Without a checked image the plain check box stays visible, even if the other two images are
    // set. This also protects the division by the height below.
    if (image_checked.isNull() || image_checked.height() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The checked image sets the size for all three: 28x20 gives a = 1.4 and a 19x14 box, so the
    // others are stretched to that shape.
    double const a = double(image_checked.width()) / image_checked.height();
    int w = int(14 * a), h = 14;
    // Caps the width at 9999 for extremely wide images and derives the height from it: a = 1000
    // gives 9999x9.
    if (a > 9999.0 / 14) {
        w = 9999;
        h = int(9999 / a);
    }
    // A disabled box shows one image whether it is checked or not.
    QImage const& image = !isEnabled() ? image_disabled : isChecked() ? image_checked : image_unchecked;
    p.drawImage(QRect(0, height() / 2 - h / 2, w, h), image);
}

} // namespace tl

QImage checkbox_special::icon_unchecked;
QImage checkbox_special::icon_checked;

checkbox_special::checkbox_special(QString const& text, QWidget* parent, bool checked) : tl::checkbox(text, parent, checked)
{
    // The images are shared by all instances and loaded by the first one constructed. If a load
    // fails the image stays null, and the next constructor tries again.
    if (icon_unchecked.isNull())
        icon_unchecked.load(QStringLiteral(":/images/checkbox_unchecked.png"));
    if (icon_checked.isNull())
        icon_checked.load(QStringLiteral(":/images/checkbox_checked.png"));
    setFixedHeight(19);
}

void checkbox_special::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The checked image sets the size for both states. A 38 px image gives 19x19, and in the fixed
    // height of 19 y is 9 - 9 = 0.
    int const w = icon_checked.width() / 2, h = icon_checked.height() / 2;
    int const y = height() / 2 - icon_checked.height() / 4;
    p.drawImage(QRect(0, y, w, h), isChecked() ? icon_checked : icon_unchecked);
    p.setPen(QColor(148, 148, 148));
    // A QRect made from two points includes both corners, hence the - 1. With w = 19 the text
    // starts at x = 25.
    p.drawText(QRect(QPoint(w + 6, 0), QPoint(width() - 1, height() - 1)), Qt::AlignLeft | Qt::AlignVCenter, text());
}
