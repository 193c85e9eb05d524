#pragma once

#include "tl/widgets/qt_layout.h"

#include <QPushButton>
#include <QWidget>

namespace tl {
namespace qt {

// A foldable section on the cell grid layout: a header row with a fold button
// and a title above a content area. Folding changes the height of the row of
// the enclosing layout's cell that holds the section (see changed_cell()).
class widget_fold : public QWidget
{
    Q_OBJECT

public:
    // button may be null: the section then makes its own "fold" button.
    widget_fold(QString title, QPushButton* button, double speed, int folded_height);

    qt::layout* grid = nullptr;
    qt::layout* header = nullptr;
    qt::layout* content = nullptr;
    QPushButton* button = nullptr;
    bool owns_button = false;
    bool closed = false;
    int folded_height = 0;
    int open_height = 25;
    cell_ref tracked_cell; // reads null once its layout is gone
    bool tracking = false;
    double speed = 0;

    // Tracks cell (a cell of the enclosing layout) and takes its row's height
    // as the open height.
    void changed_cell(cell* c);

signals:
    void folded(bool open);

private:
    cell* folding_cell() const;
    void match_content_height();
    void toggle();
};

// The height of the cell's row in its layout (its last row for a negative
// index); -1 without a layout or row.
int row_height_of(cell const* c);

} // namespace qt
} // namespace tl
