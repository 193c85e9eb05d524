// The main window and its dialogs in English and in German, at the first
// start's 900 x 530 and at full screen: what they show fits where it is
// shown, with nothing pushed under a scroll bar or cut at a border.

#include "dialog_edit_prompt.h"
#include "fake_ai_proxy.h"
#include "main_window.h"
#include "main_window/signed_in_window.h"
#include "modal_driver.h"
#include "prompt_box.h"
#include "scrollarea_with_events.h"
#include "taggable_text_edit.h"
#include "caption_room.h"
#include "wait_until.h"
#include "window_language.h"

#include "tl/widgets/button_round_vireo.h"

#include "tl/app/languages.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSettings>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <memory>

namespace window_texts_fit_test {
using vireo_test::window_language;

QString describe(QWidget const* w)
{
    QString text;
    // Only buttons contribute a caption; for other widgets the quotes stay empty and the class and
    // object name have to identify them.
    if (auto const* button = qobject_cast<QAbstractButton const*>(w))
        text = button->text();
    return QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(w->metaObject()->className()), text,
                                              w->objectName());
}

// Every widget shown in the bar lies across inside the bar's viewport: none
// reaches under the scroll bar or past the bar's edge.
QStringList sticking_out(QScrollArea* bar)
{
    QStringList out;
    QWidget* viewport = bar->viewport();
    QWidget* content = bar->widget();
    // A bar without content counts as a finding, as an empty result would read as success.
    if (!content)
        return {QStringLiteral("no content")};
    QList<QWidget*> widgets = content->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the content widget is added by hand.
    widgets.prepend(content);
    for (QWidget* w : widgets) {
        // Asks whether the widget would show along with the content, so hidden parts do not count.
        // Windows of their own are not placed inside the bar.
        if (!w->isVisibleTo(content) || w->isWindow())
            continue;
        // Measured in the viewport's coordinates, so an offset from horizontal scrolling counts
        // too.
        int const left = w->mapTo(viewport, QPoint(0, 0)).x();
        // One past the last pixel: a widget at x 10 that is 190 wide ends at 200 and just fits a
        // viewport 200 wide.
        int const right = left + w->width();
        if (left < 0 || right > viewport->width())
            out << QStringLiteral("%1 spans x %2..%3 in a viewport %4 wide")
                       .arg(describe(w))
                       .arg(left)
                       .arg(right)
                       .arg(viewport->width());
    }
    return out;
}

using vireo_test::caption_room;

// The captions of the shown round and plain buttons under root that do not fit their room.
QStringList cut_captions(QWidget* root)
{
    QStringList out;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        // Compares the exact class, so subclasses of QPushButton are left out unless they are
        // round buttons.
        bool const plain = b->metaObject() == &QPushButton::staticMetaObject;
        if (b->text().isEmpty() || !b->isVisibleTo(root) || (!plain && !qobject_cast<button_round_vireo*>(b)))
            continue;
        int const needed = b->fontMetrics().horizontalAdvance(b->text());
        if (needed > caption_room(b))
            out << QStringLiteral("\"%1\" needs %2 px, has %3 (button %4 x %5)")
                       .arg(b->text())
                       .arg(needed)
                       .arg(caption_room(b))
                       .arg(b->width())
                       .arg(b->height());
    }
    return out;
}

// One run of the window tests: the language code and the window size.
struct window_case
{
    char const* language;
    QSize size;
};

// Opens a new main window for each test in the language and size of its parameter, starting from
// empty settings.
class WindowTextsFit : public ::testing::TestWithParam<window_case>
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        // Comes after the clearing, which would wipe the stored language, and before the window,
        // so that its texts are translated as it is built.
        language = std::make_unique<window_language>(QString::fromLatin1(GetParam().language));
        window = std::make_unique<MainWindow>();
        window->resize(GetParam().size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A resize may take effect late, so the size is waited for before anything is measured.
        EXPECT_EVENTUALLY(window->size() == GetParam().size && window->display_ready, 5000);
        // Layouts and scroll bars settle in posted events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the translators: removing a translator sends a language change to
        // the windows that still exist.
        window.reset();
        language.reset();
        QSettings().clear();
    }

    // Declared before the window, so that even without TearDown the window would be destroyed
    // first.
    std::unique_ptr<window_language> language;
    std::unique_ptr<MainWindow> window;
};

TEST_P(WindowTextsFit, both_side_bars_show_their_content_whole)
{
    // Both bars are dereferenced below, so the test stops here if one is missing.
    ASSERT_TRUE(window->sidebar_right && window->sidebar_left_scroll);
    QStringList const right = sticking_out(window->sidebar_right);
    EXPECT_TRUE(right.isEmpty()) << "right side bar:\n  " << right.join("\n  ").toStdString();
    QStringList const left = sticking_out(window->sidebar_left_scroll);
    EXPECT_TRUE(left.isEmpty()) << "left side bar:\n  " << left.join("\n  ").toStdString();
}

