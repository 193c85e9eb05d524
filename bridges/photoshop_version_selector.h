#pragma once

#include "tl/core/settings_key.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QSettings;

namespace tl {

// Picks one of the installed Photoshop versions (or the system's default) and
// writes the choice to the settings on every change.
class photoshop_version_selector : public QWidget
{
    Q_OBJECT

public:
    // versions: display name -> application URL text.
    photoshop_version_selector(QSettings* settings, bool show_label, bool flat, settings_key::entry const& entry,
                               QWidget* parent, QString const& default_url, QMap<QString, QString> versions);

    QComboBox* combo_box() const { return combo; }

signals:
    void version_changed(QString version);

private:
    void picked(int index);

    QComboBox* combo = nullptr;
    settings_key::entry entry;
    QPointer<QSettings> settings;
};

} // namespace tl
