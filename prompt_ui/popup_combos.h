#pragma once

// The two drop-downs of the prompt editors: a frame whose pop-up holds rows of
// widgets and layouts (the prompt history), and a face whose pop-up is a panel of
// choice buttons (the dialog's category, model and ratio). They offer the members
// the prompt editors and the main window use, under the toolkit's names, so they
// can give way to the toolkit's combo boxes without touching their users.

#include "tl/widgets/button_dark.h"

#include <QComboBox>
#include <QPointer>

#include <functional>

class QLayoutItem;
class QScrollArea;
class QVBoxLayout;

namespace tl {

// What both drop-downs share: a face painted by the owner, a caption for that
// painter, a switch for the mouse wheel, and a click report.
class PaintedCombo : public QComboBox
{
    Q_OBJECT

public:
    PaintedCombo(const QString& text, QWidget* parent);

    std::function<void(QPainter&)> custom_paint;
    QString text;
    bool wheel_enabled = true;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Drawn when the owner set no custom_paint.
    virtual void paintDefaultFace(QPainter&) {}
    // A flat choice button whose click runs fn with its text, then closes the pop-up.
    tl::button_dark_flat* makeChoiceButton(const QString& text, const std::function<void(const QString&)>& fn);
};

// The prompt box's frame: painted by its owner, opening a pop-up of rows.
class PromptPopupCombo : public PaintedCombo
{
    Q_OBJECT

public:
    PromptPopupCombo(const QString& text, QWidget* parent);
    ~PromptPopupCombo() override;

    QString popup_style = QStringLiteral("#tl--popup{background-color: rgb(47,47,47);border: 1px solid rgb(84,84,84);}");

    tl::button_dark_flat* add_button(const QString& text, const std::function<void(const QString&)>& fn);
    void add_widget(QWidget* widget);
    void add_layout(QLayout* layout, bool at_top);
    void remove_and_delete_item(QLayoutItem* item);
    QWidget* containerWidget() const;
    QVBoxLayout* containerLayout() const;
    // The top-level window that shows the rows while the pop-up is open.
    QWidget* popupWindow() const;

    void showPopup() override;
    void hidePopup() override;

private:
    QPointer<QWidget> m_window;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

// A face over a pop-up panel of choice buttons.
class PromptChoiceCombo : public PaintedCombo
{
    Q_OBJECT

public:
    PromptChoiceCombo(const QString& text, int popup_width, int popup_height, QWidget* parent);
    ~PromptChoiceCombo() override;

    tl::button_dark_flat* add_button(const QString& text, const std::function<void(const QString&)>& fn);
    // The panel, object name "tl--combobox_widget"; its style sheet is the owner's.
    QWidget* panel() const { return m_panel; }
    bool isPanelVisible() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintDefaultFace(QPainter& p) override;

private:
    void updatePanelSize();

    QPointer<QWidget> m_panel; // a top-level window: deleted with the combo, not by a parent
    QVBoxLayout* m_panelLayout = nullptr;
};

} // namespace tl
