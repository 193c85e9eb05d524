#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QList>

#include <functional>

class QLayout;
class QLayoutItem;
class QPushButton;
class QVBoxLayout;

namespace tl {

class button_dark_flat;

// The item view of a native button combo: instead of items it shows a
// scrollable container widget that the owner fills.
class widget_container_view : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit widget_container_view(QWidget* parent = nullptr);

    // Places the container at the scroll offsets and sets the scroll ranges.
    void updateContainerWidgetPosition();

    QSize sizeHint() const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    QWidget* container = nullptr;
    QVBoxLayout* container_layout = nullptr;
    // Where the pop-up window goes when shown; (0, 0) = leave it.
    QPoint popup_position;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
};

// The 2-pixel separator line of the pop-up.
class widget_separator : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Every push button in the layout, in layout order, nested layouts included.
QList<QPushButton*> get_buttons(QLayout* layout);

// A combo box whose face is painted by the owner and whose pop-up is Qt's
// combo pop-up showing rows of buttons, texts, separators, widgets and
// layouts, sized to its content and kept on the screen.
class native_button_combobox : public QComboBox
{
    Q_OBJECT
public:
    explicit native_button_combobox(const QString& text, QWidget* parent = nullptr);

    void showPopup() override;

    button_dark_flat* add_button(const QString& text, const std::function<void(const QString&)>& fn);
    button_dark_flat* add_button(const QString& text, const std::function<void()>& fn);
    void add_text(const QString& text);
    void add_separator();
    void add_widget(QWidget* w);
    void add_layout(QLayout* layout, bool at_top = false);
    // Empties the pop-up; the combo keeps one empty item so it still opens.
    void clear();
    void remove_item(QLayoutItem* item);
    void remove_and_delete_item(QLayoutItem* item);
    void remove_widget(QWidget* w);
    void remove_and_delete_widget(QWidget* w);
    QWidget* containerWidget() const { return container; }
    QList<QPushButton*> get_buttons() const;

    std::function<void(QPainter&)> custom_paint;
    QString text;
    bool wheel_enabled = true;
    QString popup_style =
        QStringLiteral("#tl--popup{background-color: rgb(47,47,47);border: 1px solid rgb(84,84,84);}");
    widget_container_view* view = nullptr;
    QWidget* container = nullptr;
    QVBoxLayout* container_layout = nullptr;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // After adding: new geometry now, the container placed on the next turn.
    void added();
};

} // namespace tl
