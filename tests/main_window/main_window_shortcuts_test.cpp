/*
 * Drives the main window through simulated keys, mouse, drag and file-open events and checks the
 * state it ends in. The fixture opens b.png between two neighbours, waits until both are decoded
 * and gives the view the focus, so a test starts from a known picture with the keys going to the
 * view. Keys go through one helper to whichever widget has the focus, which is why tests move the
 * focus before pressing. Results are read straight from the window's members, from captured
 * standard output, or from replaced prompts and message boxes that count how often they were
 * asked.
 */
#include "project_window_fixture.h"

#include "widget_thumbnail.h"

#include "tl/app/message_box.h"
#include "tl/widgets/button_combobox.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/navigator_zoom_widget.h"
#include "tl/widgets/text_fields.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPushButton>
#include <QDragEnterEvent>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>

#include <iostream>
#include <sstream>

namespace main_window_shortcuts_test {

// An active window showing b.png of a.png, b.png, c.png, keys going to the view.
struct ShortcutTest : ProjectWindowTest
{
    // The order matters: the pictures must exist before the load, the spy must listen before it,
    // and the window must be active before the view can take the keyboard focus.
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        for (char const* name : {"a.png", "b.png", "c.png"})
            picture(name);
        // Connected before the load, since a neighbour decoded before the spy listens would be
        // missed and the wait below would run out.
        QSignalSpy decoded(&window->image_loader, &tl::background_image_loader_freeimage::signal_image_loaded);
        window->do_load_image(dir.filePath("b.png"));
        ASSERT_EQ(shown(), "b.png");
        // The neighbours are decoded ahead on the loader's thread, which prints
        // to standard output: done before a test captures it.
        auto decoded_ahead = [&decoded] {
            // Argument 1 of the signal is the picture's path. Names are collected rather than
            // signals counted, so b.png's own signal or a repeated one cannot end the wait early.
            QStringList paths;
            for (QList<QVariant> const& args : decoded)
                paths << QFileInfo(args.at(1).toString()).fileName();
            return paths.contains("a.png") && paths.contains("c.png");
        };
        EXPECT_EVENTUALLY(decoded_ahead(), 10000);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view()->setFocus();
    }

    QString shown() const { return QFileInfo(window->image_current_path).fileName(); }
    tl::graphics_view* view() const { return window->image_area->viewer->view; }
    float zoom() const { return window->image_area->viewer->get_zoom_level(); }
    // A key as the window system gives it to the focused widget, with its
    // auto-repeat flag: shortcuts first, then the widget.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        // The target is picked once, so the release goes to the widget that got the press even
        // when the press moved the focus. The window itself takes the key when nothing has the
        // focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        // Return and Enter carry a carriage return as their text, as they do from a real keyboard;
        // the other keys are sent without text.
        QString const text = k == Qt::Key_Return || k == Qt::Key_Enter ? QStringLiteral("\r") : QString();
        QTest::simulateEvent(target, true, k, mods, text, repeat);
        QTest::simulateEvent(target, false, k, mods, text, repeat);
    }
    // The colour line a call printed to standard output (the image loader
    // may print there too).
    template <typename F>
    std::string printed_line(F&& f)
    {
        std::ostringstream out;
        // Redirects the stream buffer of std::cout while f runs, so this catches what is written
        // through std::cout in that time and nothing written past it.
        std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
        f();
        std::cout.rdbuf(previous);
        std::string const text = out.str();
        // Searching from the end drops what was printed before the last colour line:
        // "loaded\ncolor_at_mouse_position: (1,2,3,4)" gives the part from "color_at" on. Without
        // such a line the whole text is returned, so a failed comparison shows what came out
        // instead.
        std::size_t const at = text.rfind("color_at_mouse_position");
        return at == std::string::npos ? text : text.substr(at);
    }
};

