/*
 * Shows one prompt as a card: a thumbnail above a title and a description, with two corner buttons
 * for editor use. Setters store the values and refresh the widgets; pictures are decoded on a
 * worker, return through onPictureRead and are cropped to the card's width. In an editable card,
 * clicking a text swaps its label for a line editor. m_inlineField names the open editor, and the
 * visibility of labels, editors and save buttons follows from it. Requests to load, edit, reveal
 * or save leave as signals, and the card itself writes no file.
 */
#include "quick_start_tile_widget.h"

#include "quick_start_card_text.h"

#include "tl/files/background_picture_reader.h"
#include "tl/files/checked_image_read.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const char* const kButtonSheet = "QToolButton {    background-color: rgba(52, 52, 52, 220);    border: 1px solid "
                                 "rgb(100, 100, 100);    border-radius: 6px;    padding: 0px;}QToolButton:hover {  "
                                 "  background-color: rgba(62, 62, 62, 235);}";

// A label that runs a handler when the left button is released over it.
class ClickableLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the label does not count, so the user can drag off it to call the
        // click off.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onClick)
            onClick();
        QLabel::mouseReleaseEvent(event);
    }
};

// The thumbnail's label. A release it handled stays here: passed on, the
// card's own release handler would report the same click a second time.
class ThumbnailLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool handled = event->button() == Qt::LeftButton && rect().contains(event->pos()) && onClick;
        if (handled)
            onClick();
        QLabel::mouseReleaseEvent(event);
        // Accepted after the base call, because QLabel may leave the event marked as ignored and
        // it would then travel up to the card.
        if (handled)
            event->accept();
    }
};

// A line editor whose Escape and Return reach its handlers rather than a
// window shortcut.
class LineEditWithEscapeCancel : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEscape;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Without a handler the key falls through to the normal QLineEdit behaviour.
        if (key == Qt::Key_Escape && onEscape) {
            onEscape();
            event->accept();
            return;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onEnter) {
            onEnter();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    // Qt sends ShortcutOverride before it fires a shortcut. Accepting it makes the key arrive as
    // an ordinary key press, which keyPressEvent then handles.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Escape && onEscape) || ((key == Qt::Key_Return || key == Qt::Key_Enter) && onEnter)) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

// The button belongs to no layout: placeActionButtons positions it by hand. It starts hidden until
// setEditorActionButtonsVisible shows it.
QToolButton* makeCornerButton(QWidget* parent, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(14, 14));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setFixedSize(22, 22);
    button->setStyleSheet(QString::fromLatin1(kButtonSheet));
    button->hide();
    return button;
}

// Unlike a corner button, this one sits in a text row's layout and shows only while that row's
// editor is open.
QToolButton* makeSaveButton(QWidget* parent, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(QStringLiteral(":/images/icon_disk.png")));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(18, 18);
    button->setStyleSheet(QString::fromLatin1(kButtonSheet));
    button->hide();
    return button;
}

// The picture a card's prompt names: a data URL or a file. Runs on a worker.
QImage pictureFromImagePath(const QString& path)
{
    if (path.startsWith(QLatin1String("data:image/"))) {
        const int comma = path.indexOf(QLatin1Char(','));
        // The payload starts after the first comma: in "data:image/png;base64,AAAA" the comma is
        // at index 21, so decoding starts at 22. A URL without a comma gives a null image.
        return comma >= 0 ? tl::read_image_checked(QByteArray::fromBase64(path.mid(comma + 1).toLatin1())) : QImage();
    }
    return path.isEmpty() ? QImage() : tl::read_image_checked(path);
}

} // namespace

// Kept in one place because the constructor, updateImage and the end of a drop highlight all have
// to restore the same look.
QString QuickStartTileWidget::thumbnailSheet()
{
    return QStringLiteral("background-color: rgb(52, 52, 52); border-radius: 4px;");
}

