/*
 * Turns plain text into an editor whose "@name" stretches act as units. A change to the document
 * reaches onDocumentContentsChange(), which searches the whole text again, rebuilds m_tags and
 * writes fresh formats into the block layouts. Mouse clicks and insertReference() then look tags
 * up in m_tags by document position, so that list must match the text whenever they run. Typed,
 * pasted and input-method text asks room() how much still fits before it is inserted. Two flags,
 * m_applying and m_replacingText, stop the editor's own work from starting a second scan or a
 * second notification.
 */
#include "taggable_text_edit.h"

#include "tl/widgets/style_scrollbars.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace tl {

// The match takes in the white space before "@", because the group consumes it; findTags() strips
// it again.
const QString TaggableTextEdit::kDefaultTagPattern = QStringLiteral("(^|\\s)@[A-Za-z0-9_]+");

namespace {

const QColor kTagColour(238, 238, 238);

// Reference names end at anything that is not a letter or a number, "_" included.
bool isTagBound(QChar c)
{
    return !c.isLetterOrNumber();
}

// Unlike isTagBound(), this counts "_" as part of a name. insertReference() uses it to walk back
// from the caret to the "@" being completed.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

TaggableTextEdit::TaggableTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , m_tagRe(kDefaultTagPattern)
{
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont f = font();
    f.setWeight(57);
    setFont(f);
    setAttribute(Qt::WA_TranslucentBackground, true);
    viewport()->setAutoFillBackground(false);

    auto* handler = new TagTextObjectHandler(this);
    // The editor is the handler's parent, so the handler lives as long as the editor whose layout
    // uses it.
    document()->documentLayout()->registerHandler(kTagObjectType, handler);
    connect(document(), &QTextDocument::contentsChange, this, &TaggableTextEdit::onDocumentContentsChange);
    tl::style_scrollbars(this);
    m_menu = new QMenu(this);
}

void TaggableTextEdit::setPlainText(const QString& text)
{
    // The text is cut before it is compared. With a limit of 5, setting "abcdefg" over "abcde" is
    // no change and emits nothing.
    QString t = text;
    if (m_maxLength > 0 && t.size() > m_maxLength)
        t.truncate(m_maxLength);
    if (t == toPlainText())
        return;
    // Replacing the text fires contentsChange, which would scan and notify from the slot. The flag
    // mutes the slot, so one scan and one signal follow below, after the new text is complete.
    m_replacingText = true;
    QTextEdit::setPlainText(t);
    m_replacingText = false;
    rescanAndApplyFormats();
    emit plainTextChanged(toPlainText());
}

void TaggableTextEdit::setPlaceholderText(const QString& text)
{
    if (text == m_placeholder)
        return;
    // Kept here and not handed to QTextEdit, which would otherwise paint a placeholder of its own
    // besides paintPlaceholder().
    m_placeholder = text;
    viewport()->update();
}

void TaggableTextEdit::setTaggingRegex(const QRegularExpression& re)
{
    m_tagRe = re;
    rescanAndApplyFormats();
}

void TaggableTextEdit::setReferences(const QStringList& references)
{
    if (references == m_references)
        return;
    m_references = references;
    // In pattern mode the names have no influence on the drawing, and the menu reads the list
    // afresh each time it opens, so no scan is needed.
    if (m_highlightMode == HighlightByReferences)
        rescanAndApplyFormats();
}

void TaggableTextEdit::setHighlightMode(HighlightMode mode)
{
    if (mode == m_highlightMode)
        return;
    m_highlightMode = mode;
    rescanAndApplyFormats();
}

void TaggableTextEdit::setMaxLength(int length)
{
    // Zero or less means no limit. A lower limit cuts text already present through setPlainText(),
    // so listeners hear of the loss.
    m_maxLength = length;
    if (m_maxLength > 0 && toPlainText().size() > m_maxLength)
        setPlainText(toPlainText().left(m_maxLength));
}

QStringList TaggableTextEdit::extractReferenceTags() const
{
    // Works on the raw text with its own pattern, whatever the highlight mode or the reference
    // list. "@ref2 @ref10 @ref2" yields "2", "10". The digits are compared as text, so "@ref01"
    // and "@ref1" count as two.
    static const QRegularExpression re(QStringLiteral("@ref(\\d+)"));
    QStringList out;
    auto it = re.globalMatch(toPlainText());
    while (it.hasNext()) {
        const QString digits = it.next().captured(1);
        if (!out.contains(digits))
            out << digits;
    }
    return out;
}

int TaggableTextEdit::room(int wanted, int replaced) const
{
    if (m_maxLength <= 0)
        return wanted;
    // With a limit of 10, 8 characters present and 3 of them selected, 5 are kept and 5 more fit,
    // so a wanted 7 is answered with 5. Text already over the limit gives 0, not a negative
    // number.
    const int kept = toPlainText().size() - replaced;
    return qBound(0, m_maxLength - kept, wanted);
}

bool TaggableTextEdit::atWordStart(const QTextCursor& cursor) const
{
    // The start of the selection counts, since typing replaces the selection. The separator
    // between two paragraphs is white space too, so the start of a later line qualifies.
    const int pos = cursor.selectionStart();
    return pos == 0 || document()->characterAt(pos - 1).isSpace();
}

void TaggableTextEdit::replaceRange(int from, int to, QString text)
{
    // When not one character fits, the old range stays as it was: a reference is never deleted
    // without something taking its place.
    const int fits = room(text.size(), to - from);
    if (fits <= 0)
        return;
    text.truncate(fits);
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    // Removing the old range and inserting the new text make one undo step. The contentsChange
    // that follows rescans the tags, and the caret ends up behind the inserted text.
    c.beginEditBlock();
    c.insertText(text, baseFormat());
    c.endEditBlock();
    setTextCursor(c);
}

void TaggableTextEdit::insertReference(const QString& name)
{
    // Tries three cases in order: replace the tag at the caret, complete a name begun after "@",
    // or insert a new reference over the selection. The trailing space separates the reference
    // from what is typed next.
    const QString inserted = name + QLatin1Char(' ');
    QTextCursor cursor = textCursor();
    const int p = cursor.position();
    const QTextBlock block = cursor.block();
    const QString blockText = block.text();
    const int blockPos = block.position();
    const int inBlock = p - blockPos;

    // Clicked into or just after a tag: the whole tag is replaced.
    const QString tag = inBlock > 0 ? tagAt(p - 1) : QString();
    if (!tag.isEmpty()) {
        // tagAt() gives the tag's text but not its start, so the start is searched backwards from
        // the caret; it lies at most one tag length away. For "see @ca" with the caret at 7 and
        // the tag "@ca", s runs from 7 to 4, and positions 4 to 7 are replaced.
        for (int s = inBlock; s >= qMax(0, inBlock - tag.size()); --s) {
            if (blockText.midRef(s, tag.size()) == tag) {
                replaceRange(blockPos + s, blockPos + s + tag.size(), QLatin1Char('@') + inserted);
                return;
            }
        }
    }

    // A word being typed after "@" is completed.
    for (int j = inBlock - 1; j >= 0; --j) {
        const QChar c = blockText.at(j);
        if (c == QLatin1Char('@')) {
            // The "@" is already there, so only what follows it is replaced. For "hi @ca" with the
            // caret at 6, "cat" replaces positions 4 to 6 and gives "hi @cat ". Directly after a
            // lone "@" the range is empty and the name is simply inserted.
            replaceRange(blockPos + j + 1, p, inserted);
            return;
        }
        // Any character outside a name ends the search, so an "@" belonging to an earlier word is
        // not picked up.
        if (!isWordChar(c))
            break;
    }

    replaceRange(cursor.selectionStart(), cursor.selectionEnd(), QLatin1Char('@') + inserted);
}

void TaggableTextEdit::showReferenceMenu()
{
    if (m_references.isEmpty())
        return;
    // The menu is one object refilled at each opening; clear() deletes the old actions along with
    // their connections. popup() returns at once, so insertReference() runs later and uses the
    // caret as it is then. Each action holds its own copy of the name.
    m_menu->clear();
    for (const QString& name : qAsConst(m_references))
        connect(m_menu->addAction(name), &QAction::triggered, this, [this, name] { insertReference(name); });
    m_menu->popup(viewport()->mapToGlobal(cursorRect().bottomLeft()));
}

QTextCharFormat TaggableTextEdit::baseFormat() const
{
    QTextCharFormat f;
    f.setObjectType(QTextFormat::NoObject);
    // The colour comes from the parent's palette, not the editor's own. Without a parent no
    // foreground is set and the text keeps its default colour.
    if (QWidget* p = parentWidget()) {
        QColor c = p->palette().color(QPalette::Disabled, QPalette::Text);
        c.setAlpha(130);
        f.setForeground(QBrush(c));
    }
    return f;
}

QTextCharFormat TaggableTextEdit::tagFormat(const QString& tagText) const
{
    QTextCharFormat f;
    f.setObjectType(kTagObjectType);
    f.setProperty(kTagTextProperty, tagText);
    f.setForeground(QBrush(kTagColour));
    // TagTextObjectHandler measures and draws with the font it finds in the format, so the
    // editor's font has to travel along.
    f.setFont(font());
    return f;
}

QList<TaggableTextEdit::TagSpan> TaggableTextEdit::findTags(const QString& text) const
{
    // Spans count from the start of the text, with one character per line break, which is also how
    // document positions count. In reference mode they are grouped by name, not sorted by
    // position.
    QList<TagSpan> tags;
    if (m_highlightMode == HighlightByReferences) {
        for (const QString& name : m_references) {
            const QString needle = QLatin1Char('@') + name;
            for (int r = text.indexOf(needle, 0, Qt::CaseSensitive); r >= 0;
                 r = text.indexOf(needle, r + needle.size(), Qt::CaseSensitive)) {
                const int after = r + needle.size();
                // With the name "cat", the text "@cat @cats" gives one tag at 0: the second hit is
                // followed by "s". "a@cat" gives none, while "@cat_2" does contain the tag "@cat",
                // since "_" ends a name here.
                if ((r == 0 || isTagBound(text.at(r - 1))) && (after >= text.size() || isTagBound(text.at(after))))
                    tags.append({r, int(needle.size()), needle});
            }
        }
        return tags;
    }
    auto it = m_tagRe.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString tag = m.captured(0);
        int start = m.capturedStart(0);
        // For "see @ref1" the default pattern matches " @ref1" at 3; the span becomes "@ref1" at
        // 4.
        if (!tag.isEmpty() && tag.at(0).isSpace()) {
            tag = tag.trimmed();
            ++start;
        }
        // A pattern set from outside may match anything; matches that do not begin with "@" are
        // dropped.
        if (tag.startsWith(QLatin1Char('@')))
            tags.append({start, int(tag.size()), tag});
    }
    return tags;
}

