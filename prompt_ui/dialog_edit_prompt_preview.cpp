// The edit-prompt dialog's per-tab parts: the model and aspect-ratio choices and the
// strip of reference thumbnails whose visibility each tab keeps.

#include "dialog_edit_prompt.h"
#include "model_caption.h"

#include "popup_combos.h"
#include "prompt_box.h"
#include "prompt_styles.h"

#include "tl/files/background_picture_reader.h"
#include "tl/files/checked_image_read.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves it in English. Each
// use must pass it through tr(), which looks it up at run time under the same "DialogEditPrompt"
// context.
const char* const kNotSaved = QT_TRANSLATE_NOOP("DialogEditPrompt", "Not saved");
// A choice box's caption starts 20 pixels in and ends 31 before its right edge (the arrow).
const int kChoiceCaptionMargins = 20 + 31;
constexpr int kThumbSize = 52;
// Used for a picture hidden in the active tab and also for the whole strip while reference images
// are not included.
constexpr double kHiddenOpacity = 0.35;

// A reference thumbnail that reports a click: press and release inside it.
class RefPreviewThumbLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Runs in the middle of mouseReleaseEvent, which still calls the base handler afterwards, so
    // the callback must not delete this label. Rebuilding the strip deletes the labels at once and
    // so must not be done from here.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_pressedInside = rect().contains(e->pos());
        QLabel::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt keeps sending mouse events to the widget where the press began, so a release outside
        // still arrives here. The rect test then drops it, which lets the user cancel a click by
        // dragging off.
        const bool click = e->button() == Qt::LeftButton && m_pressedInside && rect().contains(e->pos());
        m_pressedInside = false;
        if (click && onClick)
            onClick();
        QLabel::mouseReleaseEvent(e);
    }

private:
    bool m_pressedInside = false;
};

