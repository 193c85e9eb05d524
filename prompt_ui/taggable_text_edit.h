#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTextEdit>
#include <QTextObjectInterface>

class QMenu;
class QMimeData;

namespace tl {

enum HighlightMode
{
    HighlightByPattern = 0,    // tags are whatever the tagging pattern matches
    HighlightByReferences = 1, // tags are "@" + one of the reference names
};

// Plain-text prompt editor. "@name" references to input images are drawn brighter than
// the rest of the text, offered in a menu after a typed "@", and kept under the
// maximum length whichever way the text arrives.
class TaggableTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    // Object type and property that mark the characters of a tag.
    static constexpr int kTagObjectType = QTextFormat::UserObject + 42;
    static constexpr int kTagTextProperty = QTextFormat::UserProperty + 1;
    static const QString kDefaultTagPattern;

    explicit TaggableTextEdit(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return m_placeholder; }
    // Where the placeholder is drawn in the viewport, and its text as drawn
    // there: wrapped at words, on one elided line when the lines do not fit.
    QRect placeholderRect() const;
    QString shownPlaceholder() const;
    static constexpr int kPlaceholderFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    void setTaggingRegex(const QRegularExpression& re);
    void setReferences(const QStringList& references);
    QStringList references() const { return m_references; }
    void setHighlightMode(HighlightMode mode);
    HighlightMode highlightMode() const { return m_highlightMode; }
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }

    // Digits of every "@refN" in order of first appearance, each once.
    QStringList extractReferenceTags() const;

    void insertReference(const QString& name);
    void showReferenceMenu();
    QMenu* referenceMenu() const { return m_menu; }

    // Tag text of the tag covering the character at position, or empty.
    QString tagAt(int position) const;

    void rescanAndApplyFormats();
    void applyFormatToTag(int start, int length, const QString& tagText);
    void paintPlaceholder(QPainter& painter);

signals:
    void plainTextChanged(const QString& text);

public slots:
    void onDocumentContentsChange(int pos, int removed, int added);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    struct TagSpan
    {
        int start;
        int length;
        QString text;
    };
    QList<TagSpan> findTags(const QString& text) const;
    QTextCharFormat baseFormat() const;
    QTextCharFormat tagFormat(const QString& tagText) const;
    // How many of `wanted` characters fit when `replaced` characters make way for them.
    int room(int wanted, int replaced) const;
    bool atWordStart(const QTextCursor& cursor) const;
    void replaceRange(int from, int to, QString text);

    QRegularExpression m_tagRe;
    bool m_applying = false;
    QString m_placeholder;
    QStringList m_references;
    QMenu* m_menu = nullptr;
    HighlightMode m_highlightMode = HighlightByPattern;
    int m_maxLength = 0;
    bool m_replacingText = false; // setPlainText notifies once, itself
    QList<TagSpan> m_tags;        // from the last rescan, in document positions
};

// Draws an object-replacement character that carries the tag format as its tag text.
class TagTextObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override;
};

} // namespace tl
