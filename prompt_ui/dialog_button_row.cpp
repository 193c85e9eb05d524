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
    // otherwise lose its last letters.
    for (button_round_vireo* b : {cancel, ok}) {
        b->ensurePolished();
        b->setFixedSize(std::max(80, b->fontMetrics().horizontalAdvance(b->text()) + 12), 30);
    }
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return {row, cancel, ok};
}

} // namespace tl
