#pragma once

#include <QWidget>

namespace tl {

class fader_normal_vertical;

// A vertical fader between two optional captions.
class fader_normal_vertical_texts : public QWidget
{
    Q_OBJECT

public:
    fader_normal_vertical_texts(double minimum, double maximum, double default_value, bool logarithmic,
                                bool center_mark, const QString& top_text, const QString& bottom_text);

    fader_normal_vertical* fader = nullptr;
};

} // namespace tl
