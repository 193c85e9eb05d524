// The visualizer panel's browsing: which service requests go out on which
// action, how replies are matched to what is still wanted, and what reaches
// the host window.
#include "visualizer_widget.h"

#include "visualizer_thumbnail_cache.h"

#include <QListWidget>

#include <algorithm>

using tl::api_proxy::prompt_visualizer_handle;
namespace thumb = tl::api_proxy::prompt_visualizer;

namespace {

// Turns a service picture into something the panel can draw, going through the type that can be
// read as a QImage; requestSimilarityFromCustomerImage takes the same road backwards.
QPixmap to_pixmap(tl::image_unified<tl::image_freeimage> const& image)
{
    tl::image_unified<tl::image_crossbreed> const display = image.to_crossbreed();
    // copy() gives the pixmap pixels of its own, so nothing depends on display, which is destroyed
    // at the return.
    return QPixmap::fromImage(static_cast<QImage const&>(display).copy());
}

// Cells 0 and 1 get the medium size, cells 2 to 9 the small one. The result is also part of the
// cache key, so loading and storing a cell's picture must both use it.
thumb::thumbnail_size cell_thumbnail_size(int cell) { return cell < 2 ? thumb::medium : thumb::small; }

// A handle this panel no longer waits for: one still under way is cancelled
// (the service frees it when its reply comes); a finished one the service
// has already queued for deletion, and asking once more does no harm.
void release(QObject* receiver, prompt_visualizer_handle* h)
{
    // Disconnecting comes first, so that even a finished signal raised by cancel() would no longer
    // reach a handler of the receiver.
    QObject::disconnect(h, nullptr, receiver, nullptr);
    if (h->is_finished)
        h->deleteLater();
    else
        h->cancel();
}

} // namespace

// Serves two ends: giving up a request that is still running, and disposing of a reply that a
// handler has read. A handler therefore copies what it needs out of the handle before calling
// this.
void VisualizerWidget::cancelPendingRequest(handle_pointer& slot)
{
    // The slot is a QPointer and turns null when its handle is destroyed elsewhere; then there is
    // nothing left to release.
    if (slot)
        release(this, slot.data());
    slot.clear();
}

// Called by setCurrentId when the id changes, so that an image or prompt asked for under the
// former id is not delivered under the new one.
void VisualizerWidget::cancelUserInitiatedFetches()
{
    cancelPendingRequest(fullImageHandle_);
    cancelPendingRequest(promptHandle_);
}

void VisualizerWidget::cancelAllCategoryThumbnailHandles()
{
    for (handle_pointer& slot : categoryThumbnailHandles_)
        cancelPendingRequest(slot);
    // The loop empties the slots but keeps their keys, which leaves the iteration valid; the keys
    // go here.
    categoryThumbnailHandles_.clear();
}

// The cell thumbnails belong to the set of ids about to be replaced, so they end with it. Ids and
// pictures already in the grid stay until a good reply overwrites them.
void VisualizerWidget::cancelSimilarityAndCells()
{
    cancelPendingRequest(similarityHandle_);
    for (handle_pointer& slot : cellHandles_)
        cancelPendingRequest(slot);
}

// On true the slot still holds h: the caller reads the reply and then empties the slot with
// cancelPendingRequest.
bool VisualizerWidget::takeReply(handle_pointer& slot, prompt_visualizer_handle* h)
{
    if (!h)
        return false;
    // If request A was replaced by B in the slot, a late reply from A differs from B. A is
    // released and B goes on waiting undisturbed.
    if (slot.data() != h) {
        release(this, h);
        return false;
    }
    return true;
}

// Similar images ------------------------------------------------------------

bool VisualizerWidget::startRequest(handle_pointer& slot, handle_pointer const& h,
                                    std::function<void(prompt_visualizer_handle*)> const& onReply)
{
    // Without a handle the slot is left as it was, so callers empty it beforehand.
    if (!h)
        return false;
    // The slot is filled before the signal is connected, because takeReply compares the arriving
    // handle with it.
    slot = h;
    // Having this as the context object ends the connection when the panel is destroyed, so the
    // handler cannot run on a dead widget.
    connect(h.data(), &prompt_visualizer_handle::finished, this, onReply);
    return true;
}

void VisualizerWidget::beginSimilarity(handle_pointer const& h)
{
    startRequest(similarityHandle_, h, [this](prompt_visualizer_handle* r) { onSimilarityFinished(r); });
}

