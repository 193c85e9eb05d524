/*
 * Builds a combo box whose first row stands for the default and whose other rows each carry an
 * application URL as item data. The constructor fills it and selects the row matching the stored
 * setting; from then on picked() turns the chosen row's data back into a setting and a signal.
 */
#include "photoshop_version_selector.h"

#include "photoshop_api.h"

#include "tl/widgets/combobox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>

namespace tl {

photoshop_version_selector::photoshop_version_selector(QSettings* settings_, bool show_label, bool flat,
                                                       settings_key::entry const& entry_, QWidget* parent,
                                                       QString const& default_url, QMap<QString, QString> versions)
    : QWidget(parent), entry(entry_), settings(settings_)
{
    // The first argument is ignore_wheel, not the parent.
    combo = flat ? new combobox_flat(true, this) : new combobox(true, this);

    QString first = tr("System Default");
    if (!default_url.isEmpty()) {
        // Reverse lookup from URL to display name; without a match it gives an empty string, and
        // the raw URL is shown instead.
        QString const name = versions.key(default_url);
        first = tr("System Default (%1)")
                    .arg(name.isEmpty() ? tr("Unknown PS Version (%1)").arg(default_url) : name);
    }
    // The empty data marks this row as the default, which picked() relies on.
    combo->addItem(first, QString());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (show_label)
        row->addWidget(new QLabel(tr("Photoshop Version"), this));
    row->addWidget(combo, 1);

    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        combo->addItem(it.key(), it.value());

    QString const stored = settings ? settings->value(entry.key, entry.default_value).toString() : QString();
    int index = 0;
    if (!stored.isEmpty()) {
        int const found = combo->findData(stored, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A stored URL that is not among the versions gives -1, so row 0 is shown while the
        // setting stays untouched.
        if (found >= 1)
            index = found;
    }
    combo->setCurrentIndex(index);
    // activated fires only on user interaction, so selecting the initial row never writes
    // settings.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &photoshop_version_selector::picked);
}

void photoshop_version_selector::picked(int index)
{
    QString const data = combo->itemData(index).toString();
    QVariant const value = data.isEmpty() ? entry.default_value : QVariant(data);
    // The QPointer turns null if the settings object is destroyed first; the signal is still
    // emitted.
    if (settings)
        settings->setValue(entry.key, value);
    qCDebug(psapi_log) << "Photoshop version selection changed to" << value;
    emit version_changed(data);
}

} // namespace tl