// A stored picture as its thumbnail. Runs on a worker.
QImage thumbnailPicture(const QString& base64)
{
    // Accepts bare base64 as well as a data URL. The marker "base64," is 7 characters long, so
    // "data:image/png;base64,AAAA" leaves "AAAA"; without the marker the whole text is decoded.
    QString data = base64.trimmed();
    const int marker = data.indexOf(QLatin1String("base64,"));
    if (marker >= 0)
        data = data.mid(marker + 7);
    // Works in QImage throughout, because QPixmap belongs to the GUI thread;
    // onReferencePictureRead does the conversion there. A null image is handed back unscaled, and
    // a 1040x520 picture becomes 52x26.
    const QImage image = tl::read_image_checked(QByteArray::fromBase64(data.toLatin1()));
    return image.isNull() ? image : image.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Reuses the opacity effect after the first call, so repeated refreshes only change its value. The
// widget owns the effect and holds just one: an effect of another kind would be deleted and
// replaced here.
void setOpacity(QWidget* w, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// Sizes are joined as given, not reduced: 16 and 9 give "16:9", 1920 and 1080 give "1920:1080". A
// zero or negative side gives an empty string, which updateMetadataEditorsFromActiveVariant shows
// as "Not saved".
QString DialogEditPrompt::aspectRatioLabel(int w, int h)
{
    if (w <= 0 || h <= 0)
        return QString();
    return QStringLiteral("%1:%2").arg(w).arg(h);
}

// An unknown or blank id gives an empty string, so the caller can fall through to its next choice.
// An option without a name is shown by its id.
QString DialogEditPrompt::displayNameForModelId(const QString& id) const
{
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return QString();
    for (const ModelOption& option : m_modelOptions)
        if (option.id == wanted)
            return option.name.trimmed().isEmpty() ? option.id : option.name;
    return QString();
}

void DialogEditPrompt::setupMetadataCombos(QGridLayout* grid)
{
    auto makeCombo = [this] {
        auto* combo = new tl::PromptChoiceCombo(tr(kNotSaved), 300, 80, this);
        combo->setEditable(false);
        combo->wheel_enabled = false;
        combo->setFixedHeight(30);
        combo->panel()->setStyleSheet(prompt_styles::kPopupStyle.arg(prompt_styles::kBorderValid));
        combo->custom_paint = [this, combo](QPainter& p) { paintChoiceCombo(p, combo); };
        return combo;
    };
    // Writes model and ratio together, so each menu handler must update its own m_current fields
    // before calling this. The other pair still holds the active tab's values, which is why
    // picking a model leaves the ratio as it was.
    auto store = [this] {
        const int active = m_promptBox->activeVariantIndex();
        if (active >= 0 && active < m_promptBox->variants().size())
            m_promptBox->setVariantModelAndRatio(active, m_currentModelId, m_currentModelLabel, m_currentRatioW,
                                                 m_currentRatioH);
    };

    m_modelCombo = makeCombo();
    m_modelCombo->add_button(tr(kNotSaved), [this, store](const QString&) {
        m_currentModelId.clear();
        m_currentModelLabel.clear();
        showModelName(tr(kNotSaved));
        store();
    });
    for (const ModelOption& option : qAsConst(m_modelOptions)) {
        const QString label = option.name.trimmed().isEmpty() ? option.id : option.name;
        // The option and its label are captured by value, since both the loop variable and the
        // local label are gone by the time an entry is picked.
        m_modelCombo->add_button(label, [this, store, option, label](const QString&) {
            m_currentModelId = option.id;
            m_currentModelLabel = label;
            showModelName(label);
            store();
        });
    }

    m_ratioCombo = makeCombo();
    m_ratioCombo->add_button(tr(kNotSaved), [this, store](const QString&) {
        // Zero for both sides is the stored form of "no ratio"; aspectRatioLabel turns it into an
        // empty label when the tab is loaded again.
        m_currentRatioW = m_currentRatioH = 0;
        m_ratioCombo->text = tr(kNotSaved);
        store();
    });
    for (const AspectRatioOption& option : qAsConst(m_ratioOptions)) {
        if (option.width <= 0 || option.height <= 0)
            continue;
        const QString label = aspectRatioLabel(option.width, option.height);
        tl::button_dark_flat* entry = m_ratioCombo->add_button(label, [this, store, option, label](const QString&) {
            m_currentRatioW = option.width;
            m_currentRatioH = option.height;
            m_ratioCombo->text = label;
            store();
        });
        // A small outline of the ratio's shape beside its label.
        entry->custom_paint_ex = [option](QPainter& p, QPushButton* b) {
            // The longer side is 12 pixels and the other is cut down to a whole number: 16:9 gives
            // 12x6, 9:16 gives 6x12 and 1:1 gives 12x12. The outline is centred on x = 40, and the
            // division needs the positive sides checked above.
            const double r = double(option.width) / option.height;
            const int w = r > 1 ? 12 : int(12 * r);
            const int h = r > 1 ? int(12 / r) : 12;
            p.setPen(QColor(148, 148, 148));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(40 - w / 2.0, (b->height() - h) / 2.0, w, h));
        };
    }
    // Both boxes show "Not saved" and every ratio whole; a model name too long
    // for its box is shortened, with the whole name as tool tip.
    const QFontMetrics metrics = m_ratioCombo->fontMetrics();
    int widest = metrics.horizontalAdvance(tr(kNotSaved));
    for (const AspectRatioOption& option : qAsConst(m_ratioOptions))
        widest = std::max(widest, metrics.horizontalAdvance(aspectRatioLabel(option.width, option.height)));
    // The widest caption plus the 51 pixels of margins: a 60 pixel caption needs a box of at least
    // 111. Model names are left out of the measure so that a long one cannot widen the dialog.
    for (tl::PromptChoiceCombo* combo : {m_modelCombo, m_ratioCombo})
        combo->setMinimumWidth(widest + kChoiceCaptionMargins);
    grid->addWidget(m_modelCombo, 1, 0);
    grid->addWidget(m_ratioCombo, 1, 1);
}

QString DialogEditPrompt::shownCaption(const tl::PromptChoiceCombo* combo) const
{
    // A box 200 pixels wide leaves 149 for text. The limit at zero covers a box narrower than its
    // margins.
    const int room = std::max(0, combo->width() - kChoiceCaptionMargins);
    if (combo != m_modelCombo)
        return combo->fontMetrics().elidedText(combo->text, Qt::ElideRight, room);
    // The names follow the same fallback as the menu entries, so the list holds the captions the
    // box can show for its options.
    QStringList names;
    for (const ModelOption& option : m_modelOptions)
        names << (option.name.trimmed().isEmpty() ? option.id : option.name);
    return model_caption(combo->text, names, combo->fontMetrics(), room);
}

// The caption is painted by paintChoiceCombo from the text field, so a plain assignment needs the
// repaint requested at the end.
void DialogEditPrompt::showModelName(const QString& name)
{
    m_modelCombo->text = name;
    // The box is narrower than many names: the whole name is its tool tip.
    m_modelCombo->setToolTip(name);
    m_modelCombo->update();
}

// Draws the closed face of both boxes through their custom_paint hook. It runs on every repaint,
// so the arrow picture is loaded once and kept.
void DialogEditPrompt::paintChoiceCombo(QPainter& p, tl::PromptChoiceCombo* combo) const
{
    static const QImage arrow(QStringLiteral(":/images/dropdown_icon.png"));
    QColor fill(52, 52, 52);
    if (combo->underMouse())
        fill = fill.lighter(150);
    else if (combo->isPanelVisible())
        fill = fill.lighter(130);
    // Set before anything is drawn, so that frame, caption and arrow of a disabled box all fade
    // together.
    if (!combo->isEnabled())
        p.setOpacity(0.5);
    const QRectF r(1, 1, combo->width() - 3, combo->height() - 3);
    p.setBrush(fill);
    p.setPen(QPen(QColor(100, 100, 100), 1.5));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(20, r.top(), combo->width() - kChoiceCaptionMargins, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               shownCaption(combo));
    if (!arrow.isNull()) {
        const QSize size = arrow.size().scaled(12, 12, Qt::KeepAspectRatio);
        // The arrow ends 12 pixels before the right edge and is at most 12 wide, so in a box 100
        // wide it lies between 76 and 88. That keeps it inside the 31 pixels the caption leaves
        // free.
        const QRectF target(combo->width() - 12 - size.width(), (combo->height() - size.height()) / 2.0,
                            size.width(), size.height());
        p.drawImage(target, arrow);
    }
}

// Loads the active tab into the m_current fields and the two boxes, without writing anything back
// to the prompt box. With no valid active tab the boxes stay as they are.
void DialogEditPrompt::updateMetadataEditorsFromActiveVariant()
{
    const int active = m_promptBox->activeVariantIndex();
    if (active < 0 || active >= m_promptBox->variants().size())
        return;
    const tl::PromptVariant& v = m_promptBox->variants()[active];
    // The fields take the stored values, not the captions worked out below. A tab whose model is
    // not among the options therefore keeps that model when the user changes only the ratio.
    m_currentModelId = v.aiModelId;
    m_currentModelLabel = v.aiModelName;
    m_currentRatioW = v.aspectRatioW;
    m_currentRatioH = v.aspectRatioH;

    const QSignalBlocker blockModel(m_modelCombo);
    const QSignalBlocker blockRatio(m_ratioCombo);
    // The first candidate that is not empty wins: stored name, name looked up by id, bare id, "Not
    // saved". With no stored name and id "m1", the box shows the option's name if "m1" is listed,
    // otherwise "m1" itself.
    QString model;
    for (const QString& candidate : {v.aiModelName.trimmed(), displayNameForModelId(v.aiModelId),
                                     v.aiModelId.trimmed(), tr(kNotSaved)})
        if (model.isEmpty())
            model = candidate;
    showModelName(model);
    const QString ratio = aspectRatioLabel(v.aspectRatioW, v.aspectRatioH);
    m_ratioCombo->text = ratio.isEmpty() ? tr(kNotSaved) : ratio;
    m_modelCombo->update();
    m_ratioCombo->update();
}

void DialogEditPrompt::applyMetadataEditorsToActiveVariant()
{
    const int active = m_promptBox->activeVariantIndex();
    m_promptBox->setVariantModelAndRatio(active, m_currentModelId, m_currentModelLabel, m_currentRatioW,
                                         m_currentRatioH);
}

// Ignores both indexes and asks the prompt box for its active tab, so it relies on that index
// being up to date when the signal arrives.
void DialogEditPrompt::onPromptVariantChangedForMetadata(int, int)
{
    updateMetadataEditorsFromActiveVariant();
}

void DialogEditPrompt::setReferencePicturesForPreview(const QMap<QString, tl::SnippetPicture>& pictures)
{
    // Dropping the old link first keeps a second call from connecting the slot twice, which would
    // refresh the strip twice for each tab change.
    disconnectRefPreviewVariantLink();
    m_pictures = pictures;
    rebuildReferencePreviewStrip();
    if (!m_pictures.isEmpty() && m_promptBox) {
        m_previewLink = connect(m_promptBox, &tl::PromptBox::variantChanged, this,
                                &DialogEditPrompt::onPromptVariantChangedForRefPreview);
        m_previewLinked = true;
    }
}

void DialogEditPrompt::disconnectRefPreviewVariantLink()
{
    if (!m_previewLinked)
        return;
    disconnect(m_previewLink);
    m_previewLinked = false;
}

void DialogEditPrompt::onPromptVariantChangedForRefPreview(int, int)
{
    updateReferencePreviewForActiveVariant();
}

void DialogEditPrompt::rebuildReferencePreviewStrip()
{
    // Pending reads are cancelled and their table emptied before the labels are deleted, so a late
    // result no longer leads to a slot.
    m_pictureReader->cancel();
    m_pictureRequests.clear();
    // takeAt hands over the layout item but not its widget's deletion, so both are deleted here.
    // The stretch at the end has no widget, and deleting a null pointer does nothing.
    while (QLayoutItem* item = m_previewLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_thumbnails.clear();
    if (m_pictures.isEmpty()) {
        m_previewStrip->hide();
        return;
    }
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        auto* thumb = new RefPreviewThumbLabel(m_previewStrip);
        thumb->setFixedSize(kThumbSize, kThumbSize);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(52,52,52); border: 1px solid "
                                            "rgb(100,100,100); border-radius: 4px; color: rgb(146,152,148); "
                                            "font-size: 16px; }"));
        const QString slot = it.key();
        thumb->onClick = [this, slot] { onReferenceThumbnailClicked(slot); };
        // Until its picture arrives, and for good when it does not decode.
        thumb->setText(QString(QChar(0x2026)));
        // The worker gets its own copy of the text, so it touches neither m_pictures nor the
        // dialog, both of which may change while it runs.
        const QString base64 = it.value().base64image;
        m_pictureRequests.insert(m_pictureReader->read_async([base64] { return thumbnailPicture(base64); }), slot);
        m_previewLayout->addWidget(thumb);
        m_thumbnails.insert(slot, thumb);
    }
    m_previewLayout->addStretch();
    m_previewStrip->show();
    updateReferencePreviewInteractionHints();
    updateReferencePreviewForActiveVariant();
}