// Formats live in the block layouts, as a syntax highlighter's do: they are drawn
// but are no document edits, so undo and redo only ever see the user's typing.
void TaggableTextEdit::rescanAndApplyFormats()
{
    // Turns away a nested call made while formats are being written.
    if (m_applying)
        return;
    m_applying = true;
    m_tags = findTags(toPlainText());
    const QTextCharFormat base = baseFormat();
    QTextDocument* doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // The base range covers the whole block and comes first, so the tag ranges after it win
        // where they overlap. Layout formats count from the block's start: a tag at 14 in a block
        // at 10 goes to 4.
        QVector<QTextLayout::FormatRange> ranges{{0, b.length(), base}};
        for (const TagSpan& t : qAsConst(m_tags))
            if (t.start >= b.position() && t.start + t.length <= b.position() + b.length())
                ranges.append({t.start - b.position(), t.length, tagFormat(t.text)});
        // Blocks whose formats stay the same are left alone, which spares them a new layout and
        // repaint at every keystroke.
        if (b.layout()->formats() != ranges) {
            b.layout()->setFormats(ranges);
            doc->markContentsDirty(b.position(), b.length());
        }
    }
    m_applying = false;
}

void TaggableTextEdit::applyFormatToTag(int start, int length, const QString& tagText)
{
    QTextBlock b = document()->findBlock(start);
    if (!b.isValid() || length <= 0)
        return;
    // Adds one tag without searching the text. It lasts until the next rescan, which rebuilds both
    // m_tags and the block formats from findTags().
    m_tags.append({start, length, tagText});
    auto ranges = b.layout()->formats();
    ranges.append({start - b.position(), length, tagFormat(tagText)});
    b.layout()->setFormats(ranges);
    // The flag is put back to its former value, not to false, so a call from within a scan would
    // leave that scan protected.
    const bool applying = m_applying;
    m_applying = true;
    document()->markContentsDirty(start, length);
    m_applying = applying;
}

