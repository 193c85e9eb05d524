// AI watermark: the colour panel's watermark row, the label shown over the
// image and burnt into the full-resolution render.
#include "main_window.h"

#include "ai_watermark.h"
#include "header_painting.h"
#include "settings_keys.h"
#include "widget_ai_watermark.h"
#include "widget_watermark_corner.h"

#include "tl/widgets/button_dark.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/label.h"
#include "tl/widgets/native_button_combobox.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>

namespace keys = vireo::settings;

QHBoxLayout* MainWindow::setup_layout_watermark()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    row->addWidget(new tl::label(tr("AI Watermark")));

    watermark_corner_widget = new widget_watermark_corner;
    watermark_corner_widget->setFixedSize(30, 30);
    // The last chosen corner is restored here; watermark_corner_clicked writes it back.
    watermark_corner_widget->corner = settings.value(keys::watermark_corner.name, keys::watermark_corner_default).toInt();
    connect(watermark_corner_widget, &QPushButton::clicked, this, [this] { watermark_corner_clicked(); });
    row->addWidget(watermark_corner_widget);

    auto* combo = new tl::native_button_combobox(tr("None"));
    ai_watermark_combobox = combo;
    combo->wheel_enabled = false;
    combo->setFixedHeight(30);
    combo->setFixedWidth(160);
    style_dropdown(combo);
    // Draws the button first and the chosen label over it. With no label the button's own text
    // stays as it is.
    combo->custom_paint = [this, combo](QPainter& p) {
        draw_button_combobox(p, combo);
        if (ai_watermark_image.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(vireo::fit_centred(ai_watermark_image.size(), combo->rect()), ai_watermark_image);
    };
    ai_watermark_none = combo->add_button(tr("None"), [this] { clear_ai_watermark(); });
    // Appended to the existing sheet, so the entry keeps its other styling.
    ai_watermark_none->setStyleSheet(ai_watermark_none->styleSheet() +
                                     QStringLiteral("QPushButton{text-align:center;background:transparent;}"));
    for (QString const& path : vireo::ai_watermark_paths()) {
        auto* entry = new widget_ai_watermark(path);
        entry->setFixedHeight(30);
        // The path is captured by value, since the loop's reference does not outlive the loop.
        connect(entry, &QPushButton::clicked, this, [this, path] { choose_ai_watermark(path); });
        combo->add_widget(entry);
    }
    // Index 0 is the None entry, because it was added first.
    combo->setCurrentIndex(0);
    row->addWidget(combo);
    row->addStretch();
    return row;
}

void MainWindow::clear_ai_watermark()
{
    // The null image is what switches the watermark off: the overlay, the burn-in and the button's
    // painter all test for it.
    ai_watermark_image = tl::image_unified<tl::image_crossbreed>();
    if (ai_watermark_combobox && ai_watermark_none)
        ai_watermark_combobox->text = ai_watermark_none->text();
    ai_watermark_path.clear();
    if (image_area)
        image_area->viewer->view->viewport()->update();
    if (ai_watermark_combobox)
        ai_watermark_combobox->update();
}

void MainWindow::choose_ai_watermark(QString const& path)
{
    ai_watermark_image = tl::image_unified<tl::image_crossbreed>(path, tl::image_load_options::without_metadata());
    ai_watermark_path = path;
    if (ai_watermark_combobox) {
        // The text is emptied because the button's painter shows the label's image in its place.
        ai_watermark_combobox->text.clear();
        ai_watermark_combobox->hidePopup();
        ai_watermark_combobox->update();
    }
    if (image_area)
        image_area->viewer->view->viewport()->update();
}

void MainWindow::watermark_corner_clicked()
{
    widget_watermark_corner* chooser = watermark_corner_widget;
    if (!chooser)
        return;
    // A click: the quarter under the mouse; the keyboard: the next corner.
    QPoint const cursor = QCursor::pos();
    if (rect().contains(mapFromGlobal(cursor)))
        chooser->corner = vireo::watermark_corner_at(chooser->mapFromGlobal(cursor), chooser->size());
    else
        chooser->corner = vireo::next_watermark_corner(chooser->corner);
    chooser->update();
    if (image_area)
        image_area->viewer->view->viewport()->update();
    // Saved with each change, so the choice does not depend on how the program ends.
    settings.setValue(keys::watermark_corner.name, chooser->corner);
}

// Takes the image size as an argument, so the overlay and the full render share one placement
// rule. Without a corner widget the default corner applies.
QRectF MainWindow::ai_watermark_rect(QSizeF image) const
{
    int const corner = watermark_corner_widget ? watermark_corner_widget->corner : keys::watermark_corner_default;
    return vireo::ai_watermark_rect(image, ai_watermark_image.size(), ai_watermark_path, corner);
}

QRectF MainWindow::ai_watermark_rect() const
{
    // On screen the scene's size counts, which can be that of a viewed reference image; the stored
    // picture's size is used only without a view.
    if (image_area)
        return ai_watermark_rect(image_area->viewer->view->sceneRect().size());
    return ai_watermark_rect(QSizeF(image_current.width(), image_current.height()));
}

void MainWindow::paint_ai_watermark_overlay(QPainter& p)
{
    if (ai_watermark_image.isNull() || !image_area)
        return;
    tl::graphics_view* view = image_area->viewer->view;
    // Mapped from the scene, so the label follows zoom and scroll as if it were part of the
    // picture.
    QRect const target = view->mapFromScene(ai_watermark_rect()).boundingRect();
    // Saved and restored, so the smoothing hint does not leak into the outlines drawn later by the
    // same hook.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, ai_watermark_image);
    p.restore();
}

void MainWindow::burn_in_ai_watermark(QImage& out, QRect region) const
{
    if (ai_watermark_image.isNull() || out.isNull())
        return;
    // The label's place on the whole image; a region shows the part of it inside.
    QRectF const rect = ai_watermark_rect(QSizeF(image_current.width(), image_current.height()));
    // Fractions are cut off: a width of 120.7 becomes 120, and a label less than one pixel wide or
    // high is left out.
    int const w = int(rect.width()), h = int(rect.height());
    if (w <= 0 || h <= 0)
        return;
    tl::image_unified<tl::image_crossbreed> const label =
        ai_watermark_image.width() == w && ai_watermark_image.height() == h ? ai_watermark_image
                                                                            : ai_watermark_image.scaled_bilinear(w, h);
    QPainter p(&out);
    // Shifted into the region's coordinates: a label at x = 900 lands at 100 when the region
    // starts at 800, and the painter clips what falls outside. A default QRect starts at 0, so the
    // whole image needs no shift.
    p.drawImage(QPointF(rect.x() - region.x(), rect.y() - region.y()), label);
}
