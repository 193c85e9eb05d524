#include "dialog_button_row.h"

#include "tl/widgets/button_round_vireo.h"

#include <QHBoxLayout>

#include <algorithm>

namespace tl {

DialogButtonRow addCancelOkRow(QBoxLayout* layout, QWidget* dialog)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    row->addStretch();
    auto* cancel = new button_round_vireo(QObject::tr("Cancel"), dialog);
    auto* ok = new button_round_vireo(QObject::tr("OK"), dialog);
    // 80 wide, unless a translated caption needs more: "Abbrechen" would
    // otherwise run into the rounded ends.
    for (button_round_vireo* b : {cancel, ok})
        b->setFixedSize(roundButtonWidth(b, 30, 80), 30);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return {row, cancel, ok};
}

int roundButtonWidth(const button_round_vireo* button, int height, int minimum)
{
    const_cast<button_round_vireo*>(button)->ensurePolished();
    // The rounded ends are arcs of radius height / 2 - 2 inside a 1-pixel outline.
    return std::max(minimum, button->fontMetrics().horizontalAdvance(button->text()) + 2 * (height / 2 - 1));
}

} // namespace tl
