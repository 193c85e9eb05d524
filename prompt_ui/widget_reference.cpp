/*
 * Implements one slot for a reference picture: empty, it shows a dashed frame and opens a file
 * dialog on a click; filled, it shows the picture with a trash button and an eye toggle. Pictures
 * from a file, from base64 text or from another slot all meet in loadImageInternal, which replaces
 * the picture, forgets the path and text of the old one, settles the eye and announces the change.
 * Callers that know the new path or text must therefore set it after that call. The slot reaches
 * its bar through its parent widget and its host through the bar, and copes without either.
 */
#include "widget_reference.h"

#include "button_hit_area_wrapper.h"
#include "file_dialogs.h"
#include "ref_image_bar.h"
#include "ref_image_host.h"
#include "reference_jpeg.h"
#include "tl/app/message_box.h"
#include "tl/files/freeimage_file_extensions.h"
#include "tl/widgets/button_dark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QStandardPaths>

namespace {

const tl::pixel_argb icon_highlight = tl::pixel_argb::from_rgba(240, 240, 240);
const tl::pixel_argb icon_normal = tl::pixel_argb::from_rgba(129, 136, 133);

QString limitText()
{
    return QCoreApplication::translate("widget_reference",
                                       "Too many reference images for this AI. Deactivate another image or "
                                       "choose a different AI.");
}

// Drawn size of a w x h picture in a slot: the full width for wide pictures,
// the full height (the slot's width) for tall and square ones.
QSize drawnSize(int w, int h)
{
    // Were slotWidth 120, a 300 x 200 picture would be drawn at 120 x 80 and a 100 x 200 one at 60
    // x 120. h must not be zero, so callers ask only when there is a picture.
    const double r = double(w) / double(h);
    const int size = widget_reference::slotWidth;
    return r > 1 ? QSize(size, int(size / r)) : QSize(int(r * size), size);
}

} // namespace

QPointer<widget_reference> widget_reference::widget_being_dragged;
// When set, it answers openLoadDialog instead of the native dialog. It gets the parent, caption,
// start folder and filter; an empty result loads nothing.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)> widget_reference::choose_file;
std::function<Qt::DropAction(QDrag&)> widget_reference::run_drag;
int widget_reference::drag_file_lifetime_ms = 60000;

widget_reference::widget_reference(int index, QWidget* parent)
    : QPushButton(parent), index_(index), name_(QStringLiteral("ref") + QString::number(index))
{
    // The height of an empty slot, which adjust_widget_to_loaded_image restores after a picture is
    // removed.
    setFixedSize(slotWidth, 205);
    setAcceptDrops(true);

    // Fills the wrapper member passed by reference. Both buttons start hidden, as an empty slot
    // has nothing to delete or switch off.
    auto makeButton = [this](ButtonHitAreaWrapper*& wrapper) {
        auto* button = new tl::button_dark_flat(QString());
        button->set_type(QStringLiteral("blank"));
        button->setFixedSize(17, 16);
        button->scale_icon = true;
        wrapper = new ButtonHitAreaWrapper(this);
        wrapper->setButton(button);
        wrapper->hide();
        return button;
    };

    trash_ = makeButton(trashWrapper_);
    trash_->set_icon(QStringLiteral(":/images/icon_trash.png"), -1, -1, icon_highlight, icon_normal);
    trash_->setToolTip(tr("Delete reference image"));
    connect(trash_, &QPushButton::clicked, this, &widget_reference::clearImage);

    eye_ = makeButton(eyeWrapper_);
    eye_->set_multicolor_icon(QStringLiteral(":/images/icon_eye_inactive.png"), -1, -1, icon_highlight, icon_normal);
    eye_->set_multicolor_checked_icon(QStringLiteral(":/images/icon_eye_active.png"), -1, -1, icon_highlight,
                                      icon_normal);
    eye_->setCheckable(true);
    eye_->setChecked(true);
    eye_->setToolTip(tr("Disable reference image"));
    // clicked comes from the user's clicks, not from setChecked. Code that changes the eye itself
    // must therefore call eyeStateChanged afterwards, or the tool tip, the dimming and the
    // listeners fall behind.
    connect(eye_, &QPushButton::clicked, this, &widget_reference::toggle_button_eye_checked);

    connect(this, &QPushButton::clicked, this, &widget_reference::openLoadDialog);
}

widget_reference::~widget_reference() = default;

// Null when the slot's parent is not a ref_image_bar; callers then go on without a limit or a
// host.
ref_image_bar* widget_reference::bar() const { return qobject_cast<ref_image_bar*>(parentWidget()); }