QString TaggableTextEdit::tagAt(int position) const
{
    // The end is exclusive: a tag at 4 of length 5 covers 4 to 8. Callers holding a caret pass the
    // position before it, so a caret just behind the last character still finds the tag.
    for (const TagSpan& t : m_tags)
        if (position >= t.start && position < t.start + t.length)
            return t.text;
    return QString();
}

void TaggableTextEdit::onDocumentContentsChange(int, int, int)
{
    if (m_applying || m_replacingText)
        return;
    // Rescanned before the signal goes out, so a listener that calls tagAt() sees tags that fit
    // the new text.
    rescanAndApplyFormats();
    emit plainTextChanged(toPlainText());
}

bool TaggableTextEdit::event(QEvent* e)
{
    // The formats hold copies of the parent's text colour and the editor's font, so they must be
    // rebuilt when either may have changed. The event still goes on to QTextEdit.
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::FontChange:
        rescanAndApplyFormats();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        rescanAndApplyFormats();
        viewport()->update();
        break;
    default:
        break;
    }
    return QTextEdit::event(e);
}

void TaggableTextEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        QTextCursor c = cursorForPosition(e->pos());
        // The character before the caret is tested, so a click in a tag or right behind it opens
        // the menu, while one right before it is an ordinary click. The press is not passed on, so
        // no drag selection starts from a tag.
        if (c.position() > 0 && !tagAt(c.position() - 1).isEmpty()) {
            c.clearSelection();
            setTextCursor(c);
            showReferenceMenu();
            return;
        }
    }
    QTextEdit::mousePressEvent(e);
}

void TaggableTextEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Shortcuts (select all, copy, undo) carry control characters but insert nothing.
    const bool shortcut = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Backspace and Delete also carry text in their events but only remove characters, so they
    // must keep working at the limit.
    if (m_maxLength > 0 && !t.isEmpty() && !shortcut && e->key() != Qt::Key_Backspace
        && e->key() != Qt::Key_Delete) {
        const QTextCursor c = textCursor();
        const int selected = c.selectionEnd() - c.selectionStart();
        const int fits = room(t.size(), selected);
        // Text that fits in part is sent on as a shortened copy of the event; if nothing fits, the
        // key press is dropped and a selection stays.
        if (fits < t.size()) {
            if (fits > 0) {
                QKeyEvent cut(e->type(), e->key(), e->modifiers(), t.left(fits), e->isAutoRepeat(), e->count());
                QTextEdit::keyPressEvent(&cut);
            }
            return;
        }
    }
    // Tested before the base class inserts the "@", since afterwards the character before the
    // caret would be the "@" itself. The menu waits for the event loop, when the caret has moved.
    if (t == QLatin1String("@") && atWordStart(textCursor())) {
        QTextEdit::keyPressEvent(e);
        QTimer::singleShot(0, this, &TaggableTextEdit::showReferenceMenu);
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// Input methods (IBus, Fcitx) commit text here instead of through key presses.
void TaggableTextEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    const QTextCursor c = textCursor();
    const bool menu = commit == QLatin1String("@") && atWordStart(c);
    if (m_maxLength > 0 && !commit.isEmpty()) {
        // A commit replaces the selection and, on request, some characters around the caret; both
        // make room for the new text.
        const int replaced = c.selectionEnd() - c.selectionStart() + qMax(0, e->replacementLength());
        const int fits = room(commit.size(), replaced);
        if (fits < commit.size()) {
            // Sent on even when nothing fits, with an empty commit string, so the base class still
            // takes over the new preedit text and does not keep a stale one.
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(commit.left(fits), e->replacementStart(), e->replacementLength());
            QTextEdit::inputMethodEvent(&cut);
            return;
        }
    }
    QTextEdit::inputMethodEvent(e);
    if (menu)
        QTimer::singleShot(0, this, &TaggableTextEdit::showReferenceMenu);
}

