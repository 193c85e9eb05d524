#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace tl {

// Darkens the window it covers while an external editor works, with a line of
// animated dots after the upper text.
class photoshop_waiting_overlay : public QWidget
{
    Q_OBJECT

public:
    // Hides the overlay when the last holder lets go of it.
    class auto_hider
    {
    public:
        explicit auto_hider(photoshop_waiting_overlay* overlay) : overlay(overlay) {}
        ~auto_hider()
        {
            if (overlay)
                overlay->hide();
        }
        auto_hider(auto_hider const&) = delete;
        auto_hider& operator=(auto_hider const&) = delete;

    private:
        QPointer<photoshop_waiting_overlay> overlay;
    };

    photoshop_waiting_overlay(bool animated, QWidget* parent);

    void set_text_top(QString const& text);
    void set_text_bot(QString const& text);
    QString text_top() const { return top; }
    QString text_bot() const { return bottom; }
    QString dots_text() const { return dots; }
    bool dots_running() const { return timer.isActive(); }

    // One step of the dots.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString top;
    QString bottom;
    QString dots;
    QTimer timer;
    bool animated = false;
    int counter = 0;
};

// Shows the overlay with its lower text, lets it paint before the caller
// blocks, and hands out the guard that hides it again.
std::shared_ptr<photoshop_waiting_overlay::auto_hider> show_waiting_overlay(photoshop_waiting_overlay* overlay,
                                                                            QString const& text);

} // namespace tl
