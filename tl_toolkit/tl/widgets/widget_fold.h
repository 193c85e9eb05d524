#pragma once

#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLayout;

namespace tl {

// A section with a header row and a content area that folds open and shut
// with an animated height. The header button's checked state means open.
class widget_fold : public QWidget
{
    Q_OBJECT
public:
    // header_button may be null: then a check box with the title is made.
    widget_fold(const QString& title, QAbstractButton* header_button, int duration, bool open,
        QWidget* parent = nullptr);

    void set_folded(bool folded);
    bool is_folded() const;

    // Replaces the content layout (the old one is deleted) and measures again.
    void set_content_layout(QLayout* layout);
    // Recomputes the heights; call it after the content changed size.
    void update_content_layout();

    void set_fold_checkbox_stylesheet(const QString& sheet);
    void set_alternate_button_design();
    QHBoxLayout* get_fold_row_layout();
    void insert_into_header_before_stretch(QWidget* w, int stretch = 0, Qt::Alignment alignment = {});
    void insert_into_header_after_stretch(QWidget* w, int stretch = 0, Qt::Alignment alignment = {});

    QAbstractButton* header_button = nullptr;
    QParallelAnimationGroup animation;
    QScrollArea content;
    int duration = 0;
    bool initially_open = false;
    bool first_update = true;
    int header_height = 0;
    QHBoxLayout* header_row = nullptr;
    // When set, every attempt to open or close is undone.
    bool locked = false;

public slots:
    void open();
    void close();
    void toggle();

signals:
    void opened();
    void closed();
    void state_changed(bool open);

private:
    void on_clicked(bool checked);
    void on_finished();
};

} // namespace tl