TEST_F(ShortcutTest, a_d_left_right_step_in_the_sort_order_and_left_right_do_not_repeat)
{
    // One key press, whether it is an auto-repeat, and the file that must be shown after it.
    struct step
    {
        Qt::Key key;
        bool repeat;
        char const* then;
    };
    // Each row starts from the picture the row before left, beginning at b.png. D goes to c.png
    // and, held, wraps round to a.png; A held wraps back to c.png. Left goes to b.png and its
    // repeat stays there, Right goes to c.png and its repeat stays there, and A ends on b.png.
    step const steps[] = {{Qt::Key_D, false, "c.png"},    {Qt::Key_D, true, "a.png"},     {Qt::Key_A, true, "c.png"},
                          {Qt::Key_Left, false, "b.png"}, {Qt::Key_Left, true, "b.png"},  {Qt::Key_Right, false, "c.png"},
                          {Qt::Key_Right, true, "c.png"}, {Qt::Key_A, false, "b.png"}};
    for (step const& s : steps) {
        key(s.key, Qt::NoModifier, s.repeat);
        EXPECT_EQ(shown(), s.then) << QKeySequence(s.key).toString().toStdString() << (s.repeat ? " held" : "");
    }

    // The thumbnail order decides: oldest-first modification time.
    QDateTime const t0 = QDateTime::currentDateTime().addDays(-1);
    for (auto [name, hours] : {std::pair{"a.png", 2}, {"b.png", 0}, {"c.png", 1}}) {
        QFile f(dir.filePath(name));
        // Setting a file time needs an open file. ReadWrite keeps the contents, whereas WriteOnly
        // alone would empty the picture.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t0.addSecs(3600 * hours), QFileDevice::FileModificationTime));
    }
    QSettings().setValue("thumbnail_sorting", "modification_rev");
    window->settings.setValue("thumbnail_sorting", "modification_rev");
    key(Qt::Key_D);
    EXPECT_EQ(shown(), "c.png");
    key(Qt::Key_D);
    EXPECT_EQ(shown(), "a.png");
}

TEST_F(ShortcutTest, stepping_without_an_image_opens_nothing)
{
    // Just the current path is cleared; the folder still holds three pictures, so a step that
    // ignored the empty path would have something to open.
    window->image_current_path.clear();
    QString const folder_before = window->dir_save;
    key(Qt::Key_D);
    key(Qt::Key_Left);
    EXPECT_TRUE(window->image_current_path.isEmpty());
    EXPECT_EQ(window->dir_save, folder_before);
}

TEST_F(ShortcutTest, escape_ends_a_drawing_tool_before_leaving_full_screen_and_f11_toggles)
{
    // Kept so that the two F11 presses at the end can be checked to restore exactly this state,
    // not merely to leave full screen.
    Qt::WindowStates const before = window->windowState();
    key(Qt::Key_F11);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);

    // The first Escape is used up by the pen, the second by the text label, and the third, with no
    // tool left on, leaves full screen.
    window->button_pen->setChecked(true);
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->button_pen->isChecked());
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);

    // A label being typed ends as cancelled, also from its own text field.
    window->button_text_tool->setChecked(true);
    window->start_text_label(QPointF(10, 10));
    ASSERT_TRUE(window->text_bar->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), window->text_edit);
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->button_text_tool->isChecked());
    EXPECT_FALSE(window->text_bar->isVisible());
    // A cancelled label leaves (-1, -1) as its anchor, not the (10, 10) it was started at.
    EXPECT_EQ(window->text_anchor, QPointF(-1, -1));
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);

    // The text field that had the focus is hidden now, so the view takes it back before the next
    // key.
    view()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    key(Qt::Key_F11);
    key(Qt::Key_F11);
    EXPECT_EQ(window->windowState(), before);
}

