/*
 * Shows a critical message box with the application's display name and the switch-off date,
 * written in the long format of the default locale.
 */
#include "update_warning.h"

#include "tl/app/message_box.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>

namespace loomhub {

void show_update_warning(QDate const& date)
{
    QString const name = QGuiApplication::applicationDisplayName();
    QString const day = QLocale().toString(date, QLocale::LongFormat);
    // A free function has no tr(), so the translation context is given by hand; changing it or the
    // text loses the existing translations. The two-value arg replaces each repeated %1 and %2 in
    // one pass.
    tl::message_box::critical(nullptr, QCoreApplication::translate("loomhub_api", "Application needs to be updated!"),
                              QCoreApplication::translate("loomhub_api",
                                                          "Your version of %1 is using My Tessaloom in a way that will "
                                                          "be unavailable on %2.\n\nPlease update %1 to a newer "
                                                          "version, as this version will cease functioning on %2!")
                                  .arg(name, day),
                              QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace loomhub
