#pragma once

#include <QCheckBox>
#include <QColor>
#include <QImage>

namespace tl {

// The dark check box; its whole look is the style sheet that init() builds.
class checkbox : public QCheckBox
{
    Q_OBJECT

public:
    explicit checkbox(QString const& text, QWidget* parent = nullptr, bool checked = false);

    // Indicator from the two images, from the checked image alone, from the
    // toolkit's check-box images (indicator_color QColor(0, 0, 0, 0)), or
    // filled with indicator_color.
    void init(int spacing, QColor const& indicator_color, QString const& checked_image, QString const& unchecked_image,
              QColor const& text_color);
};

// A check box painting one of three images beside its text.
class checkbox_flat : public checkbox
{
    Q_OBJECT

public:
    checkbox_flat(QString const& text, QImage checked, QImage unchecked, QImage disabled, QWidget* parent = nullptr);

    QImage image_checked;
    QImage image_unchecked;
    QImage image_disabled;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tl

// The header's check box: a 38-pixel image drawn at half size, grey text.
class checkbox_special : public tl::checkbox
{
    Q_OBJECT

public:
    explicit checkbox_special(QString const& text, QWidget* parent = nullptr, bool checked = false);

    static QImage icon_unchecked;
    static QImage icon_checked;

protected:
    void paintEvent(QPaintEvent* event) override;
};