QuickStartTileWidget::QuickStartTileWidget(QWidget* parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setStyleSheet(QStringLiteral(
        "QuickStartTileWidget {    background-color: rgb(52, 52, 52);    border: 1px solid rgb(80, 80, 80);    "
        "border-radius: 6px;}QuickStartTileWidget:hover {    background-color: rgb(58, 58, 58);    border-color: "
        "rgb(100, 100, 100);}QToolTip{border:1px solid "
        "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);font-size:10px;}"));

    // The reader is a child of the card, so it goes away with it.
    m_pictureReader = new tl::background_picture_reader(this);
    connect(m_pictureReader, &tl::background_picture_reader::read, this, &QuickStartTileWidget::onPictureRead);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(8, 8, 8, 8);
    m_mainLayout->setSpacing(6);

    auto* thumbnailContainer = new QWidget(this);
    auto* thumbnailLayout = new QVBoxLayout(thumbnailContainer);
    thumbnailLayout->setContentsMargins(0, 0, 0, 4);
    thumbnailLayout->setSpacing(0);
    auto* thumbnail = new ThumbnailLabel(thumbnailContainer);
    thumbnail->setAlignment(Qt::AlignCenter);
    thumbnail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    thumbnail->setFixedHeight(100);
    // Scaling stays off because updateImagePixmapIfNeeded already delivers a pixmap cut to the
    // label's size.
    thumbnail->setScaledContents(false);
    thumbnail->setStyleSheet(thumbnailSheet());
    // The thumbnail loads the prompt even while editing is enabled, whereas a click on the rest of
    // the card loads it only when editing is off.
    thumbnail->onClick = [this] {
        if (m_visualState == NormalCard && !m_jsonPath.isEmpty())
            emit loadRequested();
        else if (m_visualState == AddCard)
            emit addRequested();
    };
    thumbnailLayout->addWidget(thumbnail);
    m_thumbnail = thumbnail;

    // Both corner buttons are direct children of the card so that they can float over the
    // thumbnail. Their handlers read the path at click time, so a later setJsonPath needs no
    // reconnecting.
    m_editButton = makeCornerButton(this, QStringLiteral(":/images/icon_pencil.png"), tr("Edit Prompt"));
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (!m_jsonPath.isEmpty())
            emit editRequested();
    });
    m_revealButton = makeCornerButton(this, QStringLiteral(":/images/icon_folder.png"), tr("Show in File Manager"));
    connect(m_revealButton, &QToolButton::clicked, this, [this] {
        if (!m_jsonPath.isEmpty())
            emit revealInFileBrowserRequested(m_jsonPath);
    });

    // Title row.
    m_titleRow = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    auto* titleLabel = new ClickableLabel(m_titleRow);
    titleLabel->setStyleSheet(QStringLiteral("color: rgb(228, 228, 228); font-weight: bold; font-size: 13px;"));
    titleLabel->setWordWrap(true);
    titleLabel->setTextFormat(Qt::PlainText); // prompt files are never markup
    // Can stay connected at all times, since switchToInlineEdit returns at once when the card is
    // not editable.
    titleLabel->onClick = [this] { switchToInlineEdit(TitleField); };
    m_titleLabel = titleLabel;
    auto* titleEdit = new LineEditWithEscapeCancel(m_titleRow);
    titleEdit->setStyleSheet(
        QStringLiteral("QLineEdit{background-color:rgb(40,40,40);color:rgb(228,228,228);border:1px "
                       "solid rgb(90,90,90);border-radius:4px;padding:2px 4px;}"));
    titleEdit->setObjectName(QStringLiteral("quick_start_title_edit"));
    titleEdit->hide();
    titleEdit->onEscape = [this] { cancelInlineEdit(); };
    // Going through the button's click() respects its enabled state: Return on a blank title does
    // nothing, because a disabled button ignores click().
    titleEdit->onEnter = [this] {
        if (m_inlineField == TitleField)
            m_saveNameButton->click();
    };
    // No text may be set on either editor until both save buttons exist, because
    // onEditableTextChanged uses both of them.
    connect(titleEdit, &QLineEdit::textChanged, this, [this] { onEditableTextChanged(); });
    m_titleEdit = titleEdit;
    m_saveNameButton = makeSaveButton(m_titleRow, tr("Save name"));
    connect(m_saveNameButton, &QToolButton::clicked, this, [this] { saveTitle(); });
    // Label and editor get the same stretch, so whichever is visible fills the row and the text
    // keeps its place when they swap.
    titleLayout->addWidget(m_titleLabel, 1);
    titleLayout->addWidget(m_titleEdit, 1);
    titleLayout->addWidget(m_saveNameButton, 0);

    // Description row.
    m_descriptionRow = new QWidget(this);
    auto* descriptionLayout = new QHBoxLayout(m_descriptionRow);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->setSpacing(4);
    auto* descriptionLabel = new ClickableLabel(m_descriptionRow);
    descriptionLabel->setStyleSheet(QStringLiteral("color: rgb(148, 148, 148); font-size: 11px;"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setTextFormat(Qt::PlainText); // prompt files are never markup
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->onClick = [this] { switchToInlineEdit(DescriptionField); };
    m_descriptionLabel = descriptionLabel;
    auto* descriptionEdit = new LineEditWithEscapeCancel(m_descriptionRow);
    descriptionEdit->setStyleSheet(
        QStringLiteral("QLineEdit{background-color:rgb(40,40,40);color:rgb(148,148,148);"
                       "border:1px solid rgb(90,90,90);border-radius:4px;padding:2px 4px;}"));
    descriptionEdit->setObjectName(QStringLiteral("quick_start_description_edit"));
    descriptionEdit->hide();
    descriptionEdit->onEscape = [this] { cancelInlineEdit(); };
    descriptionEdit->onEnter = [this] {
        if (m_inlineField == DescriptionField)
            m_saveDescriptionButton->click();
    };
    connect(descriptionEdit, &QLineEdit::textChanged, this, [this] { onEditableTextChanged(); });
    m_descriptionEdit = descriptionEdit;
    m_saveDescriptionButton = makeSaveButton(m_descriptionRow, tr("Save description"));
    connect(m_saveDescriptionButton, &QToolButton::clicked, this, [this] { saveDescription(); });
    descriptionLayout->addWidget(m_descriptionLabel, 1);
    descriptionLayout->addWidget(m_descriptionEdit, 1);
    descriptionLayout->addWidget(m_saveDescriptionButton, 0);

    m_mainLayout->addWidget(thumbnailContainer);
    m_mainLayout->addWidget(m_titleRow);
    m_mainLayout->addWidget(m_descriptionRow);
    // Drops are switched on for good; dragEnterEvent decides for each drag whether the card takes
    // it.
    setAcceptDrops(true);
}

// Ends inline editing in either field and discards what was typed. A caller that wants to keep the
// typed text has to read inlineEditorText before this and hand it to restoreInlineEdit afterwards.
void QuickStartTileWidget::setTitle(const QString& title)
{
    m_title = title;
    m_inlineField = NoInlineField;
    m_titleLabel->setText(title);
    m_titleEdit->setText(title);
    refreshTextEditingUi();
}

void QuickStartTileWidget::setDescription(const QString& description)
{
    m_description = description;
    m_inlineField = NoInlineField;
    // Forgetting the width makes the next resize fit the text again even if the label's width has
    // not changed.
    m_cachedDescriptionWidth = -1;
    fitDescription();
    m_descriptionEdit->setText(description);
    refreshTextEditingUi();
}

void QuickStartTileWidget::setImagePath(const QString& path)
{
    // An unchanged path keeps the picture shown or the read under way, so repeated refreshes do
    // not decode it again.
    if (path == m_imagePath)
        return;
    m_imagePath = path;
    m_source = QPixmap();
    m_cachedThumbWidth = m_cachedThumbHeight = -1;
    // Decoded on a worker: a large picture takes seconds. The card shows none
    // until it arrives; a later path drops it.
    m_pictureReader->cancel();
    // The path is captured by value because the worker may still be using it after m_imagePath has
    // changed.
    if (!path.isEmpty())
        m_pictureRequest = m_pictureReader->read_async([path] { return pictureFromImagePath(path); });
    updateImage();
}

// Runs when a read finishes. A result whose number is not that of the latest request belongs to an
// earlier path and is dropped. The QPixmap is made here rather than on the worker because pixmaps
// belong to the GUI thread. A failed read arrives as a null image and leaves the thumbnail blank.
void QuickStartTileWidget::onPictureRead(quint64 request, const QImage& picture)
{
    if (request != m_pictureRequest)
        return;
    m_source = QPixmap::fromImage(picture);
    m_cachedThumbWidth = m_cachedThumbHeight = -1;
    updateImage();
}

void QuickStartTileWidget::setJsonPath(const QString& path) { m_jsonPath = path; }

void QuickStartTileWidget::setVisualState(VisualState state)
{
    if (state == m_visualState)
        return;
    m_visualState = state;
    // The add card replaces the pixmap with a plus sign. Without this reset, a return to the
    // normal state at the same size would find the cached size matching and never set the pixmap
    // again.
    m_cachedThumbWidth = m_cachedThumbHeight = -1;
    updateImage();
    refreshTextEditingUi();
}

void QuickStartTileWidget::setEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    refreshTextEditingUi();
}