ref_image_host* widget_reference::host() const
{
    ref_image_bar* b = bar();
    return b ? b->host() : nullptr;
}

// An empty path, as from a cancelled dialog, keeps the present picture, while an unreadable file
// clears the slot. The path is taken by value, so it stays valid while events run below.
void widget_reference::loadImage(QString path)
{
    if (path.isEmpty())
        return;
    // Lets the click that opened the dialog, or the drop, finish first.
    QPointer<widget_reference> self(this);
    // Any handler may run here, even one that deletes this slot; self is then null and no member
    // may be touched.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!self)
        return;
    tl::image_unified<tl::image_freeimage> loaded(path, tl::image_load_options::upright());
    if (!loaded) {
        clearImage();
        return;
    }
    loadImageInternal(loaded, true);
    filePath_ = path;
}

// Converts to the slot's own picture type and carries the tags and format flags across, then
// leaves the rest to the other overload.
void widget_reference::loadImageInternal(tl::image_unified<tl::image_freeimage>& image, bool byUser)
{
    tl::image_unified<tl::image_crossbreed> display = image.to_crossbreed();
    display.tags = image.tags;
    display.is_jpeg = image.is_jpeg;
    display.is_tiff = image.is_tiff;
    display.is_raw = image.is_raw;
    loadImageInternal(display, byUser);
}

// byUser decides how the eye is treated: a user's picture is switched on only if the model's limit
// has room, while a stored one is switched on without asking.
void widget_reference::loadImageInternal(tl::image_unified<tl::image_crossbreed>& image, bool byUser)
{
    if (!image.isNull()) {
        if (ref_image_host* h = host())
            h->fixup_reference_image(image);
        else
            ref_image_host::fixup_transparent_white(image);
    }
    // Taken before picture_ is replaced, because the slot's own share must come off the count.
    // With a limit of 3 and 3 active slots including this one, others is 2 and the new picture may
    // be on; if this slot was empty, others is 3 and its eye goes off.
    const bool wasActive = hasImage() && isEyeChecked();
    int others = 0;
    int limit = 0;
    ref_image_bar* b = bar();
    if (b) {
        ref_image_host* h = host();
        others = b->getActiveImageCountFromMap(h ? h->getCurrentTabPictureVariants() : ref_image_bar::PictureStates()) -
                 (wasActive ? 1 : 0);
        limit = b->currentModelLimit();
    }
    // The old file and stored text describe the old picture.
    filePath_.clear();
    cachedBase64_.clear();
    storedName_.clear();
    // copy_from may pass this slot's own picture, which then needs no copying. Otherwise the
    // pixels are deep-copied, so the slot shares none with the caller.
    if (&image != &picture_) {
        picture_.assign_checked(image.QImage::copy());
        picture_.tags = image.tags;
        picture_.is_jpeg = image.is_jpeg;
        picture_.is_tiff = image.is_tiff;
        picture_.is_raw = image.is_raw;
    }
    if (byUser) {
        const bool eyeOn = !b || others < limit;
        // eyeStateChanged emits stateChanged as well, so listeners may hear it twice in one load,
        // the first time before the slot has its new height.
        if (isEyeChecked() != eyeOn) {
            eye_->setChecked(eyeOn);
            eyeStateChanged();
        }
        adjust_widget_to_loaded_image();
        emit referenceImageLoaded(name_);
    } else {
        if (!isEyeChecked()) {
            eye_->setChecked(true);
            eyeStateChanged();
        }
        adjust_widget_to_loaded_image();
    }
    emit stateChanged();
}

void widget_reference::loadImageFromBase64(QString&& base64, const char*)
{
    if (base64.isEmpty())
        return;
    // Stored pictures may be data URLs; the text after "base64," is the picture.
    QStringRef data(&base64);
    // In "data:image/png;base64,..." the marker is found at 15, so the picture's text starts at
    // 22. Text without the "data:" start is decoded whole.
    const int marker = base64.indexOf(QLatin1String("base64,"));
    if (base64.startsWith(QLatin1String("data:")) && marker >= 0)
        data = base64.midRef(marker + 7);
    const QByteArray bytes = QByteArray::fromBase64(data.toUtf8());
    if (bytes.isEmpty()) {
        clearImage();
        return;
    }
    tl::image_unified<tl::image_freeimage> decoded;
    decoded.loadFromData(bytes, tl::exif_tag_map());
    if (!decoded) {
        clearImage();
        return;
    }
    loadImageInternal(decoded, false);
    // Comes last: data points into this string until decoding is done, and loadImageInternal
    // clears the cache. The text is kept as received, including a data URL's prefix, and
    // getImageAsBase64 returns it unchanged.
    cachedBase64_ = std::move(base64);
}