TEST_F(ShortcutTest, ctrl_0_fits_alt_0_and_z_show_one_to_one)
{
    QImage big(1600, 1200, QImage::Format_ARGB32);
    big.fill(Qt::darkGreen);
    QString const path = dir.filePath("big.png");
    ASSERT_TRUE(big.save(path));
    window->do_load_image(path);
    view()->setFocus();
    float const fitted = zoom();
    // The picture has to be clearly larger than the view; if it fitted near 1:1, the zoom checks
    // below could not tell the two modes apart.
    ASSERT_LT(fitted, 0.9f);

    key(Qt::Key_0, Qt::AltModifier);
    EXPECT_FLOAT_EQ(zoom(), 1.f);
    EXPECT_FALSE(window->view_fitted);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(zoom(), fitted);

    // Z: 1:1 centred on the point under the mouse.
    QPointF const target(400, 300);
    // Worked out while the picture is still fitted, because Z changes the zoom and with it where
    // this scene point lies in the view.
    QPoint const over = view()->mapFromScene(target);
    // A key event carries no mouse position, so the pointer itself is placed over the target.
    QCursor::setPos(view()->viewport()->mapToGlobal(over));
    key(Qt::Key_Z);
    EXPECT_FLOAT_EQ(zoom(), 1.f);
    QPointF const centre = view()->mapToScene(view()->viewport()->rect().center());
    // The tolerance allows for rounding to whole view pixels: at a fitted zoom of 0.5, for
    // example, one pixel already spans two scene units.
    EXPECT_NEAR(centre.x(), target.x(), 3);
    EXPECT_NEAR(centre.y(), target.y(), 3);
}

TEST_F(ShortcutTest, q_and_w_toggle_the_eye_and_the_hatching_once_per_press)
{
    EXPECT_TRUE(window->button_hatching->toolTip().endsWith("Hotkey: W"));
    // The eye's starting state is not assumed, so the checks compare with it; the hatching is
    // expected to start off.
    bool const eye = window->button_color_eye->isChecked();
    key(Qt::Key_Q);
    EXPECT_NE(window->button_color_eye->isChecked(), eye);
    // A repeat must not toggle again, so the button still differs from its first state. A second
    // toggle would bring it back to eye.
    key(Qt::Key_Q, Qt::NoModifier, true);
    EXPECT_NE(window->button_color_eye->isChecked(), eye);

    EXPECT_FALSE(window->button_hatching->isChecked());
    key(Qt::Key_W);
    EXPECT_TRUE(window->button_hatching->isChecked());
    key(Qt::Key_W, Qt::NoModifier, true);
    EXPECT_TRUE(window->button_hatching->isChecked());
    key(Qt::Key_W);
    EXPECT_FALSE(window->button_hatching->isChecked());
}

TEST_F(ShortcutTest, ctrl_p_prints_the_colour_under_the_last_mouse_position)
{
    // The line ends in two spaces and a newline, and the match is anchored at both ends, so extra
    // output fails it.
    QRegularExpression const line(R"(^color_at_mouse_position: \((\d+),(\d+),(\d+),(\d+)\)  \n$)");
    // Renders the single window pixel at the given point and formats it as the printed line, so
    // the expectation follows the current look of the window.
    auto expected = [this](QPoint at) {
        QRgb const c = window->grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0);
        return QString("color_at_mouse_position: (%1,%2,%3,%4)  \n")
            .arg(qRed(c))
            .arg(qGreen(c))
            .arg(qBlue(c))
            .arg(qAlpha(c))
            .toStdString();
    };
    // Before any move the position is the window's corner.
    window->last_mouse_position = QPoint(0, 0);
    std::string const corner = printed_line([this] { key(Qt::Key_P, Qt::ControlModifier); });
    EXPECT_TRUE(line.match(QString::fromStdString(corner)).hasMatch()) << corner;
    EXPECT_EQ(corner, expected(QPoint(0, 0)));

    // A move over a child counts: the view shows the picture's blue.
    QPoint const in_view = view()->viewport()->rect().center();
    QCursor::setPos(view()->viewport()->mapToGlobal(in_view));
    QMouseEvent move(QEvent::MouseMove, in_view, view()->viewport()->mapToGlobal(in_view), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    // The event is given in viewport coordinates while the window keeps the position in its own,
    // so the point is converted before comparing.
    QPoint const at = view()->viewport()->mapTo(window.get(), in_view);
    EXPECT_EQ(window->last_mouse_position, at);
    window->update_image(QRect());
    std::string const printed = printed_line([this] { key(Qt::Key_P, Qt::ControlModifier); });
    EXPECT_EQ(printed, expected(at));
    // The check above takes its colour from the same window, so this fixed value also proves that
    // the point lies on the picture.
    EXPECT_EQ(printed, "color_at_mouse_position: (90,140,200,255)  \n");
}