void QuickStartTileWidget::setEditorActionButtonsVisible(bool visible)
{
    m_editButton->setVisible(visible);
    m_revealButton->setVisible(visible);
    if (visible) {
        // The buttons overlap the thumbnail, so they are raised above their siblings and placed
        // for the current width.
        m_editButton->raise();
        m_revealButton->raise();
        placeActionButtons();
    }
    refreshTextEditingUi();
}

// Stacks the buttons at the top right. On a card 200 wide, x is 200 - 22 - 10 = 168; the first
// button spans y 10 to 32 and the second starts at 22 + 12 = 34. On a very narrow card x stops at
// 0.
void QuickStartTileWidget::placeActionButtons()
{
    const int x = std::max(0, width() - m_editButton->width() - 10);
    m_editButton->move(x, 10);
    m_revealButton->move(x, m_editButton->height() + 12);
}

// Brings cursors, visibility and save buttons in line after a change of state. A card that is no
// longer editable also loses its open editor, so m_inlineField never names a field that cannot be
// shown.
void QuickStartTileWidget::refreshTextEditingUi()
{
    const bool editable = isEditable();
    const Qt::CursorShape shape = editable ? Qt::PointingHandCursor : Qt::ArrowCursor;
    m_titleLabel->setCursor(shape);
    m_descriptionLabel->setCursor(shape);
    if (!editable)
        m_inlineField = NoInlineField;
    applyInlineFieldVisibility();
    onEditableTextChanged();
}

