/*
 * Takes items off the front until none is left, emptying nested layouts before deleting them.
 */
#include "tl/widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace tl {

void clear_layout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            layout->removeWidget(w);
            w->hide();
            // Deferred, so a widget whose own signal led here outlives its handler.
            w->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clear_layout(child);
        }
        delete item;
    }
}

} // namespace tl
