// One walk over the windows, dialogs and pop-ups in English and German, at
// the first start's 900 x 530 and at full screen: no shown caption is wider
// than the room its widget gives it unless its tool tip carries the whole
// text, and no two shown siblings lie over one another.

#include "dialog_edit_category.h"
#include "fake_ai_proxy.h"
#include "main_window.h"
#include "main_window/signed_in_window.h"
#include "modal_driver.h"
#include "popup_combos.h"
#include "caption_room.h"
#include "wait_until.h"
#include "window_language.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/native_button_combobox.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace window_walk_test {
using vireo_test::window_language;

// The text is passed in, because the caller knows which caption it measured; checks without one
// pass an empty string.
QString describe(QWidget const* w, QString const& text)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// A caption as it reads: mnemonic marks gone, "&&" a single "&".
QString read_text(QString text)
{
    // Parks each "&&" as a private-use character, so that removing the single marks does not take
    // it too: "Save && &Close" becomes "Save & Close".
    text.replace(QLatin1String("&&"), QChar(0xE000));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

using vireo_test::caption_room;

// What a label's text needs across and down: rich text laid out as the label
// lays it out, plain text line by line, wrapped at the label's width when it
// wraps words (a word longer than the width still sticks out).
QSize label_needs(QLabel* label, int room_width)
{
    QString const text = label->text();
    // With AutoText the label decides by the look of the text, so the same test is used here.
    bool const rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A document has a margin by default, which would be added to the size of the text.
        document.setDocumentMargin(0);
        document.setHtml(text);
        // Without word wrap no width is set, so lines break only where the markup breaks them.
        if (label->wordWrap())
            document.setTextWidth(room_width);
        // Rounded up, since a text 100.2 pixels wide does not fit into 100.
        return {int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height()))};
    }
    QFontMetrics const metrics = label->fontMetrics();
    int const flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    // Without word wrap the rectangle is made so wide that only the line breaks in the text count.
    // The height is generous in both cases, so the result is what the text needs and not what it
    // gets.
    QRect const needed = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room_width : 100000, 100000),
                                              flags | Qt::AlignLeft | Qt::AlignTop, read_text(text));
    return needed.size();
}

// A caption wider than its room fails unless the widget's tool tip carries
// the whole text.
void check_caption(QWidget* w, QString const& text, int needed, int room, QStringList& out)
{
    // The tool tip may say more than the caption, but it has to contain it in full.
    if (text.isEmpty() || needed <= room || w->toolTip().contains(text))
        return;
    out << QStringLiteral("%1 needs %2 px, has %3, no tool tip with its text").arg(describe(w, text)).arg(needed).arg(room);
}

// Between the text of one table cell and the next in its row there is room
// for two spaces: a shortcut does not run into its description.
void check_tables(QTextEdit* edit, QStringList& out)
{
    QTextDocument* document = edit->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // Taken from the document's own font, so the gap grows with it: with a space 4 pixels wide it
    // is 8.
    int const gap = 2 * QFontMetrics(document->defaultFont()).horizontalAdvance(QLatin1Char(' '));
    // The leftmost and rightmost pixel that text reaches in a cell, over all its blocks and lines,
    // in the document's coordinates.
    auto text_span = [&](QTextTableCell const& cell) {
        // Starts the wrong way round, so a cell without text returns right < left and can be told
        // apart.
        qreal left = 1e9, right = -1e9;
        for (QTextBlock block = document->findBlock(cell.firstPosition());
             block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
            QRectF const box = layout->blockBoundingRect(block);
            QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                QTextLine const line = lines->lineAt(i);
                // An empty line has a position but no text, and would stretch the span for
                // nothing.
                if (line.textLength() == 0)
                    continue;
                left = std::min(left, box.x() + line.x());
                // Uses the natural width, because the line's own width is the space it was given
                // and not what its text fills.
                right = std::max(right, box.x() + line.x() + line.naturalTextWidth());
            }
        }
        return std::pair{left, right};
    };
    // Looks at tables directly in the root frame; a table nested inside another is not visited.
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column + 1 < table->columns(); ++column) {
                QTextTableCell const cell = table->cellAt(row, column);
                QTextTableCell const next = table->cellAt(row, column + 1);
                auto const [left, right] = text_span(cell);
                auto const [next_left, next_right] = text_span(next);
                // There is no distance to measure if either cell is empty.
                if (right < left || next_right < next_left)
                    continue;
                // The cursor only fetches the cell's text for the message.
                QTextCursor cursor(document);
                cursor.setPosition(cell.firstPosition());
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                // If the text ends at 100 and the next begins at 106, a gap of 8 is missed and 6
                // is reported. Text that overlaps gives a negative number.
                if (next_left - right < gap)
                    out << QStringLiteral("%1: table cell \"%2\" ends %3 px before the next")
                               .arg(describe(edit, QString()), cursor.selectedText())
                               .arg(next_left - right);
            }
    }
}