TEST_F(ShortcutTest, return_renames_only_with_a_tile_selected_and_no_text_field_focused)
{
    int asked = 0;
    // Replaces the prompt for a new name: it counts the request and reports it as cancelled, so
    // the same tile can be asked about again and again. After Return, keypad Enter and F2 the
    // count is 3, and it has to stay there for the rest of the test.
    widget_thumbnail::ask_text = [&](QWidget*, QString const&, QString const&, QString const&, bool* ok) {
        ++asked;
        *ok = false;
        return QString();
    };
    // The tile may become selected some time after the load, and without it the keys below would
    // ask nothing.
    ASSERT_EVENTUALLY(widget_thumbnail::widget_thumbnail_selected, 3000);
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(asked, 2);
    key(Qt::Key_F2);
    EXPECT_EQ(asked, 3);

    // A text field of the window keeps its Return.
    auto* field = new QLineEdit(window->centralWidget());
    field->show();
    field->setFocus();
    QSignalSpy confirmed(field, &QLineEdit::returnPressed);
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 3);
    // The unchanged count alone could mean a lost key; the signal shows that Return did reach the
    // field.
    EXPECT_EQ(confirmed.count(), 1);
    window->button_text_tool->setChecked(true);
    window->start_text_label(QPointF(10, 10));
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 3);
    // In the label's text field Return is a line break, not a confirmation.
    EXPECT_EQ(window->text_edit->toPlainText(), "\n");
    window->button_text_cancel->click();
    delete field;

    // A dialog of the window keeps Return for its default button.
    {
        // The block ends the dialog's life before the main window is activated again.
        QDialog dialog(window.get());
        auto* ok = new QPushButton("OK", &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        key(Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(asked, 3);
    }
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Without a selected tile Return stays with the focused widget.
    view()->setFocus();
    // Cleared by hand with the view focused, so the missing selection is what keeps Return and F2
    // from asking.
    widget_thumbnail::widget_thumbnail_selected = nullptr;
    key(Qt::Key_Return);
    key(Qt::Key_F2);
    EXPECT_EQ(asked, 3);
    // The replacement refers to the local counter, so it must be gone before this test returns.
    widget_thumbnail::ask_text = nullptr;
}

TEST_F(ShortcutTest, closing_asks_only_while_an_ai_request_runs)
{
    // The fixture owns the window and the test goes on using it after closing, so closing must
    // hide it and not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing the last visible window would otherwise ask the application to quit while tests are
    // still running.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // The answer is captured by reference, so assigning Yes later changes the reply to the next
    // box without a new answerer.
    tl::scoped_message_box_answerer answerer([&](QMessageBox& box) {
        asked << box.windowTitle() + "|" + box.text();
        return answer;
    });
    window->ai_processing = true;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(asked, QStringList{"AI processing is running|AI processing is running. If you close the application, "
                                 "newest results may be lost."});
    answer = QMessageBox::Yes;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(asked.size(), 2);

    // The accepted close hid the window, so it is shown and activated again before the shortcut
    // can reach it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->ai_processing = false;
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view()->setFocus();
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    // Still the two boxes from before: Ctrl+Q closed the window without asking because no request
    // was running.
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(ShortcutTest, platform_file_open_loads_files_and_ignores_folders)
{
    // Its width of 20 differs from the 48 of the picture already loaded, so the width alone tells
    // which of the two is current.
    QImage small(20, 10, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QTemporaryDir elsewhere;
    QString const red = QDir(elsewhere.path()).filePath("red.png");
    ASSERT_TRUE(small.save(red));
    QFileOpenEvent folder_event(folder());
    QApplication::sendEvent(window.get(), &folder_event);
    EXPECT_EQ(shown(), "b.png");

    // Refused while requests run, as drops are.
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    // Set around the refused event alone; the same file is then accepted once the flag is off.
    window->ai_processing = true;
    QFileOpenEvent refused(red);
    QApplication::sendEvent(window.get(), &refused);
    window->ai_processing = false;
    EXPECT_EQ(boxes, QStringList{"AI processing in progress"});
    EXPECT_EQ(shown(), "b.png");
    EXPECT_EQ(window->image_current.width(), 48);

    // The file becomes the current file of its folder, as any load makes it.
    QFileOpenEvent file_event(red);
    QApplication::sendEvent(window.get(), &file_event);
    EXPECT_EQ(window->image_current.width(), 20);
    EXPECT_EQ(window->image_current_path, red);
    EXPECT_EQ(window->dir_save, QDir(elsewhere.path()).absolutePath());
    EXPECT_EQ(QSettings().value("image_loaded").toString(), red);
}

TEST_F(ShortcutTest, file_drag_over_the_view_proposes_copy_with_alt)
{
    // The drag events keep a pointer to this data rather than a copy, so it is declared outside
    // the loop and outlives them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("a.png"))});
    QWidget* viewer = window->image_area->viewer;
    for (auto [mods, action] : {std::pair{Qt::KeyboardModifiers(Qt::AltModifier), Qt::CopyAction},
                                {Qt::KeyboardModifiers(Qt::NoModifier), Qt::MoveAction}}) {
        // Both actions are offered in both rounds, so the modifier alone decides which one is
        // proposed.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, mods);
        QApplication::sendEvent(viewer, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), action);
        EXPECT_TRUE(window->file_drag_hovering);
        // Leaving also resets the hovering flag, so the second round starts from the same state as
        // the first.
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewer, &leave);
        EXPECT_FALSE(window->file_drag_hovering);
    }
}

} // namespace main_window_shortcuts_test

