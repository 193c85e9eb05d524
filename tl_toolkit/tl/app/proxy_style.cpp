/*
 * Answers four style hints itself and passes the others to QProxyStyle. Both tool-tip delays start
 * from the application style current at construction; the setters change the fields that styleHint
 * reads.
 */
#include "tl/app/proxy_style.h"

#include <QApplication>

namespace tl {

proxy_style::proxy_style()
    : QProxyStyle(nullptr)
{
    QStyle* current = QApplication::style();
    // Read once, so a later change of application style leaves these values as they are.
    tooltip_delay_ = current->styleHint(SH_ToolTip_WakeUpDelay);
    tooltip_cooldown_ = current->styleHint(SH_ToolTip_FallAsleepDelay);
}

proxy_style::~proxy_style() = default;

int proxy_style::styleHint(StyleHint hint, QStyleOption const* option, QWidget const* widget,
                           QStyleHintReturn* return_data) const
{
    switch (hint) {
    case SH_ComboBox_Popup: return 0;
    case SH_Slider_AbsoluteSetButtons: return Qt::LeftButton;
    case SH_ToolTip_WakeUpDelay: return tooltip_delay_;
    case SH_ToolTip_FallAsleepDelay: return tooltip_cooldown_;
    default: return QProxyStyle::styleHint(hint, option, widget, return_data);
    }
}

void proxy_style::set_tooltip_delay(int delay)
{
    tooltip_delay_ = delay;
}

void proxy_style::set_tooltip_cooldown(int delay)
{
    tooltip_cooldown_ = delay;
}

} // namespace tl
