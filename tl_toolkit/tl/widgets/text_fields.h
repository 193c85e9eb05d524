#pragma once

#include <QColor>
#include <QLineEdit>
#include <QTextEdit>

namespace tl {

// The dark single-line field; change border_color and call update_style()
// to colour its frame.
class lineedit : public QLineEdit
{
    Q_OBJECT

public:
    explicit lineedit(QWidget* parent = nullptr);

    QColor default_border_color{99, 99, 99};
    QColor border_color{99, 99, 99};

    void update_style();
};

// The dark multi-line field with the thin dark scroll bars.
class textedit : public QTextEdit
{
    Q_OBJECT

public:
    explicit textedit(QString const& text = QString(), QWidget* parent = nullptr);
};

} // namespace tl