// Derives visibility from m_inlineField alone, so each row shows either its label or its editor
// with the save button. Callers set the field first.
void QuickStartTileWidget::applyInlineFieldVisibility()
{
    if (!isEditable()) {
        m_titleLabel->setVisible(true);
        m_descriptionLabel->setVisible(true);
        m_titleEdit->setVisible(false);
        m_descriptionEdit->setVisible(false);
        m_saveNameButton->setVisible(false);
        m_saveDescriptionButton->setVisible(false);
        return;
    }
    m_titleLabel->setVisible(m_inlineField != TitleField);
    m_titleEdit->setVisible(m_inlineField == TitleField);
    m_saveNameButton->setVisible(m_inlineField == TitleField);
    m_descriptionLabel->setVisible(m_inlineField != DescriptionField);
    m_descriptionEdit->setVisible(m_inlineField == DescriptionField);
    m_saveDescriptionButton->setVisible(m_inlineField == DescriptionField);
}

void QuickStartTileWidget::onEditableTextChanged()
{
    // A title of blanks only cannot be saved, and saveTitle applies the same test.
    m_saveNameButton->setEnabled(m_inlineField == TitleField && !m_titleEdit->text().trimmed().isEmpty());
    // An empty description may be saved.
    m_saveDescriptionButton->setEnabled(m_inlineField == DescriptionField);
}

// Opens one field's editor with the stored text selected. If the other field was open, its unsaved
// text is thrown away, so at most one edit is pending at a time.
void QuickStartTileWidget::switchToInlineEdit(InlineTextField field)
{
    if (!isEditable() || field == NoInlineField)
        return;
    if (m_inlineField == TitleField && field != TitleField)
        m_titleEdit->setText(m_title);
    else if (m_inlineField == DescriptionField && field != DescriptionField)
        m_descriptionEdit->setText(m_description);
    m_inlineField = field;
    applyInlineFieldVisibility();
    QLineEdit* editor = field == TitleField ? m_titleEdit : m_descriptionEdit;
    editor->setText(field == TitleField ? m_title : m_description);
    // Focus comes after the visibility change, since a hidden editor could not take it at once.
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    onEditableTextChanged();
}