// Picks the measurement by the kind of widget. The first cast that succeeds decides, so the
// general QComboBox branch gets only boxes that no branch above has claimed; widgets of other
// kinds pass unchecked.
void check_widget(QWidget* w, QStringList& out)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Without text, as in a label that shows a picture, there is nothing to measure.
        if (label->text().isEmpty())
            return;
        int const margin = label->margin();
        // The label's margin lies inside its contents rectangle, so it is taken off on all four
        // sides.
        QRect const room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        QSize const needed = label_needs(label, room.width());
        check_caption(w, label->text(), needed.width(), room.width(), out);
        // A wrapped text that lacks room grows downwards instead of across, so the width check
        // alone would miss it.
        if (label->wordWrap() && needed.height() > room.height() && !label->toolTip().contains(label->text()))
            out << QStringLiteral("%1 needs %2 px down, has %3").arg(describe(w, label->text())).arg(needed.height()).arg(room.height());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Mnemonic marks take no room on the button, so they are removed before measuring.
        QString const text = read_text(button->text());
        check_caption(w, text, button->fontMetrics().horizontalAdvance(text), caption_room(button), out);
    } else if (auto* dropdown = qobject_cast<tl::native_button_combobox*>(w)) {
        // The window's drop-down faces draw their caption from 20 pixels in to 31 before the right edge.
        check_caption(w, dropdown->text, dropdown->fontMetrics().horizontalAdvance(dropdown->text), dropdown->width() - 51, out);
    } else if (auto* painted = qobject_cast<tl::PaintedCombo*>(w)) {
        // Takes off the same 20 pixels on the left and 31 on the right as above, 51 in all.
        check_caption(w, painted->text, painted->fontMetrics().horizontalAdvance(painted->text), painted->width() - 51, out);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The option is filled by hand: initFrom() copies only what widgets have in common, and
        // the style needs the option to say where the edit field lies.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        QRect const field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        int room = field.width();
        // An icon shares the field with the text, so its width and a gap of 4 pixels are taken off
        // the room.
        if (!combo->itemIcon(combo->currentIndex()).isNull())
            room -= combo->iconSize().width() + 4;
        check_caption(w, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()), room, out);
    } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
        check_tables(edit, out);
    }
}

// Searches nested layouts too, because a widget placed by an inner layout is still a child of the
// same parent. Spacers are neither widget nor layout and fall through.
bool holds(QLayout* layout, QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && holds(item->layout(), w)))
            return true;
    }
    return false;
}

// Shown siblings that their parent's layout places and whose rectangles share
// pixels: the layout had less room than they need. (Widgets placed by hand
// over others, badges and overlays, are meant to lie on top.)
void check_siblings(QWidget* parent, QStringList& out)
{
    // Without a layout every child was placed by hand, so overlaps say nothing.
    if (!parent->layout())
        return;
    QList<QWidget*> shown;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Keeps only children that take up pixels in the parent; a window of its own, a hidden
        // child or one of size zero cannot cover a sibling.
        if (w && !w->isWindow() && w->isVisible() && !w->size().isEmpty() && holds(parent->layout(), w))
            shown << w;
    }
    // Each pair is compared once. Siblings that only touch do not count: one at x 0 that is 100
    // wide and one at x 100 share no pixel.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                out << QStringLiteral("%1 at (%2,%3 %4x%5) lies over %6 at (%7,%8 %9x%10)")
                           .arg(describe(shown[i], QString()))
                           .arg(shown[i]->x()).arg(shown[i]->y()).arg(shown[i]->width()).arg(shown[i]->height())
                           .arg(describe(shown[j], QString()))
                           .arg(shown[j]->x()).arg(shown[j]->y()).arg(shown[j]->width()).arg(shown[j]->height());
}

// Checks root and everything shown inside it, and returns one line per finding; an empty list
// means that nothing was found.
QStringList walk(QWidget* root)
{
    QStringList out;
    // Pending layout requests are posted events, so they are delivered first; otherwise old
    // geometry would be measured.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // The root is exempt, since it is usually a window itself. Other windows are left to a
        // walk of their own, and the children of hidden ones count as not visible.
        if (w != root && (w->isWindow() || !w->isVisible()))
            continue;
        check_widget(w, out);
        check_siblings(w, out);
    }
    return out;
}

