#pragma once

class QDate;

namespace loomhub {

// The modal box that tells the user the service will switch this version off
// on date (an invalid date shows an empty one).
void show_update_warning(QDate const& date);

} // namespace loomhub
