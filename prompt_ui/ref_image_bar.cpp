/*
 * Visible slots sit in slots_ at position index - 1, and setWidgetCount moves filled ones to and
 * from parked_ as the count changes. A slot's change signal leads to one deferred round of host
 * calls. computeSlotStates works out the greying from the state map and the limit without touching
 * a widget, and applySlotStatesToUI puts the result on the slots. Loading a stored prompt fills
 * only slots that exist, so the count has to be set first.
 */
#include "ref_image_bar.h"

#include "ref_image_host.h"
#include "widget_reference.h"

#include <QRect>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

ref_image_bar::ref_image_bar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(35);
    // The stretch must stay the last item: it keeps the slots at the top, and insertSlot counts on
    // it.
    layout->addStretch(1);
}

// With two slots the layout holds three items, so the new slot goes in at position 2, just before
// the stretch. A slot coming back from parked_ was hidden and needs the show().
void ref_image_bar::insertSlot(widget_reference* slot)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    slots_.append(slot);
    layout->insertWidget(layout->count() - 1, slot);
    slot->show();
}

void ref_image_bar::setWidgetCount(int count)
{
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    if (!layout || count < 0)
        return;
    const int n = slots_.size();
    if (count == n) {
        if (host_)
            host_->syncRefSlotUIToCurrentTab();
        return;
    }
    if (count < n) {
        for (int i = n - 1; i >= count; --i) {
            widget_reference* slot = slots_.takeLast();
            layout->removeWidget(slot);
            if (slot->hasImage()) {
                // Kept for a model with more slots; never counted while hidden.
                slot->hide();
                // Slots leave from the end, so prepending keeps the list sorted: shrinking from 5
                // to 3 parks slot 5, then slot 4, giving 4, 5.
                parked_.prepend(slot);
            } else {
                // Deletion waits for the event loop, so a slot whose own signal led here is not
                // destroyed under it.
                slot->deleteLater();
            }
        }
    } else {
        for (int index = n + 1; index <= count; ++index) {
            // Parked indexes all lie above the current count, so checking the first is enough. If
            // only slot 5 was parked, slot 4 is built new and 5 returns after it. A returning slot
            // is still connected; connecting it again would double its signals.
            if (!parked_.isEmpty() && parked_.first()->index() == index) {
                insertSlot(parked_.takeFirst());
                continue;
            }
            auto* slot = new widget_reference(index, this);
            connect(slot, &widget_reference::stateChanged, this,
                    &ref_image_bar::handle_reference_widgets_status_changes);
            connect(slot, &widget_reference::referenceImageLoaded, this, &ref_image_bar::referenceImageLoaded);
            insertSlot(slot);
        }
    }
    handle_reference_widgets_status_changes();
}

// Only stores the limit; the slots change at the next applySlotStatesToUI call with a negative
// limit.
void ref_image_bar::setCurrentModelLimit(int limit)
{
    if (modelLimit_ != limit)
        modelLimit_ = limit;
}

void ref_image_bar::handle_reference_widgets_status_changes()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the host is called, so that a change made during these calls schedules
        // another round, and before the host check, so that a bar without a host does not block
        // later requests.
        refreshPending_ = false;
        if (!host_)
            return;
        host_->update_prompt_references();
        host_->syncRefSlotUIToCurrentTab();
        host_->update_token_prices(false);
        host_->update_image(QRect());
    });
}

namespace {

// A slot the map does not mention counts as active.
bool activeInMap(const widget_reference* slot, const ref_image_bar::PictureStates& map)
{
    const auto it = map.constFind(slot->name());
    return it == map.constEnd() || it->active;
}

} // namespace

// Every slot starts greyed, and a limit of 0 or less leaves it so. Otherwise active pictures claim
// the limit first, in slot order, and empty slots get what remains. With limit 3, slots 1 and 2
// active, 3 switched off and 4 and 5 empty, a is 2: slots 1 to 4 are usable and 5 stays greyed.
ref_image_bar::SlotStates ref_image_bar::computeSlotStates(const PictureStates& map, int limit) const
{
    SlotStates states(slots_.size(), qMakePair(true, false));
    QList<int> activeLoaded;
    QList<int> empty;
    QVector<bool> loaded(slots_.size(), false);
    QVector<bool> active(slots_.size(), false);
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i]->hasImage()) {
            loaded[i] = true;
            active[i] = activeInMap(slots_[i], map);
            if (active[i])
                activeLoaded << i;
        } else {
            empty << i;
        }
    }
    const int a = activeLoaded.size();
    if (limit <= 0)
        return states;
    if (empty.size() == slots_.size()) {
        for (int i = 0; i < slots_.size(); ++i)
            states[i].first = i >= limit;
        return states;
    }
    // Too many active pictures: with limit 2 and slots 1, 3 and 4 active, 1 and 3 stay usable and
    // 4 is greyed.
    if (a > limit) {
        for (int k = 0; k < limit; ++k)
            states[activeLoaded[k]].first = false;
    } else if (a == limit) {
        // The limit is used up exactly, so switched-off pictures and empty slots are greyed.
        for (int i = 0; i < slots_.size(); ++i)
            if (loaded[i])
                states[i].first = !active[i];
    } else {
        for (int i = 0; i < slots_.size(); ++i)
            if (loaded[i])
                states[i].first = false;
        for (int k = 0; k < limit - a && k < empty.size(); ++k)
            states[empty[k]].first = false;
    }
    for (int i = 0; i < slots_.size(); ++i)
        if (loaded[i])
            states[i].second = !states[i].first && (active[i] || a < limit);
    return states;
}