namespace main_window_shortcuts_test {

TEST_F(ShortcutTest, a_click_elsewhere_closes_an_open_button_combobox_panel)
{
    auto* combo = new tl::button_combobox("Pick", 200, 100, nullptr, window->centralWidget());
    combo->add_button("one", [] {});
    combo->show();
    combo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), combo);
    // Opened with the mouse on the combo, as a click opens it.
    QCursor::setPos(combo->mapToGlobal(combo->rect().center()));
    combo->popup->show();
    // The panel is a tool window; the window keeps the focus on the combo
    // (the offscreen platform may activate the panel).
    auto focus_combo = [&] {
        QApplication::setActiveWindow(window.get());
        combo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), combo);
    };
    focus_combo();

    // With the mouse over the combo itself the panel stays (the combo's own
    // press toggles it).
    QPoint const elsewhere = view()->viewport()->rect().center();
    // Sends a left click straight to the view without moving the pointer. The position in the
    // event and the real cursor can therefore differ, and the first round relies on that: the
    // click lands in the view while the cursor is still over the combo.
    auto press_elsewhere = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, elsewhere, view()->viewport()->mapToGlobal(elsewhere),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, elsewhere, view()->viewport()->mapToGlobal(elsewhere),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &release);
    };
    press_elsewhere();
    // A later timer than the 1 ms close has run: the panel is still open.
    bool later = false;
    QTimer::singleShot(10, [&later] { later = true; });
    EXPECT_EVENTUALLY(later, 2000);
    EXPECT_TRUE(combo->popup->isVisible());

    // The click on the view may have taken the focus, so it is put back and the second round
    // differs from the first just in where the cursor is.
    focus_combo();
    QCursor::setPos(view()->viewport()->mapToGlobal(elsewhere));
    press_elsewhere();
    // The panel closes from a timer, so it is still visible right after the click and disappears
    // once events are processed.
    EXPECT_TRUE(combo->popup->isVisible());
    EXPECT_EVENTUALLY(!combo->popup->isVisible(), 2000);
    delete combo;
}

} // namespace main_window_shortcuts_test
