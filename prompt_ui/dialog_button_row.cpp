#include "dialog_button_row.h"

#include "tl/widgets/button_round_vireo.h"

#include <QHBoxLayout>

namespace tl {

DialogButtonRow addCancelOkRow(QBoxLayout* layout, QWidget* dialog)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    row->addStretch();
    auto* cancel = new button_round_vireo(QObject::tr("Cancel"), dialog);
    auto* ok = new button_round_vireo(QObject::tr("OK"), dialog);
    cancel->setFixedSize(80, 30);
    ok->setFixedSize(80, 30);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return {row, cancel, ok};
}

} // namespace tl
