#pragma once

#include <QComboBox>
#include <QLineEdit>

namespace tl {

// The dark drop-down list; reports clicks and can ignore the mouse wheel.
class combobox : public QComboBox
{
    Q_OBJECT
public:
    explicit combobox(bool ignore_wheel = false, QWidget* parent = nullptr);

    bool ignore_wheel = false;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

// The borderless variant.
class combobox_flat : public combobox
{
    Q_OBJECT
public:
    explicit combobox_flat(bool ignore_wheel = false, QWidget* parent = nullptr);
};

// An editor line for combo boxes that selects its whole text on focus.
class combobox_lineedit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override;
};

} // namespace tl