void VisualizerWidget::requestSimilarityFromCurrentId()
{
    if (!service_ || currentId_.isEmpty())
        return;
    cancelSimilarityAndCells();
    // The service is given the complement of the subject weight: a weight of 0.75 is sent as 0.25.
    // The three similarity requests must agree on this.
    beginSimilarity(service_->get_similarity(currentId_, 1.0f - subjectWeight_, randomness_));
}

void VisualizerWidget::requestSimilarityFromCustomerImage()
{
    // Without a customer picture the function returns before cancelling, so a similarity request
    // already under way goes on.
    if (!service_ || customerImage_.isNull())
        return;
    cancelSimilarityAndCells();
    tl::image_unified<tl::image_crossbreed> const display(customerImage_.convertToFormat(QImage::Format_ARGB32));
    tl::image_unified<tl::image_freeimage> const picture(display);
    beginSimilarity(service_->get_similarity(picture, 1.0f - subjectWeight_, randomness_));
}

void VisualizerWidget::requestSimilarityForRandomId()
{
    if (!service_)
        return;
    cancelSimilarityAndCells();
    // No id is sent. onSimilarityFinished does not know which request it answers: it treats the
    // reply as a random set when both currentId_ and customerImage_ are empty on arrival.
    beginSimilarity(service_->get_similarity(QString(), 1.0f - subjectWeight_, randomness_));
}

// A current id takes precedence over a customer picture. With neither, nothing is requested and
// nothing is cancelled.
void VisualizerWidget::requestSimilarityForCurrentState()
{
    if (!currentId_.isEmpty())
        requestSimilarityFromCurrentId();
    else if (!customerImage_.isNull())
        requestSimilarityFromCustomerImage();
}

void VisualizerWidget::onSimilarityFinished(prompt_visualizer_handle* h)
{
    if (!takeReply(similarityHandle_, h))
        return;
    // A failed reply leaves the grid's ids and pictures as they are.
    if (!h->ok || !h->ids) {
        cancelPendingRequest(similarityHandle_);
        return;
    }
    // The ids are copied because the next step gives up the handle that owns them.
    QStringList const ids = *h->ids;
    cancelPendingRequest(similarityHandle_);

    QStringList next;
    // Skips empty ids and stops at ten, keeping the service's order; repeated ids are not filtered
    // out.
    auto take = [&next](QString const& id) {
        if (!id.isEmpty() && next.size() < cell_count)
            next.append(id);
    };
    // The current image is left out of its own neighbours: with a current, a reply of a, b, c
    // fills the grid with b, c.
    if (!currentId_.isEmpty()) {
        for (QString const& id : ids)
            if (id != currentId_)
                take(id);
    } else if (customerImage_.isNull()) {
        // A random set: its first id becomes the current image.
        QString const first = ids.value(0);
        if (!first.isEmpty()) {
            setCurrentGridIndex(-1);
            // browseTo would not do here: it would also ask for similar images and so replace the
            // very set being handled.
            setCurrentId(first);
            requestLargeThumbnailForCurrentId();
        }
        // Starts at 1 because id 0 has become the current image; eleven ids thus give one current
        // image and ten full cells.
        for (int i = 1; i < ids.size(); ++i)
            take(ids.at(i));
    } else {
        // A customer picture has no id, so there is nothing to leave out.
        for (QString const& id : ids)
            take(id);
    }

    // value(i) yields an empty id past the end of the list: with seven ids, cells 7 to 9 are
    // emptied and show the placeholder.
    for (int i = 0; i < cell_count; ++i) {
        cellIds_[i] = next.value(i);
        cellPictures_[i] = QPixmap();
        // The placeholder must come before requestThumbnailFor, which puts a cached picture in the
        // cell at once; the other way round it would be covered again.
        setCellPlaceholder(i);
        cancelPendingRequest(cellHandles_[i]);
        if (!cellIds_[i].isEmpty())
            requestThumbnailFor(i);
    }
}

// Thumbnails -----------------------------------------------------------------

void VisualizerWidget::requestThumbnailFor(int cell)
{
    if (!service_ || cell < 0 || cell >= cell_count || cellIds_[cell].isEmpty())
        return;
    cancelPendingRequest(cellHandles_[cell]);
    QString const id = cellIds_[cell];
    thumb::thumbnail_size const size = cell_thumbnail_size(cell);
    // A cache hit is shown within this call and leaves the cell's slot empty; no reply follows.
    QPixmap const cached = visualizer_thumbnail_cache::load(id, size);
    if (!cached.isNull()) {
        applyThumbnailToCell(cell, cached);
        return;
    }
    startRequest(cellHandles_[cell], service_->get_thumbnail(id, size),
                 [this, cell, id, size](prompt_visualizer_handle* r) { onCellThumbnailFinished(cell, id, size, r); });
}