struct walk_case
{
    char const* language;
    QSize size;
};

// Gives each test a signed-in main window in the language and size of its parameter, and the
// helpers that walk a window or a modal dialog.
class WindowWalk : public ::testing::TestWithParam<walk_case>
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        // Installed before the window is built, so that its captions are in this language from the
        // start.
        language = std::make_unique<window_language>(QString::fromLatin1(GetParam().language));
        ASSERT_TRUE(vireo_test::open_signed_in_window(window, fake));
        window->resize(GetParam().size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EVENTUALLY(window->size() == GetParam().size && window->display_ready, 5000);
    }
    void TearDown() override
    {
        // The window is destroyed while its translators are still installed, so it gets no
        // language change on the way out.
        window.reset();
        language.reset();
        QSettings().clear();
    }

    // Reports without stopping the test, so the windows that follow are still walked.
    void expect_clean(char const* what, QWidget* root)
    {
        QStringList const found = walk(root);
        EXPECT_TRUE(found.isEmpty()) << what << ":\n  " << found.join("\n  ").toStdString();
    }

    // Walks the modal dialog that open shows, inside its own event loop.
    void expect_clean_dialog(char const* what, std::function<void()> const& open)
    {
        vireo_test::modal_driver driver;
        bool seen = false;
        // Registered before open() is called, because open() does not return while the dialog is
        // up.
        driver.then([&](QDialog& dialog) {
            seen = true;
            expect_clean(what, &dialog);
            // Closes the dialog so that open() can return, and rejects it so that nothing is
            // accepted in passing.
            dialog.reject();
        });
        open();
        // Without this a dialog that never opened would pass unnoticed, since nothing would have
        // been walked.
        EXPECT_TRUE(seen) << what;
    }

    // Declared first and so destroyed last, after the window that was opened with it.
    vireo_test::fake_ai_proxy fake;
    std::unique_ptr<window_language> language;
    std::unique_ptr<MainWindow> window;
};

TEST_P(WindowWalk, main_window_and_its_pop_ups)
{
    expect_clean("main window", window.get());
    // One pop-up after the other, each closed before the next is opened.
    for (tl::native_button_combobox* dropdown : {window->combo_ai_model, window->combo_aspect_ratio}) {
        ASSERT_TRUE(dropdown);
        dropdown->showPopup();
        QWidget* popup = dropdown->view->window();
        // If the list had no window of its own, the walk would go over the main window again and
        // miss the pop-up.
        ASSERT_TRUE(popup && popup != window.get());
        EXPECT_EVENTUALLY(popup->isVisible(), 5000);
        expect_clean(dropdown == window->combo_ai_model ? "model pop-up" : "ratio pop-up", popup);
        dropdown->hidePopup();
    }
}

TEST_P(WindowWalk, dialogs)
{
    expect_clean_dialog("image system prompt", [this] { window->show_image_system_prompt_dialog(); });
    expect_clean_dialog("prompt assistant", [this] { window->show_prompt_assistant(); });
    expect_clean_dialog("settings", [this] { window->show_settings_dialog(); });
    expect_clean_dialog("about", [this] { window->show_program_info(); });

    // The prompt dialog with the catalogue's models and ratios, as saving to the library opens it.
    expect_clean_dialog("save to library", [this] { window->addCurrentPromptToLibraryFromGui(); });

    // Opened with show() and so not modal: the test goes on at once and can walk it without the
    // driver.
    DialogEditCategory category({"Animals"}, "Animals", window.get());
    category.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&category));
    expect_clean("category", &category);
}

TEST_P(WindowWalk, visual_inspiration)
{
    window->open_visualizer();
    // Read only after open_visualizer(), and checked before use because the pointer may be null.
    QDialog* dialog = window->visualizer_dialog;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    expect_clean("Visual Inspiration", dialog);
}

// Each test runs four times, for both languages at both sizes; the last argument turns the
// parameters into names such as "de_1920x1080".
INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, WindowWalk,
                         ::testing::Values(walk_case{"en", {900, 530}}, walk_case{"en", {1920, 1080}},
                                           walk_case{"de", {900, 530}}, walk_case{"de", {1920, 1080}}),
                         [](::testing::TestParamInfo<walk_case> const& info) {
                             return std::string(info.param.language) + "_" +
                                    std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height());
                         });

} // namespace window_walk_test
