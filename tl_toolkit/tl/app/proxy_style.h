#pragma once

#include <QProxyStyle>

namespace tl {

// The application style: the platform style with plain combo-box lists,
// click-to-position sliders and settable tool-tip delays.
class proxy_style : public QProxyStyle
{
    Q_OBJECT

public:
    proxy_style();
    ~proxy_style() override;

    int styleHint(StyleHint hint, QStyleOption const* option = nullptr, QWidget const* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;

public slots:
    void set_tooltip_delay(int delay);
    void set_tooltip_cooldown(int delay);

private:
    int tooltip_delay_ = 0;
    int tooltip_cooldown_ = 0;
};

} // namespace tl