QString widget_reference::getImageAsBase64() const
{
    if (!hasImage())
        return QString();
    if (!cachedBase64_.isEmpty())
        return cachedBase64_;
    // Reached for pictures that came without text. The result is not cached, so each call encodes
    // again.
    const QByteArray jpeg = encodeReferenceJpeg(getImageAsFreeimage());
    if (jpeg.isEmpty())
        return QString();
    return QString::fromLatin1(jpeg.toBase64());
}

tl::image_unified<tl::image_freeimage> widget_reference::getImageAsFreeimage() const
{
    if (!hasImage())
        return {};
    return tl::image_unified<tl::image_freeimage>(picture_);
}

// An already empty slot returns without emitting anything. Otherwise the picture goes first, as
// the resizing step looks at hasImage(), and the eye returns to its checked default.
void widget_reference::clearImage()
{
    if (!hasImage())
        return;
    filePath_.clear();
    picture_ = tl::image_unified<tl::image_crossbreed>();
    cachedBase64_.clear();
    storedName_.clear();
    adjust_widget_to_loaded_image();
    if (!isEyeChecked()) {
        eye_->setChecked(true);
        eyeStateChanged();
    }
    emit stateChanged();
}

void widget_reference::copy_from(widget_reference* other)
{
    if (!other)
        return;
    // Copies first: other may be this slot.
    const QString path = other->filePath_;
    const QString cached = other->cachedBase64_;
    const QString label = other->storedName_;
    // Treated like a user's load: the limit decides the eye, not the other slot's eye. It also
    // clears the three values saved above, so they are put back afterwards.
    loadImageInternal(other->picture_, true);
    filePath_ = path;
    cachedBase64_ = cached;
    storedName_ = label;
}

QString widget_reference::originalFileName() const
{
    return filePath_.isEmpty() ? storedName_ : QFileInfo(filePath_).fileName();
}

void widget_reference::eyeStateChanged()
{
    updateEyeButtonToolTip();
    update();
    emit stateChanged();
}

void widget_reference::setButtonEyeChecked(bool checked)
{
    if (isEyeChecked() == checked)
        return;
    eye_->setChecked(checked);
    eyeStateChanged();
}

bool widget_reference::isEyeChecked() const { return eye_ && eye_->isChecked(); }

bool widget_reference::isActiveAndEnabled() const { return isEyeChecked() && !greyed_ && isEnabled(); }

// Leaves the eye's own state alone, so lifting the grey brings back the user's choice. The tool
// tip depends on greyed_ but is not refreshed here; setEyeButtonGreyed does that and should be
// called afterwards.
void widget_reference::setForceDrawDisabled(bool greyed)
{
    if (greyed_ == greyed)
        return;
    greyed_ = greyed;
    update();
    emit stateChanged();
}

// Passing true removes the fading, and false draws the eye at half opacity. Qt deletes the old
// effect when null is set, so eye_->graphicsEffect() is the one place to look for it.
void widget_reference::setEyeButtonGreyed(bool fullOpacity)
{
    if (fullOpacity) {
        eye_->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(eye_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(eye_);
            eye_->setGraphicsEffect(effect);
        }
        effect->setOpacity(0.5);
    }
    updateEyeButtonToolTip();
}

void widget_reference::updateEyeButtonToolTip()
{
    if (greyed_)
        eye_->setToolTip(limitText());
    else
        eye_->setToolTip(isEyeChecked() ? tr("Disable reference image") : tr("Enable reference image"));
}

void widget_reference::toggle_button_eye_checked()
{
    // The button has already flipped when clicked arrives, so a checked eye here means the user
    // just tried to switch a greyed slot on. It is turned back and announced before the message
    // box opens, so the slot is right while the box waits.
    if (greyed_ && isEyeChecked()) {
        // A greyed slot can be switched off, never on.
        eye_->setChecked(false);
        eyeStateChanged();
        tl::message_box::information(this, tr("Reference image limit"), limitText(), QMessageBox::Ok,
                                     QMessageBox::NoButton);
    }
    eyeStateChanged();
}

void widget_reference::show_in_view() const
{
    if (ref_image_host* h = host()) {
        // Slots count from 1, the host's pictures from 0: "Reference 1" is picture 0.
        h->set_viewed_reference_image(index_ - 1);
        h->zoom_to_fit();
    }
}

