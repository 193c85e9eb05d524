#pragma once

#include "snippet.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWidget>

class ref_image_host;
class widget_reference;

// The vertical strip of reference slots in the main window's left side bar.
// It decides, for the active prompt variant, which slots the selected model
// can use, merges its slots' change notifications into one refresh of the
// host per pass of the event loop, and converts between the slots and the
// picture map of a stored prompt.
class ref_image_bar : public QWidget
{
    Q_OBJECT

public:
    // Per slot, in slot order: (greyed, eye at full opacity).
    using SlotStates = QVector<QPair<bool, bool>>;
    using PictureStates = QMap<QString, tl::SnippetPictureVariant>;

    explicit ref_image_bar(QWidget* parent = nullptr);

    void setHost(ref_image_host* host) { host_ = host; }
    ref_image_host* host() const { return host_; }

    // Grows or shrinks the bar to count slots. Slots taken away keep their
    // pictures, hidden, and come back first when the count grows again.
    void setWidgetCount(int count);
    int widgetCount() const { return slots_.size(); }
    widget_reference* widgetAt(int position) const { return slots_.value(position); }

    void setCurrentModelLimit(int limit);
    int currentModelLimit() const { return modelLimit_; }

    SlotStates computeSlotStates(const PictureStates& map, int limit) const;
    // A negative limit means the stored model limit.
    void applySlotStatesToUI(PictureStates map, int limit);
    void handle_reference_widgets_status_changes();
    int getActiveImageCountFromMap(const PictureStates& map) const;

    QMap<QString, tl::SnippetPicture> getReferencePictureBase64(bool onlyActive);
    bool hasReferenceImages(bool onlyActive) const;
    QStringList getReferenceNames(bool onlyActive) const;
    void loadReferencePicturesFromBase64(QMap<QString, tl::SnippetPicture>&& pictures);

signals:
    void referenceImageLoaded(QString refName);

private:
    void insertSlot(widget_reference* slot);
    static bool passes(const widget_reference* slot, bool onlyActive);

    QList<widget_reference*> slots_;
    bool refreshPending_ = false;
    int modelLimit_ = 0;
    bool applying_ = false;
    // Slots beyond the count that still hold a picture, hidden, lowest index first.
    QList<widget_reference*> parked_;
    ref_image_host* host_ = nullptr;
};