TEST_P(WindowTextsFit, side_bar_captions_and_the_prompt_hint_are_whole)
{
    // The casts give both pointers the same type, which a braced list in a range loop needs.
    for (QScrollArea* bar : {static_cast<QScrollArea*>(window->sidebar_right),
                             static_cast<QScrollArea*>(window->sidebar_left_scroll)}) {
        QStringList const cut = cut_captions(bar->widget());
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    }
    tl::TaggableTextEdit* prompt = window->prompt_box->editor();
    ASSERT_TRUE(prompt);
    QString const hint = prompt->shownPlaceholder();
    QRect const room = prompt->placeholderRect();
    // Lays out the hint in the editor's own rectangle with the editor's own flags, so the result
    // is the space that the hint really takes up.
    QRect const needed = prompt->fontMetrics().boundingRect(room, tl::TaggableTextEdit::kPlaceholderFlags, hint);
    // An empty hint would fit any room, so the size checks alone would not notice it.
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_LE(needed.width(), room.width()) << hint.toStdString();
    EXPECT_LE(needed.height(), room.height()) << hint.toStdString();
    // The hint may be shortened, but then it has to end in an ellipsis (U+2026) so that the reader
    // can tell.
    EXPECT_TRUE(hint == prompt->placeholderText() || hint.endsWith(QChar(0x2026))) << hint.toStdString();
}

// Names the runs after their parameters, such as "en_900x530"; test names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, WindowTextsFit,
                         ::testing::Values(window_case{"en", {900, 530}}, window_case{"en", {1920, 1080}},
                                           window_case{"de", {900, 530}}, window_case{"de", {1920, 1080}}),
                         [](::testing::TestParamInfo<window_case> const& info) {
                             return std::string(info.param.language) + "_" +
                                    std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height());
                         });

// Sets up only the settings and the language. The dialogs and the window are locals of the test,
// so they are gone before TearDown removes the translators.
class DialogTextsFit : public ::testing::TestWithParam<char const*>
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue("start_tour", false);
        language = std::make_unique<window_language>(QString::fromLatin1(GetParam()));
    }
    void TearDown() override
    {
        language.reset();
        QSettings().clear();
    }
    std::unique_ptr<window_language> language;
};

TEST_P(DialogTextsFit, edit_prompt_and_assistant_captions_are_whole)
{
    DialogEditPrompt edit({"Animals"}, "Animals", false, {{"id-a", "Nano Banana Pro"}}, {{1, 1}});
    edit.setWindowTitleForEdit();
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QStringList cut = cut_captions(&edit);
    EXPECT_TRUE(cut.isEmpty()) << "edit prompt:\n" << cut.join("\n").toStdString();
    edit.hide();

    // Declared before the window, so that it outlives the window that was opened with it.
    vireo_test::fake_ai_proxy fake;
    std::unique_ptr<MainWindow> window;
    ASSERT_TRUE(vireo_test::open_signed_in_window(window, fake));
    vireo_test::modal_driver driver;
    bool seen = false;
    // The handler has to be in place before the dialog opens, because the call below returns only
    // after the dialog has been closed.
    driver.then([&](QDialog& dialog) {
        seen = true;
        cut = cut_captions(&dialog);
        // Ends the dialog's event loop; without it show_prompt_assistant() would not return.
        dialog.reject();
    });
    window->show_prompt_assistant();
    // If no dialog came up, cut would still hold the result from the edit prompt, so its emptiness
    // alone proves nothing.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cut.isEmpty()) << "prompt assistant:\n" << cut.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsFit, ::testing::Values("en", "de"));

// The question before a Replace with another model: one paragraph that the
// box wraps where it needs to, never inside a model's name.
TEST(ModelRecommendation, IsOneParagraphThatNeverSplitsAModelName)
{
    for (char const* code : {"en", "de"}) {
        // Lives for one pass of the loop, so the translators of one language are gone before the
        // next begins.
        window_language const language{QString::fromLatin1(code)};
        QString const text = MainWindow::model_recommendation_text();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << code << ": " << text.toStdString();
        // A percent sign left in the text would point to a placeholder that was never filled in.
        EXPECT_FALSE(text.contains(QLatin1Char('%'))) << code << ": " << text.toStdString();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        QSet<int> breaks; // where a new line may begin
        // Starts after position 0 and stops before the end of the text, as neither splits
        // anything. toNextBoundary() gives -1 when there are no more boundaries, which ends the
        // loop as well.
        for (int at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
            breaks.insert(at);
        // The text as read (without invisible joiners, no-break spaces as
        // spaces) and where each of its characters stands in the text.
        QString read;
        // from[k] is the position in text of character k of read. The two drift apart by one with
        // each joiner skipped.
        QVector<int> from;
        for (int i = 0; i < text.size(); ++i) {
            // U+2060, the word joiner, is invisible and forbids a line break; left in, it would
            // keep a name from being found.
            if (text.at(i) == QChar(0x2060))
                continue;
            read += text.at(i) == QChar(0x00A0) ? QChar(' ') : text.at(i);
            from << i;
        }
        // The names are searched for in read, but the breaks are positions in text, so each match
        // is mapped back through from.
        for (QString const name : {"Nano Banana Pro", "Flux.3"}) {
            int const first = read.indexOf(name);
            EXPECT_GE(first, 0) << code << ": " << name.toStdString();
            for (int i = first; i >= 0; i = read.indexOf(name, i + 1))
                for (int at = from[i] + 1; at <= from[i + name.size() - 1]; ++at)
                    EXPECT_FALSE(breaks.contains(at))
                        << code << ": a line may end in \"" << text.left(at).right(12).toStdString() << "\"";
        }
    }
}

} // namespace window_texts_fit_test