void ref_image_bar::applySlotStatesToUI(PictureStates map, int limit)
{
    // Guards against re-entry, should updating a slot lead back here.
    if (applying_)
        return;
    applying_ = true;
    if (map.isEmpty()) {
        for (widget_reference* slot : slots_)
            if (slot->hasImage())
                map.insert(slot->name(), tl::SnippetPictureVariant());
    }
    if (limit < 0)
        limit = modelLimit_;
    const SlotStates states = computeSlotStates(map, limit);
    for (int i = 0; i < slots_.size() && i < states.size(); ++i) {
        widget_reference* slot = slots_[i];
        if (!slot)
            continue;
        slot->setForceDrawDisabled(states[i].first);
        if (slot->hasImage())
            slot->setEyeButtonGreyed(states[i].second);
        slot->update();
    }
    applying_ = false;
}

// An empty map gives 0 even when slots hold pictures, whereas in a filled map a picture without an
// entry is counted.
int ref_image_bar::getActiveImageCountFromMap(const PictureStates& map) const
{
    if (map.isEmpty())
        return 0;
    int count = 0;
    for (const widget_reference* slot : slots_)
        if (slot->hasImage() && activeInMap(slot, map))
            ++count;
    return count;
}

// Activity here comes from the slot widget itself, not from a picture-state map.
bool ref_image_bar::passes(const widget_reference* slot, bool onlyActive)
{
    return slot->hasImage() && (!onlyActive || slot->isActiveAndEnabled());
}

QMap<QString, tl::SnippetPicture> ref_image_bar::getReferencePictureBase64(bool onlyActive)
{
    QMap<QString, tl::SnippetPicture> pictures;
    for (widget_reference* slot : slots_) {
        if (!passes(slot, onlyActive))
            continue;
        const QString text = slot->getImageAsBase64();
        // A picture that yields no text is left out, so the result can be smaller than
        // getReferenceNames suggests.
        if (text.isEmpty())
            continue;
        tl::SnippetPicture picture;
        picture.base64image = text;
        picture.slotNumber = slot->index();
        picture.active = slot->isEyeChecked();
        picture.originalFileName = slot->originalFileName();
        pictures.insert(slot->name(), picture);
    }
    return pictures;
}

bool ref_image_bar::hasReferenceImages(bool onlyActive) const
{
    for (const widget_reference* slot : slots_)
        if (passes(slot, onlyActive))
            return true;
    return false;
}

QStringList ref_image_bar::getReferenceNames(bool onlyActive) const
{
    QStringList names;
    for (const widget_reference* slot : slots_)
        if (passes(slot, onlyActive))
            names << slot->name();
    return names;
}

void ref_image_bar::loadReferencePicturesFromBase64(QMap<QString, tl::SnippetPicture>&& pictures)
{
    for (widget_reference* slot : slots_)
        slot->clearImage();
    // A stored prompt replaces every picture, the hidden ones too.
    for (widget_reference* slot : parked_)
        slot->deleteLater();
    parked_.clear();

    const int n = slots_.size();
    QSet<int> used;
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        int s = it->slotNumber;
        if (s < 1 || s > n) {
            const QString& key = it.key();
            bool ok = false;
            // An unusable slot number falls back to the digits in the key, so "ref3" asks for slot
            // 3.
            const int fromKey = key.startsWith(QLatin1String("ref")) ? key.mid(3).toInt(&ok, 10) : 0;
            if (ok)
                s = fromKey;
        }
        // Out of range or already taken: the entry gets the lowest free slot, or is dropped when
        // none is left. Entries come in key order, so the earlier key keeps a disputed slot.
        if (s < 1 || s > n || used.contains(s)) {
            s = 0;
            for (int free = 1; free <= n; ++free) {
                if (!used.contains(free)) {
                    s = free;
                    break;
                }
            }
            if (s == 0)
                continue;
        }
        // Reserved before the empty check, so an entry without image data still keeps others out
        // of its slot.
        used.insert(s);
        if (it->base64image.isEmpty())
            continue;
        widget_reference* slot = slots_[s - 1];
        // The text is moved out of the caller's map, which is why the map comes in as an rvalue.
        slot->loadImageFromBase64(std::move(it->base64image));
        if (!it->originalFileName.isEmpty() && slot->hasImage())
            slot->setOriginalFileName(it->originalFileName);
    }
    if (host_)
        host_->syncRefSlotUIToCurrentTab();
}