void widget_reference::adjust_widget_to_loaded_image()
{
    if (!hasImage()) {
        setFixedHeight(205);
        trashWrapper_->hide();
        eyeWrapper_->hide();
    } else {
        picture_.setDevicePixelRatio(devicePixelRatioF());
        // pictureRect uses the same drawnSize, so the picture exactly fills the height below the
        // header.
        setFixedHeight(drawnSize(picture_.width(), picture_.height()).height() + headerHeight);
        trashWrapper_->show();
        eyeWrapper_->show();
    }
    update();
}

void widget_reference::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    trashWrapper_->move(width() - trashWrapper_->width() - 5, 12);
    // The eye stands directly left of the trash button: with a slot 160 wide and wrappers of 25,
    // they land at x = 105 and x = 130.
    eyeWrapper_->move(width() - trashWrapper_->width() - eyeWrapper_->width() - 5, 12);
}

QRect widget_reference::pictureRect() const
{
    if (!hasImage())
        return QRect();
    const QSize size = drawnSize(picture_.width(), picture_.height());
    const int frameRight = width() - 1;
    // Centres narrow pictures: one 60 wide in a slot of 120 starts at x = 30.
    return QRect((frameRight - size.width() + 1) / 2, headerHeight, size.width(), size.height());
}

void widget_reference::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QColor grey(104, 104, 104);

    QFont font = p.font();
    font.setWeight(75);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(grey);
    p.drawText(QPoint(4, 28 - p.fontMetrics().descent()), tr("Reference %1").arg(index_));

    const QRect frame(QPoint(0, headerHeight), QPoint(width() - 1, height() - 1));
    if (!hasImage()) {
        // The 3-pixel pen reaches 1.5 pixels to each side of its line, so the inset of 2 keeps the
        // frame from being cut off.
        const QRect inner = frame.adjusted(2, 2, -2, -2);
        QPen dashed(grey, 3);
        // Dash lengths count in pen widths, so these are 12 pixels drawn and 12 left out.
        dashed.setDashPattern({4, 4});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, 10, 10, Qt::AbsoluteSize);

        QFont plusFont = p.font();
        plusFont.setPixelSize(48);
        plusFont.setWeight(50);
        QFont textFont = p.font();
        textFont.setPixelSize(16);
        textFont.setWeight(75);
        const QString text = tr("Add\n\nor Drag\nimage here");
        QRect plusBox = QFontMetrics(plusFont).boundingRect(QStringLiteral("+"));
        QRect textBox = QFontMetrics(textFont).boundingRect(inner, Qt::AlignHCenter | Qt::AlignVCenter, text);
        const int total = plusBox.height() + textBox.height();
        // Centres the plus and the text as one block, then lifts it by 10: an inner height of 150
        // and a total of 110 put it 10 below the inner top.
        const int top = inner.top() + (inner.height() - total) / 2 - 10;
        plusBox.moveTo(frame.center().x() - plusBox.width() / 2, top);
        textBox.moveTo(frame.center().x() - textBox.width() / 2, top + plusBox.height());
        p.setPen(grey);
        p.setFont(plusFont);
        p.drawText(plusBox, Qt::AlignCenter, QStringLiteral("+"));
        p.setFont(textFont);
        p.drawText(textBox, Qt::AlignCenter, text);
    } else {
        p.drawImage(pictureRect(), picture_);
    }

    // Painted last, so the half-transparent layer dims header and picture alike. The conditions
    // mirror isActiveAndEnabled; keep them in step, so that a slot looks dimmed exactly when it
    // does not count.
    if (!eye_ || !isEyeChecked() || greyed_ || !isEnabled())
        p.fillRect(rect(), QColor(40, 40, 40, 128));
}

void widget_reference::openLoadDialog()
{
    ref_image_host* h = host();
    QString folder = h ? h->reference_load_folder() : QString();
    // Without a host, or with no folder remembered there, the dialog starts in the user's pictures
    // folder.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString start = platform::file_dialog_start_in(folder);
    const QString caption = tr("Load Reference Image");
    const QString filter = tr("All Supported Image Files") + QStringLiteral(" (") +
                           tl::freeimage_file_extensions::filter_normal().join(QLatin1Char(' ')) +
                           QStringLiteral(")");
    const QString path = choose_file ? choose_file(this, caption, start, filter)
                                     : QFileDialog::getOpenFileName(this, caption, start, filter);
    loadImage(path);
}