void VisualizerWidget::onCellThumbnailFinished(int cell, QString const& id, thumb::thumbnail_size size,
                                               prompt_visualizer_handle* h)
{
    // The id needs no check of its own: onSimilarityFinished empties the slot when it refills the
    // cell, so a reply for the earlier id no longer matches.
    if (!takeReply(cellHandles_[cell], h))
        return;
    QPixmap picture;
    if (h->ok && h->image_data)
        picture = to_pixmap(*h->image_data);
    cancelPendingRequest(cellHandles_[cell]);
    // A failed or undecodable picture leaves the cell as it is and is not cached, so a later
    // request asks the service again.
    if (picture.isNull())
        return;
    visualizer_thumbnail_cache::store(id, size, picture);
    applyThumbnailToCell(cell, picture);
}

void VisualizerWidget::requestLargeThumbnailForCurrentId()
{
    if (!service_ || currentId_.isEmpty())
        return;
    // Done before the cache lookup, so that a hit does not leave an older request running.
    cancelPendingRequest(currentThumbnailHandle_);
    QString const id = currentId_;
    QPixmap const cached = visualizer_thumbnail_cache::load(id, thumb::large);
    if (!cached.isNull()) {
        setCurrentImageFromPixmap(cached);
        return;
    }
    startRequest(currentThumbnailHandle_, service_->get_thumbnail(id, thumb::large),
                 [this, id](prompt_visualizer_handle* r) { onCurrentThumbnailFinished(id, r); });
}

void VisualizerWidget::onCurrentThumbnailFinished(QString const& id, prompt_visualizer_handle* h)
{
    if (!takeReply(currentThumbnailHandle_, h))
        return;
    QPixmap picture;
    if (h->ok && h->image_data)
        picture = to_pixmap(*h->image_data);
    cancelPendingRequest(currentThumbnailHandle_);
    if (picture.isNull())
        return;
    visualizer_thumbnail_cache::store(id, thumb::large, picture);
    // setCurrentId does not cancel this request, so the reply may be for an id that is no longer
    // current. Its picture is still worth caching, but must not be shown.
    if (id == currentId_)
        setCurrentImageFromPixmap(picture);
}

void VisualizerWidget::requestCategoryThumbnail(QString const& id)
{
    if (!service_ || id.isEmpty())
        return;
    QPixmap const cached = visualizer_thumbnail_cache::load(id, thumb::small);
    if (!cached.isNull()) {
        applyCategoryThumbnail(id, cached);
        return;
    }
    // operator[] creates an empty slot for a new id. If the service gives no handle, the slot is
    // removed again, so that no key is left without a request.
    cancelPendingRequest(categoryThumbnailHandles_[id]);
    if (!startRequest(categoryThumbnailHandles_[id], service_->get_thumbnail(id, thumb::small),
                      [this, id](prompt_visualizer_handle* r) { onCategoryThumbnailFinished(id, r); }))
        categoryThumbnailHandles_.remove(id);
}

void VisualizerWidget::onCategoryThumbnailFinished(QString const& id, prompt_visualizer_handle* h)
{
    if (!h)
        return;
    // The match rule of takeReply, written out with find() because operator[] would add a slot for
    // an id no longer awaited.
    auto it = categoryThumbnailHandles_.find(id);
    if (it == categoryThumbnailHandles_.end() || it->data() != h) {
        release(this, h);
        return;
    }
    QPixmap picture;
    if (h->ok && h->image_data)
        picture = to_pixmap(*h->image_data);
    // The slot is emptied through the iterator first; erase then makes the iterator invalid.
    cancelPendingRequest(*it);
    categoryThumbnailHandles_.erase(it);
    if (picture.isNull())
        return;
    visualizer_thumbnail_cache::store(id, thumb::small, picture);
    applyCategoryThumbnail(id, picture);
}

// Categories and list selection ---------------------------------------------

void VisualizerWidget::requestCategories()
{
    if (!service_ || !categoryList_)
        return;
    cancelPendingRequest(categoriesHandle_);
    startRequest(categoriesHandle_, service_->get_categories(),
                 [this](prompt_visualizer_handle* r) { onCategoriesFinished(r); });
}