// Returns the raw, untrimmed text of the open editor, or a null string when none is open.
QString QuickStartTileWidget::inlineEditorText() const
{
    switch (m_inlineField) {
    case TitleField:
        return m_titleEdit->text();
    case DescriptionField:
        return m_descriptionEdit->text();
    default:
        return QString();
    }
}

// Reopens an editor with text typed earlier. Unlike switchToInlineEdit it puts in the given text
// instead of the stored value and selects nothing, so the user can go on typing.
void QuickStartTileWidget::restoreInlineEdit(InlineTextField field, const QString& text, bool focus)
{
    if (!isEditable() || field == NoInlineField)
        return;
    m_inlineField = field;
    applyInlineFieldVisibility();
    QLineEdit* editor = field == TitleField ? m_titleEdit : m_descriptionEdit;
    editor->setText(text);
    if (focus)
        editor->setFocus(Qt::OtherFocusReason);
    onEditableTextChanged();
}

// Resets both editors to the stored texts, so a save has to update m_title or m_description before
// calling this. Focus goes to the card because the editor that held it is now hidden.
void QuickStartTileWidget::closeInlineEdit()
{
    m_titleEdit->setText(m_title);
    m_descriptionEdit->setText(m_description);
    m_inlineField = NoInlineField;
    applyInlineFieldVisibility();
    onEditableTextChanged();
    setFocus(Qt::OtherFocusReason);
}

void QuickStartTileWidget::cancelInlineEdit() { closeInlineEdit(); }

void QuickStartTileWidget::abandonInlineEditingIfAny()
{
    // Without this test, a call with no editor open would still pull the keyboard focus to the
    // card.
    if (m_inlineField != NoInlineField)
        closeInlineEdit();
}

void QuickStartTileWidget::saveTitle()
{
    if (m_jsonPath.isEmpty())
        return;
    const QString name = m_titleEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // The signal carries both texts, so the description goes along as stored, not as typed.
    emit cardTextSaveRequested(name, m_description);
    m_title = name;
    closeInlineEdit();
}

void QuickStartTileWidget::saveDescription()
{
    if (m_jsonPath.isEmpty())
        return;
    // Not trimmed, and an empty text is passed on, which is how a description gets removed.
    const QString description = m_descriptionEdit->text();
    emit cardTextSaveRequested(m_title, description);
    m_description = description;
    closeInlineEdit();
}

void QuickStartTileWidget::fitDescription()
{
    // The label's font size comes from its style sheet, which takes effect on polishing; measuring
    // earlier could use the wrong font.
    m_descriptionLabel->ensurePolished();
    const QFontMetrics metrics(m_descriptionLabel->font());
    // Before the first layout the label may have no width, so at least 1 is passed on. The height
    // limit is two lines: a line spacing of 14 gives 28.
    const int width = std::max(1, m_descriptionLabel->contentsRect().width());
    m_descriptionLabel->setMaximumHeight(2 * metrics.lineSpacing());
    // A tool tip takes anything that looks like markup as such: such a text is
    // escaped and keeps its line breaks.
    const QString tip = quick_start_card_text::wrapTooltip(m_description, metrics);
    m_descriptionLabel->setToolTip(Qt::mightBeRichText(tip)
                                       ? QStringLiteral("<p style=\"white-space:pre\">") + tip.toHtmlEscaped() +
                                             QStringLiteral("</p>")
                                       : tip);
    m_descriptionLabel->setText(quick_start_card_text::fitTwoLines(m_description, metrics, width));
}

// Chooses between the add card's plus sign and the picture. The style sheet is set again in both
// cases because each look would otherwise linger after a change of state.
void QuickStartTileWidget::updateImage()
{
    if (m_visualState == AddCard) {
        m_thumbnail->setPixmap(QPixmap());
        m_thumbnail->setText(tr("+"));
        m_thumbnail->setStyleSheet(
            QStringLiteral("background-color: rgb(52, 52, 52);border-radius: 4px;color: rgb(228, "
                           "228, 228);font-size: 42px;font-weight: bold;"));
        return;
    }
    m_thumbnail->setStyleSheet(thumbnailSheet());
    updateImagePixmapIfNeeded();
}

