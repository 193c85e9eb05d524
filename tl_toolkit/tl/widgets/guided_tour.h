#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace tl {

// The round-cornered white buttons of a tour tip.
class guided_tour_button : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// One tip of the tour: a picture over a row of "X", "Previous Tip" and
// "Next Tip", kept so that its own anchor point lies on the target's anchor
// point (anchors are fractions of width and height).
class guided_tour_widget : public QWidget
{
    Q_OBJECT
public:
    guided_tour_widget(QWidget* parent, QWidget* target, QPointF target_anchor, QPointF own_anchor, float scale,
        const QImage& image, bool right_aligned);
    guided_tour_widget(QWidget* parent, QWidget* target, QPointF target_anchor, QPointF own_anchor, float scale,
        const QString& image_path);

    // Called each time the tip becomes the current step, before it shows.
    guided_tour_widget& on_start(std::function<void(guided_tour_widget&)> hook);
    void update_position();
    // The tip was made for a target that has been destroyed since.
    bool target_lost() const { return had_target && !target; }
    // Where the arrow of a text tip ends, in the tip's coordinates; the
    // tip's origin for a tip without one.
    QPoint arrow_tip() const;
    // Puts the tip so that its arrow ends on the target's anchor point.
    void anchor_at_arrow_tip();

    QPointer<QWidget> target;
    QPointF target_anchor;
    QPointF own_anchor;
    guided_tour_button* close_button = nullptr;
    guided_tour_button* previous_button = nullptr;
    guided_tour_button* next_button = nullptr;
    QLabel* image_label = nullptr;
    QVBoxLayout* layout = nullptr;
    std::function<void(guided_tour_widget&)> on_moved;
    std::function<void(guided_tour_widget&, QPainter&)> on_paint;
    std::function<void(guided_tour_widget&)> start_hook;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool had_target = false;
    QPoint arrow_tip_in_image; // in the shown picture's coordinates
    friend class guided_tour;
};

// Where the parts of a text tip go, in image pixels (the image is shown at
// half size).
struct guided_tour_text_tip_layout
{
    QFont font;
    int alignment = 0;
    QRect text_box;
    QPoint from, to;
    bool second = false;
    QPoint second_from, second_to;
    QSize canvas;
};

// The arrows of a mirrored tip are flipped about the text box's right edge.
guided_tour_text_tip_layout layout_guided_tour_text_tip(const QString& text, bool right_aligned, bool mirrored,
    int text_x, int text_y, QPoint arrow_from, QPoint arrow_to, QPoint second_from, QPoint second_to);
// White text and arrows on a translucent black box; the arrows carry a soft
// dark halo. Device pixel ratio 2.
QImage draw_guided_tour_text_tip(const QString& text, bool right_aligned, bool mirrored, int text_x, int text_y,
    QPoint arrow_from, QPoint arrow_to, QPoint second_from, QPoint second_to);

// A sequence of tips over a window, one shown at a time. Tips are children of
// the parent and live as long as it; a tip or target destroyed meanwhile is
// skipped.
class guided_tour
{
public:
    explicit guided_tour(QWidget* parent);

    guided_tour_widget* add(QWidget* target, QPointF target_anchor, QPointF own_anchor, float scale,
        const QString& image_path);
    guided_tour_widget* add(QWidget* target, QPointF target_anchor, QPointF own_anchor, const QImage& image,
        bool right_aligned);
    guided_tour_widget* add(QWidget* target, QPointF target_anchor, QPointF own_anchor, const QString& text,
        bool right_aligned, bool mirrored, int text_x, int text_y, QPoint arrow_from, QPoint arrow_to,
        QPoint second_from = {}, QPoint second_to = {});

    // A step outside the list ends the tour (-1).
    void set_step(int step);
    void update_widgets();

    std::vector<QPointer<guided_tour_widget>> steps;
    int current_step = -1;
    QPointer<QWidget> parent;
    std::function<void(int)> on_step_changed;
    std::function<void()> on_close;

private:
    guided_tour_widget* append(guided_tour_widget* tip);

    // Context of the tour's connections and timers: they end with the tour.
    QObject context;
};

} // namespace tl