void VisualizerWidget::onCategoriesFinished(prompt_visualizer_handle* h)
{
    if (!takeReply(categoriesHandle_, h))
        return;
    // On failure the list keeps its present rows.
    if (!h->ok || !h->categories) {
        cancelPendingRequest(categoriesHandle_);
        return;
    }
    QList<QPair<QString, QString>> const categories = *h->categories;
    cancelPendingRequest(categoriesHandle_);

    // Covers still under way were asked for by the old rows; they are given up before the new rows
    // ask for theirs.
    cancelAllCategoryThumbnailHandles();
    QIcon const empty_tile(categoryTile(QPixmap()));
    // 48 is the height of the icon tile. A font 20 high gives rows of 54, a font 60 high gives
    // rows of 66.
    int const row_height = std::max(categoryList_->fontMetrics().height(), 48) + 6;
    {
        // Refilling is not a user's choice: no selection handler runs.
        QSignalBlocker const quiet(categoryList_);
        categoryList_->clear();
        for (auto const& category : categories) {
            auto* item = new QListWidgetItem(category.first);
            // The pair holds the row's text first and its cover's image id second; the id is what
            // selection and restoring work with.
            item->setData(Qt::UserRole, category.second);
            item->setIcon(empty_tile);
            // setSizeHint drops a size with no width; the rows take the list's width.
            item->setData(Qt::SizeHintRole, QSize(-1, row_height));
            categoryList_->addItem(item);
        }
    }
    // An id made current before the categories arrived could not be selected then; it was
    // remembered and is tried now that the rows exist.
    if (!pendingListSelectionId_.isEmpty())
        restoreSelectedListImageId(pendingListSelectionId_);
    // Runs after the list is filled, since a cached cover is applied immediately and needs its
    // row.
    for (auto const& category : categories)
        requestCategoryThumbnail(category.second);
    updateCategoryListPaneWidth();
    updateButtonsEnabled();
}

void VisualizerWidget::restoreSelectedListImageId(QString const& id)
{
    if (!categoryList_)
        return;
    // The wish is recorded before the search and cleared when a row matches, so an id without a
    // row is tried again at the next refill.
    pendingListSelectionId_ = id;
    // Selecting a row from code must not act like a user's choice, which would start browsing
    // anew.
    QSignalBlocker const quiet(categoryList_);
    if (!id.isEmpty()) {
        for (int row = 0; row < categoryList_->count(); ++row) {
            QListWidgetItem* item = categoryList_->item(row);
            if (item->data(Qt::UserRole).toString() != id)
                continue;
            categoryList_->setCurrentItem(item);
            categoryList_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            // Must precede the clear below: onCategoriesFinished passes pendingListSelectionId_
            // itself as id, so clearing it first would store an empty id.
            selectedListId_ = id;
            pendingListSelectionId_.clear();
            return;
        }
    }
    categoryList_->clearSelection();
    selectedListId_.clear();
}

// The host hears of the selection before browsing starts. A chosen row replaces a customer
// picture; losing the selection asks for a random set unless a customer picture is in use.
void VisualizerWidget::onCategorySelectionChanged()
{
    QListWidgetItem* item = categoryList_->currentItem();
    selectedListId_ = item ? item->data(Qt::UserRole).toString() : QString();
    QString const id = selectedListId_;
    emit listImageSelected(id);
    if (!id.isEmpty()) {
        dropCustomerImage();
        browseTo(id);
    } else if (customerImage_.isNull()) {
        requestSimilarityForRandomId();
    }
}

// Current id and customer image ----------------------------------------------

void VisualizerWidget::setCurrentId(QString const& id)
{
    // Setting the same id again emits nothing and lets a running image or prompt fetch continue.
    if (id == currentId_)
        return;
    cancelUserInitiatedFetches();
    currentId_ = id;
    // Kept for onCategoriesFinished while the list is still empty; with rows present,
    // restoreSelectedListImageId settles it at once.
    pendingListSelectionId_ = id;
    if (categoryList_ && categoryList_->count() > 0)
        restoreSelectedListImageId(id);
    updateButtonsEnabled();
    // Emitted last, so that receivers find the id, the list selection and the buttons already up
    // to date.
    emit currentIdChanged(id);
}

void VisualizerWidget::browseTo(QString const& id)
{
    dropUploadInProgress();
    // Must come before the two requests, which read currentId_ rather than take an id.
    setCurrentId(id);
    requestLargeThumbnailForCurrentId();
    requestSimilarityFromCurrentId();
}

void VisualizerWidget::restoreCurrentId(QString const& id)
{
    // An empty id changes nothing; a customer picture in use stays.
    if (id.isEmpty())
        return;
    dropCustomerImage();
    browseTo(id);
}

void VisualizerWidget::onGridCellClicked(int index)
{
    setCurrentGridIndex(index);
    // Emitted for an empty cell too; promoteCellToCurrent then ignores the click.
    emit gridCellClicked(index);
    promoteCellToCurrent(index);
}