void TaggableTextEdit::paintEvent(QPaintEvent* e)
{
    // The base class paints first; the placeholder goes on top of its result.
    QTextEdit::paintEvent(e);
    QPainter painter(viewport());
    paintPlaceholder(painter);
}

void TaggableTextEdit::paintPlaceholder(QPainter& painter)
{
    if (m_placeholder.isEmpty() || !document()->isEmpty() || hasFocus())
        return;
    QColor c = palette().color(QPalette::Disabled, QPalette::Text);
    c.setAlpha(130);
    painter.setPen(c);
    painter.setFont(font());
    painter.drawText(placeholderRect(), kPlaceholderFlags, shownPlaceholder());
}

QRect TaggableTextEdit::placeholderRect() const
{
    return viewport()->rect().adjusted(2, 4, -2, 0);
}

QString TaggableTextEdit::shownPlaceholder() const
{
    // A narrow box (a small window, a longer translation) must not cut the
    // text at its edge.
    const QRect room = placeholderRect();
    const QFontMetrics metrics(font());
    // Measured with the flags that paintPlaceholder() draws with, so the wrapping tested here is
    // the wrapping shown.
    const QRect needed = metrics.boundingRect(room, kPlaceholderFlags, m_placeholder);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return m_placeholder;
    return metrics.elidedText(m_placeholder, Qt::ElideRight, room.width());
}

void TaggableTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Pasted and dropped content both come through here, and only its plain text is used. When
    // nothing fits, the selection is kept.
    if (!source || !source->hasText())
        return;
    QTextCursor c = textCursor();
    const QString text = source->text();
    const int fits = room(text.size(), c.selectionEnd() - c.selectionStart());
    if (fits <= 0)
        return;
    c.insertText(text.left(fits));
    setTextCursor(c);
}

QSizeF TagTextObjectHandler::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    // The size must come from the same font and text that drawObject() uses, or the tag would
    // overlap its neighbours or leave a gap.
    const QFont font = format.isCharFormat() ? format.toCharFormat().font() : QFont();
    const QFontMetricsF fm(font);
    return QSizeF(fm.horizontalAdvance(format.stringProperty(TaggableTextEdit::kTagTextProperty)), fm.height());
}

void TagTextObjectHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                      const QTextFormat& format)
{
    // The painter is shared with the rest of the document, so pen, font and render hint are put
    // back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor colour = kTagColour;
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        colour = format.foreground().color();
    painter->setPen(colour);
    if (format.isCharFormat())
        painter->setFont(format.toCharFormat().font());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      format.stringProperty(TaggableTextEdit::kTagTextProperty));
    painter->restore();
}

} // namespace tl