void QuickStartTileWidget::updateImagePixmapIfNeeded()
{
    if (m_visualState == AddCard)
        return;
    // No picture yet, none named or a failed read: the thumbnail stays blank.
    if (m_source.isNull()) {
        m_thumbnail->setPixmap(QPixmap());
        m_thumbnail->setText(QString());
        return;
    }
    m_thumbnail->setText(QString());
    if (!m_mainLayout) {
        m_thumbnail->setPixmap(m_source);
        m_cachedThumbWidth = m_cachedThumbHeight = -1;
        return;
    }
    const QMargins margins = m_mainLayout->contentsMargins();
    // The thumbnail is 800 by 450 in proportion, in whole pixels: a card 216 wide with margins of
    // 8 gives tw = 200 and th = 200 * 450 / 800 = 112.
    const int tw = std::max(1, width() - margins.left() - margins.right());
    const int th = std::max(1, tw * 450 / 800);
    // Too small to be worth scaling; the cache is cleared so that the next real size is worked out
    // afresh.
    if (tw < 3 || th < 3) {
        m_thumbnail->setPixmap(m_source);
        m_cachedThumbWidth = m_cachedThumbHeight = -1;
        return;
    }
    // Skips the costly smooth scaling when the size is unchanged. Code that changes m_source or
    // the label's content therefore has to set the cached sizes to -1.
    if (tw == m_cachedThumbWidth && th == m_cachedThumbHeight)
        return;
    // Fills the whole area and cuts off the overhang evenly: a 400 by 400 picture for 200 by 112
    // is scaled to 200 by 200, then copied from y = (200 - 112) / 2 = 44.
    QPixmap scaled = m_source.scaled(tw, th, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (scaled.width() != tw || scaled.height() != th)
        scaled = scaled.copy(std::max(0, (scaled.width() - tw) / 2), std::max(0, (scaled.height() - th) / 2), tw, th);
    m_thumbnail->setPixmap(scaled);
    m_cachedThumbWidth = tw;
    m_cachedThumbHeight = th;
}

void QuickStartTileWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press outside both text rows discards the open edit. The rows are left out so that a
        // click next to the editor or save button does not lose the text.
        if (m_inlineField != NoInlineField && !m_titleRow->geometry().contains(event->pos()) &&
            !m_descriptionRow->geometry().contains(event->pos()))
            cancelInlineEdit();
        m_pressed = true;
        update();
    }
    QFrame::mousePressEvent(event);
}

void QuickStartTileWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release that follows a press on this card counts, and it must end inside the card.
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->pos())) {
            if (m_visualState == AddCard)
                emit addRequested();
            else if (!m_jsonPath.isEmpty() && !m_editingEnabled)
                emit loadRequested();
        }
        update();
    }
    QFrame::mouseReleaseEvent(event);
}

void QuickStartTileWidget::enterEvent(QEvent* event) { QFrame::enterEvent(event); }

void QuickStartTileWidget::leaveEvent(QEvent* event)
{
    // Once the pointer has left, a release without a new press no longer counts as a click.
    m_pressed = false;
    QFrame::leaveEvent(event);
}

void QuickStartTileWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QMargins margins = m_mainLayout->contentsMargins();
    // Uses the same proportion as updateImagePixmapIfNeeded, so the label's height matches the
    // pixmap: 112 for a card 216 wide.
    m_thumbnail->setFixedHeight(std::max(1, width() - margins.left() - margins.right()) * 450 / 800);
    updateImagePixmapIfNeeded();
    const int descriptionWidth = m_descriptionLabel->contentsRect().width();
    // Fitting measures text and sets the label again, so it runs only when the width available to
    // the text has changed.
    if (descriptionWidth != m_cachedDescriptionWidth) {
        m_cachedDescriptionWidth = descriptionWidth;
        fitDescription();
    }
    // The corner buttons are in no layout and would otherwise stay at the old right edge.
    placeActionButtons();
}

void QuickStartTileWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    updateImagePixmapIfNeeded();
    // Font and width may have changed while the card was hidden, so the text is fitted again. The
    // width stays at -1, which makes the next resize fit it once more.
    m_cachedDescriptionWidth = -1;
    fitDescription();
}