void DialogEditPrompt::onReferencePictureRead(quint64 request, const QImage& picture)
{
    // take() removes the entry, so a request is matched once at most. A result whose slot has no
    // label is dropped; a null picture leaves the placeholder text, which setPixmap would
    // otherwise replace.
    QLabel* const thumb = m_thumbnails.value(m_pictureRequests.take(request));
    if (thumb && !picture.isNull())
        thumb->setPixmap(QPixmap::fromImage(picture));
}

void DialogEditPrompt::updateReferencePreviewForActiveVariant()
{
    if (!m_promptBox || m_thumbnails.isEmpty())
        return;
    const bool include = isIncludeReferenceImages();
    const QMap<QString, tl::SnippetPictureVariant> states =
        m_promptBox->getVariantPictureVariants(m_promptBox->activeVariantIndex());
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        // A picture without an entry for this tab counts as visible; only an entry with active set
        // to false hides it.
        const bool visible = !states.contains(it.key()) || states.value(it.key()).active;
        setOpacity(it.value(), include && visible ? 1.0 : kHiddenOpacity);
    }
}

void DialogEditPrompt::updateReferencePreviewInteractionHints()
{
    const bool include = isIncludeReferenceImages();
    const QString hint = include ? tr("Click to toggle visibility for the current variant tab.")
                                 : tr("Enable \"Include Reference Images\" to adjust per-tab visibility.");
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        it.value()->setToolTip(it.key() + QLatin1Char('\n') + hint);
        it.value()->setCursor(include ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void DialogEditPrompt::onReferenceThumbnailClicked(const QString& slot)
{
    if (!isIncludeReferenceImages() || !m_promptBox || m_promptBox->activeVariantIndex() < 0)
        return;
    const int active = m_promptBox->activeVariantIndex();
    QMap<QString, tl::SnippetPictureVariant> states = m_promptBox->getVariantPictureVariants(active);
    auto it = states.find(slot);
    // No entry means visible, so the first click has to store a hidden one. Later clicks flip that
    // entry and keep the rest of it.
    if (it == states.end()) {
        tl::SnippetPictureVariant hidden;
        hidden.active = false;
        hidden.rectCrop = QRectF(0, 0, 1, 1);
        states.insert(slot, hidden);
    } else {
        it->active = !it->active;
    }
    // The map was a local copy, so it must be written back before the refresh, which reads the
    // states from the prompt box again.
    m_promptBox->setVariantPictureVariants(active, states);
    updateReferencePreviewForActiveVariant();
}

// Changing the box alters only the look and hints of the strip. The visibility kept for each tab
// stays stored and shows again once pictures are included.
void DialogEditPrompt::onIncludeReferenceImagesCheckboxChanged(int)
{
    updateReferencePreviewForActiveVariant();
    updateReferencePreviewInteractionHints();
}
