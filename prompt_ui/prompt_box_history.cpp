// The prompt history: rows the owner adds to the frame's pop-up, each led by a
// button whose caption shows the start of a stored prompt on two lines.

#include "prompt_box.h"

#include "tl/widgets/clear_layout.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tl {

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// How many words from `first` on fit into `available` pixels, one space between words.
int fittingWords(const QStringList& words, int first, const QFontMetrics& fm, int available)
{
    const int space = fm.horizontalAdvance(QLatin1Char(' '));
    int width = 0;
    int count = 0;
    // Widths 40, 30 and 50 with a space of 5 and 80 available: the total goes 40, 75, 130, so two
    // words fit.
    for (int i = first; i < words.size(); ++i) {
        const int add = fm.horizontalAdvance(words[i]) + (count > 0 ? space : 0);
        // Stopping at the first word that does not fit keeps the run unbroken; a first word that
        // is too wide gives 0.
        if (width + add > available)
            break;
        width += add;
        ++count;
    }
    return count;
}

// Makes room for the ellipsis by dropping the last word, unless it is the only one.
QString elided(QString line)
{
    const int space = line.lastIndexOf(QLatin1Char(' '));
    // "make the bed" becomes "make the…", while "bed" alone keeps its text and becomes "bed…".
    if (space > 0)
        line.truncate(space);
    return line + kEllipsis;
}

QStringList wordsOf(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Builds the caption and stores its source as properties: refreshPopupLayout() wraps fullText
// again at a new width, and removePopupButtons() finds the row by seed.
void PromptBox::configurePopupButton(QAbstractButton* button, const QString& fullText, const QString& seed)
{
    if (!button || !m_combo)
        return;
    button->setProperty("seed", seed);
    button->setProperty("fullText", fullText);
    // A frame 300 wide leaves 230 for text, and a very narrow one still 50.
    const int available = qMax(m_combo->width(), 120) - 70;
    const QFontMetrics fm(button->font());
    button->setFixedHeight(fm.lineSpacing() + 2 * fm.height() + 2);

    const QStringList lines = fullText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString first, second;
    if (lines.size() == 1) {
        const QStringList words = wordsOf(lines[0]);
        if (words.isEmpty()) {
            button->setText(fullText);
            return;
        }
        const int n1 = fittingWords(words, 0, fm, available);
        first = words.mid(0, n1).join(QLatin1Char(' '));
        // One stored line runs on into the second row. With 10 words, 4 fitting the first row and
        // 3 the second, words 8 to 10 are left over, so the second row drops word 7 as well to end
        // in the ellipsis.
        if (n1 < words.size()) {
            const int n2 = fittingWords(words, n1, fm, available);
            second = words.mid(n1, n2).join(QLatin1Char(' '));
            if (n1 + n2 < words.size())
                second = elided(second);
        }
    } else if (lines.size() >= 2) {
        // With several stored lines each row shows its own line and nothing flows over. A third
        // line adds an ellipsis to the second row even when that row fits.
        const QStringList words1 = wordsOf(lines[0]);
        const QStringList words2 = wordsOf(lines[1]);
        const int n1 = fittingWords(words1, 0, fm, available);
        const int n2 = fittingWords(words2, 0, fm, available);
        first = words1.mid(0, n1).join(QLatin1Char(' '));
        second = words2.mid(0, n2).join(QLatin1Char(' '));
        if (n1 < words1.size())
            first = elided(first);
        if (n2 < words2.size() || lines.size() > 2)
            second = elided(second);
    }
    // Text that is empty or made of line breaks alone leaves both rows empty and is shown as it
    // is.
    QString caption = fullText;
    if (!first.isEmpty() && !second.isEmpty())
        caption = first + QLatin1Char('\n') + second;
    else if (!first.isEmpty())
        caption = first;
    else if (!second.isEmpty())
        caption = second;
    button->setText(caption);
}

void PromptBox::refreshPopupLayout()
{
    if (!m_combo || !m_combo->containerLayout())
        return;
    QVBoxLayout* rows = m_combo->containerLayout();
    // Captions are wrapped again only when the frame's width has changed; a row added in between
    // keeps the caption it came with.
    if (m_combo->width() != m_historyRowWidth) {
        m_historyRowWidth = m_combo->width();
        for (int i = 0; i < rows->count(); ++i) {
            auto* row = qobject_cast<QHBoxLayout*>(rows->itemAt(i)->layout());
            if (!row || row->count() == 0)
                continue;
            auto* button = qobject_cast<QAbstractButton*>(row->itemAt(0)->widget());
            if (button && button->property("fullText").isValid())
                configurePopupButton(button, button->property("fullText").toString(),
                                     button->property("seed").toString());
        }
        m_combo->containerWidget()->updateGeometry();
        m_combo->containerWidget()->adjustSize();
    }
    QWidget* window = m_combo->popupWindow();
    // A closed window gets its size when m_combo opens it.
    if (!window || !window->isVisible())
        return;
    int limit = 500;
    if (QWindow* focus = QGuiApplication::focusWindow())
        if (QScreen* screen = focus->screen())
            limit = qMin(screen->geometry().height() / 3, 600);
    const QSize hint = rows->sizeHint();
    window->resize(qMax(m_combo->width(), hint.width()), qMin(hint.height(), limit));
}

void PromptBox::showPopup()
{
    // Captions are wrapped before anything is measured, because the combo takes the window's size
    // from the rows' size hint.
    refreshPopupLayout();
    m_combo->containerWidget()->adjustSize();
    m_combo->showPopup();
}

void PromptBox::removePopupButtons(const QSet<QString>& seeds)
{
    if (seeds.isEmpty() || !m_combo)
        return;
    QVBoxLayout* rows = m_combo->containerLayout();
    // From the end, so that a removal does not shift the rows still to be visited.
    for (int i = rows->count() - 1; i >= 0; --i) {
        QLayoutItem* item = rows->itemAt(i);
        QLayout* row = item->layout();
        if (!row)
            continue;
        bool match = false;
        // A widget without a seed reads as an empty string, so isValid() keeps it from matching an
        // empty seed in the set.
        for (int k = 0; k < row->count() && !match; ++k)
            if (QWidget* w = row->itemAt(k)->widget())
                match = seeds.contains(w->property("seed").toString()) && w->property("seed").isValid();
        if (!match)
            continue;
        tl::clear_layout(row);
        m_combo->remove_and_delete_item(item);
    }
}

} // namespace tl
