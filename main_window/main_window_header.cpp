// Header bar: prompt box, model and ratio selectors, Create and Edit, Selection toggle.
#include "main_window.h"

#include "settings_keys.h"
#include "widget_with_events.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

QWidget* MainWindow::setup_layout_header()
{
    header = new tl::widget_with_events;
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(settings.value(vireo::settings::header_height.name, vireo::settings::header_height_default).toInt());
    auto* row = new QHBoxLayout(header);
    auto* logo = new QLabel;
    logo->setPixmap(QPixmap(QStringLiteral(":/images/Logo.png")).scaledToHeight(48, Qt::SmoothTransformation));
    row->addWidget(logo);
    row->addStretch(1);
    return header;
}
