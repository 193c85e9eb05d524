#pragma once

class QBoxLayout;
class QHBoxLayout;
class QWidget;
class button_round_vireo;

namespace tl {

// The "Cancel" / "OK" row that ends every prompt dialog: right-aligned round
// buttons of 80 x 30 (wider for a longer translated caption), "OK" the default.
struct DialogButtonRow
{
    QHBoxLayout* row;
    button_round_vireo* cancel;
    button_round_vireo* ok;
};
DialogButtonRow addCancelOkRow(QBoxLayout* layout, QWidget* dialog);

// The width a round button without icon of the given height needs to show its
// caption clear of its rounded ends, at least minimum.
int roundButtonWidth(const button_round_vireo* button, int height, int minimum);

} // namespace tl
