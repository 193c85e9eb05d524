#pragma once

class QLayout;

namespace tl {

// Empties a layout recursively; its widgets are hidden and deleted later.
void clear_layout(QLayout* layout);

} // namespace tl