void VisualizerWidget::promoteCellToCurrent(int index)
{
    if (index < 0 || index >= cell_count || cellIds_[index].isEmpty())
        return;
    // Dropped after the check, so that clicking an empty cell does not lose the customer picture.
    dropCustomerImage();
    browseTo(cellIds_[index]);
}

// Get Image and Get Prompt ---------------------------------------------------

bool VisualizerWidget::isFetchResultCurrent(QString const& id) const { return id == currentId_; }

// Returns whether the signal was emitted. A result for an id that is no longer current is dropped
// silently, and the failure variants follow the same rule.
bool VisualizerWidget::deliverFullImageReady(QString const& id, QByteArray const& bytes)
{
    if (!isFetchResultCurrent(id) || bytes.isEmpty())
        return false;
    emit fullImageReady(bytes, id);
    return true;
}

bool VisualizerWidget::deliverFullImageFetchFailed(QString const& id, QString const& reason)
{
    if (!isFetchResultCurrent(id))
        return false;
    emit fullImageFetchFailed(id, reason);
    return true;
}

bool VisualizerWidget::deliverPromptReady(QString const& id, QString const& text)
{
    if (!isFetchResultCurrent(id))
        return false;
    emit promptReady(text, id);
    return true;
}

bool VisualizerWidget::deliverPromptFetchFailed(QString const& id, QString const& reason)
{
    if (!isFetchResultCurrent(id))
        return false;
    emit promptFetchFailed(id, reason);
    return true;
}

void VisualizerWidget::onGetImageClicked()
{
    if (!service_ || currentId_.isEmpty())
        return;
    // A repeated click replaces the running fetch instead of adding a second one.
    cancelPendingRequest(fullImageHandle_);
    QString const id = currentId_;
    startRequest(fullImageHandle_, service_->get_full_size(id),
                 [this, id](prompt_visualizer_handle* r) { onFullImageFinished(id, r); });
}

void VisualizerWidget::onFullImageFinished(QString const& id, prompt_visualizer_handle* h)
{
    if (!takeReply(fullImageHandle_, h))
        return;
    // Everything needed is copied out here, because the handle is given up before delivery.
    QString const error = h->error_text.trimmed();
    bool const ok = h->ok;
    QByteArray const bytes = h->raw_data.value_or(QByteArray());
    bool const decoded_only = bytes.isEmpty() && h->image_data.has_value();
    // The slot is free before anything is delivered, so a receiver may ask again.
    cancelPendingRequest(fullImageHandle_);

    QString const no_data = tr("The server response did not include image data.");
    // Success needs the raw file bytes, as these are what the host receives; a picture that is
    // merely decoded counts as a failure. Otherwise the service's own error text is preferred to
    // the general message.
    if (ok && !bytes.isEmpty()) {
        deliverFullImageReady(id, bytes);
    } else if (ok && decoded_only) {
        qCWarning(tl::api_proxy::prompt_vis_log,
                  "Visualizer full-size request returned image_data without raw_data; this should not happen.");
        deliverFullImageFetchFailed(id, no_data);
    } else if (ok) {
        deliverFullImageFetchFailed(id, error.isEmpty() ? no_data : error);
    } else {
        deliverFullImageFetchFailed(id, error.isEmpty() ? tr("The full-size image request failed.") : error);
    }
}

void VisualizerWidget::onGetPromptClicked()
{
    if (!service_ || currentId_.isEmpty())
        return;
    cancelPendingRequest(promptHandle_);
    QString const id = currentId_;
    startRequest(promptHandle_, service_->get_prompt(id),
                 [this, id](prompt_visualizer_handle* r) { onPromptFinished(id, r); });
}

void VisualizerWidget::onPromptFinished(QString const& id, prompt_visualizer_handle* h)
{
    if (!takeReply(promptHandle_, h))
        return;
    QString const error = h->error_text.trimmed();
    bool const ok = h->ok;
    // Trimming makes a prompt of blanks count as missing: a reply of two spaces and a line break
    // is reported as a failure even when ok is set.
    QString const text = h->prompt.value_or(QString()).trimmed();
    cancelPendingRequest(promptHandle_);

    if (ok && !text.isEmpty())
        deliverPromptReady(id, text);
    else if (ok)
        deliverPromptFetchFailed(
            id, error.isEmpty() ? tr("Downloaded prompt data did not contain a readable prompt text field.") : error);
    else
        deliverPromptFetchFailed(id, error.isEmpty() ? tr("The prompt request failed.") : error);
}
