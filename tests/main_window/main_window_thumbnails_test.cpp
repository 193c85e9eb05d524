#include "project_window_fixture.h"
#include "wait_until.h"

#include "thumbnail_strip.h"
#include "widget_thumbnail.h"

#include "move_to_trash.h"

#include "tl/app/message_box.h"
#include "tl/widgets/label.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace main_window_thumbnails_test {

struct ThumbnailTest : ProjectWindowTest
{
    // Five files a (newest) ... e (oldest) by modification time.
    void SetUp() override
    {
        ProjectWindowTest::SetUp();
        QDateTime const now = QDateTime::currentDateTime();
        for (int i = 0; i < 5; ++i) {
            QString const path = picture(QString("%1.png").arg(QChar('a' + i)));
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(now.addSecs(-100 * (i + 1)), QFileDevice::FileModificationTime);
        }
        window->do_load_image(dir.filePath("a.png"));
    }

    std::vector<widget_thumbnail*> tiles() const { return window->thumbnails(); }
    widget_thumbnail* tile(char name) const
    {
        for (widget_thumbnail* t : tiles())
            if (QFileInfo(t->path).fileName() == QString("%1.png").arg(name))
                return t;
        return nullptr;
    }
    QString order() const
    {
        QString s;
        for (widget_thumbnail* t : tiles())
            s += QFileInfo(t->path).baseName();
        return s;
    }
    QString marked() const
    {
        QString s;
        for (widget_thumbnail* t : tiles())
            if (t->marked)
                s += QFileInfo(t->path).baseName();
        return s;
    }
};

TEST_F(ThumbnailTest, tiles_get_their_previews_names_and_frame)
{
    ASSERT_EQ(order(), "abcde");
    for (widget_thumbnail* t : tiles()) {
        EXPECT_EQ(t->size(), QSize(85, 76));
        EXPECT_EVENTUALLY(!t->preview.isNull(), 10000);
        EXPECT_EQ(t->preview.size(), QSize(150, 100));
        // Its drawing came with it, made where it was decoded.
        EXPECT_EQ(t->picture.size(), QSize(75, 50));
        EXPECT_EQ(t->original_size, QSize(48, 32));
        EXPECT_EQ(t->tool_tip_at(QPoint(40, 10)), QFileInfo(t->path).completeBaseName());
    }
    EXPECT_EVENTUALLY((widget_thumbnail::widget_thumbnail_selected.data()) == (tile('a')), 2000);
    EXPECT_EQ(window->thumbnail_bar->height(), 120);
    // Side by side inside the bar, first one at the margin.
    EXPECT_EVENTUALLY((tile('a')->geometry().topLeft()) == (QPoint(10, 10)), 2000);
    EXPECT_EQ(tile('b')->geometry().topLeft(), QPoint(105, 10));
    EXPECT_TRUE(tile('e')->isVisible());
    EXPECT_GE(tile('e')->parentWidget()->width(), 10 + 5 * 95);
    EXPECT_TRUE(tile('b')->tool_tip_at(QPoint(40, 50)).startsWith("Load " + dir.filePath("b.png") + "\nHold Ctrl"))
        << tile('b')->tool_tip_at(QPoint(40, 50)).toStdString();
}

TEST_F(ThumbnailTest, resorting_keeps_the_tiles_and_their_marks)
{
    std::map<QString, widget_thumbnail*> before;
    for (widget_thumbnail* t : tiles())
        before[t->path] = t;
    tile('b')->marked = true;
    struct
    {
        char const* sorting;
        char const* order;
    } const cases[] = {{"modification", "abcde"}, {"modification_rev", "edcba"}, {"name", "abcde"}};
    for (auto const& c : cases) {
        QSettings().setValue("thumbnail_sorting", c.sorting);
        window->update_thumbnail_bar();
        EXPECT_EQ(order(), c.order) << c.sorting;
        for (widget_thumbnail* t : tiles())
            EXPECT_EQ(before[t->path], t) << c.sorting;
    }
    EXPECT_EQ(marked(), "b");
    // A new file gets a tile in its place; a removed one loses its tile.
    picture("bb.png");
    QFile::remove(dir.filePath("d.png"));
    window->update_thumbnail_bar();
    EXPECT_EQ(order(), "abbbce");
    EXPECT_EQ(before[dir.filePath("c.png")], tile('c'));
}

TEST_F(ThumbnailTest, ctrl_and_shift_clicks_mark_ranges)
{
    using M = Qt::KeyboardModifiers;
    // Shift with no anchor yet starts from the tile on screen.
    widget_thumbnail::widget_thumbnail_newest_selected = nullptr;
    EXPECT_EVENTUALLY((widget_thumbnail::widget_thumbnail_selected.data()) == (tile('a')), 2000);
    window->thumbnail_clicked(dir.filePath("c.png"), M(Qt::ShiftModifier));
    EXPECT_EQ(marked(), "abc");
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));

    // Ctrl toggles one tile and makes it the anchor.
    window->thumbnail_clicked(dir.filePath("e.png"), M(Qt::ControlModifier));
    EXPECT_EQ(marked(), "abce");
    window->thumbnail_clicked(dir.filePath("b.png"), M(Qt::ControlModifier));
    EXPECT_EQ(marked(), "ace");
    // Shift from the anchor b: the range only.
    window->thumbnail_clicked(dir.filePath("d.png"), M(Qt::ShiftModifier));
    EXPECT_EQ(marked(), "bcd");
    // Shift on the anchor itself changes nothing.
    window->thumbnail_clicked(dir.filePath("b.png"), M(Qt::ShiftModifier));
    EXPECT_EQ(marked(), "bcd");
    // Ctrl+Shift adds a range to the marks.
    window->thumbnail_clicked(dir.filePath("e.png"), M(Qt::ControlModifier));
    window->thumbnail_clicked(dir.filePath("a.png"), M(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(marked(), "abcde");

    std::vector<widget_thumbnail*> const selected = window->get_selected_thumbnails();
    ASSERT_EQ(selected.size(), 5u);
    EXPECT_EQ(selected[0], tile('a'));

    // A plain click on a marked tile unmarks all and loads it.
    window->thumbnail_clicked(dir.filePath("c.png"), M(Qt::NoModifier));
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(window->image_current_path, dir.filePath("c.png"));
    EXPECT_EVENTUALLY((widget_thumbnail::widget_thumbnail_selected.data()) == (tile('c')), 2000);
    tile('d')->marked = true;
    window->deselect_thumbnails();
    EXPECT_EQ(marked(), "");
}

QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? "--" : a->text() + (a->isEnabled() ? "" : " (off)"));
    return out;
}

TEST_F(ThumbnailTest, context_menu_names_file_resolution_and_model)
{
    QString const long_base = QString(116, 'n');
    QString const long_path = picture(long_base + ".png"); // 120 characters: shown whole
    QString const longer_path = picture(long_base + "x.png");
    window->update_thumbnail_bar();
    widget_thumbnail* t = tile('a');
    std::unique_ptr<QMenu> menu(t->create_context_menu());
    QStringList const entries = texts(menu.get());
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries.mid(0, 3), (QStringList{"Show in File Manager", "Rename file", "Delete file"}));
    EXPECT_EQ(entries[3], "Thumbnail sorting");
    EXPECT_EQ(entries[5], "\"a.png\" (off)");
    QStringList const sortings = texts(menu->actions()[3]->menu());
    EXPECT_EQ(sortings, (QStringList{"Name", "Creation time (youngest left)", "Creation time (oldest left)",
                                     "Modification time (youngest left)", "Modification time (oldest left)"}));
    EXPECT_FALSE(menu->actions()[3]->menu()->actions()[0]->icon().isNull());

    // Before the preview: -1 x -1; after it, the size and, with a model, its name.
    t->original_size = QSize(-1, -1);
    std::unique_ptr<QMenu> waiting(t->create_context_menu());
    EXPECT_EQ(texts(waiting.get())[6], "Resolution: -1x-1 (off)");
    t->original_size = QSize(48, 32);
    t->preview.tags["Description"] = R"({"model":"Painter 2","prompt":"p"})";
    std::unique_ptr<QMenu> full(t->create_context_menu());
    EXPECT_EQ(texts(full.get()).mid(6), (QStringList{"Resolution: 48x32 (off)", "Model: Painter 2 (off)"}));
    t->preview.tags["Description"] = "not json";
    std::unique_ptr<QMenu> plain(t->create_context_menu());
    EXPECT_EQ(texts(plain.get()).size(), 7);

    auto name_entry = [&](QString const& path) {
        for (widget_thumbnail* x : tiles())
            if (x->path == path)
                return texts(std::unique_ptr<QMenu>(x->create_context_menu()).get())[5];
        return QString();
    };
    EXPECT_EQ(name_entry(long_path), "\"" + long_base + ".png\" (off)");
    EXPECT_EQ(name_entry(longer_path), "\"" + QString(115, 'n') + "\u2026.png\" (off)");

    // Choosing a sort order stores it and re-sorts.
    menu->actions()[3]->menu()->actions()[4]->trigger();
    EXPECT_EQ(QSettings().value("thumbnail_sorting").toString(), "modification_rev");
    EXPECT_EQ(QFileInfo(tiles().front()->path).fileName(), "e.png");
}

// A picture past what a preview may decode keeps its icon; no preview will
// come, so its menu tells the size its header declares.
TEST_F(ThumbnailTest, a_picture_too_large_for_a_preview_tells_its_declared_size)
{
    QSignalSpy failed(&window->thumbnail_loader, &tl::background_image_loader_freeimage::signal_image_load_failed);
    window->thumbnail_loader.set_preview_decode_bytes(16);
    QString const path = picture("f.png");
    window->update_thumbnail_bar();
    ASSERT_EVENTUALLY(tile('f') && std::any_of(failed.begin(), failed.end(),
                                               [&](QList<QVariant> const& s) { return s.value(0) == path; }),
                      10000);
    EXPECT_TRUE(tile('f')->preview.isNull());
    std::unique_ptr<QMenu> menu(tile('f')->create_context_menu());
    EXPECT_EQ(texts(menu.get()).value(6), "Resolution: 48x32 (off)");
}

TEST_F(ThumbnailTest, rename_refuses_names_that_leave_the_folder_or_exist)
{
    QStringList answers{"../escaped", "sub/inner", "..", "b", "renamed"};
    QStringList defaults;
    widget_thumbnail::ask_text = [&](QWidget*, QString const& title, QString const& label, QString const& text,
                                     bool* ok) {
        EXPECT_EQ(title, "Rename to");
        EXPECT_EQ(label, "Rename to:");
        defaults << text;
        *ok = !answers.isEmpty();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    QStringList boxes;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        boxes << box.windowTitle();
        return QMessageBox::Ok;
    });
    tile('a')->action_rename();
    widget_thumbnail::ask_text = nullptr;

    EXPECT_EQ(defaults, (QStringList{"a", "a", "a", "a", "a"}));
    EXPECT_EQ(boxes, (QStringList{"File can't be renamed", "File can't be renamed", "File can't be renamed",
                                  "File already exists"}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("renamed.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.png")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).absoluteFilePath("../escaped.png")));
    EXPECT_EQ(order(), "bcderenamed");
}

TEST_F(ThumbnailTest, delete_asks_then_trashes_or_removes_and_the_tile_follows_the_folder)
{
    QStringList questions;
    QMessageBox::StandardButton reply = QMessageBox::No;
    tl::scoped_message_box_answerer answer([&](QMessageBox& box) {
        questions << box.windowTitle();
        return reply;
    });
    tile('b')->action_delete();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("b.png")));

    QSettings().setValue("on_file_delete", "permanently");
    reply = QMessageBox::Yes;
    tile('b')->action_delete();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.png")));
    EXPECT_EQ(questions, (QStringList{"Move File to Trash?", "Permanently Delete File?"}));
    // The file on screen can go too: the image stays, its tile goes.
    tile('a')->action_delete();
    window->newcomer_detector(false);
    EXPECT_EQ(order(), "cde");
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
    EXPECT_TRUE(window->image_current);
}

TEST_F(ThumbnailTest, dragging_a_tile_carries_its_file)
{
    widget_thumbnail* t = tile('c');
    EXPECT_EVENTUALLY(!t->preview.isNull(), 10000);
    QList<QUrl> urls;
    QSize pixmap;
    widget_thumbnail::run_drag = [&](QDrag& drag) {
        urls = drag.mimeData()->urls();
        pixmap = drag.pixmap().size();
        return Qt::CopyAction;
    };
    QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(t, QPoint(12, 11)); // below the drag distance
    EXPECT_TRUE(urls.isEmpty());
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t, &move);
    widget_thumbnail::run_drag = nullptr;
    EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("c.png"))});
    EXPECT_EQ(pixmap, QSize(100, 66));
    EXPECT_EQ(window->image_current_path, dir.filePath("a.png"));
}

TEST_F(ThumbnailTest, bar_collapses_to_a_strip)
{
    window->button_collapse_thumbnails->click();
    EXPECT_EVENTUALLY((window->thumbnail_bar->height()) == (12), 2000);
    window->button_collapse_thumbnails->click();
    EXPECT_EVENTUALLY((window->thumbnail_bar->height()) == (120), 2000);
    QRect const bar = window->thumbnail_bar->geometry();
    EXPECT_EQ(window->button_collapse_thumbnails->y(), bar.y());
    EXPECT_EQ(window->button_collapse_thumbnails->x(), bar.x() + bar.width() / 2 - 9);
}

// The picture fitted where the preview was decoded draws exactly what the
// tile draws from the preview itself: on the tile at ratio 1, and onto a
// canvas of ratio 2 as on a high-density screen.
TEST(ThumbnailPicture, fitted_picture_draws_what_the_tile_draws_from_the_preview)
{
    struct picture_case
    {
        QSize preview;
        bool translucent;
        QSize drawn; // 0 x 0: nothing is drawn
    };
    std::vector<picture_case> const cases = {
        {{150, 100}, false, {75, 50}}, // 3:2
        {{133, 100}, false, {66, 50}}, // 4:3 camera picture
        {{75, 100}, false, {37, 50}},  // turned upright
        {{67, 100}, false, {33, 50}},
        {{150, 50}, false, {75, 25}},  // panorama
        {{100, 100}, false, {50, 50}},
        {{150, 100}, true, {75, 50}},  // alpha 0 to 255
        {{150, 1}, false, {0, 0}},     // a line
        {{1, 100}, false, {0, 0}},
    };
    for (picture_case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.preview.width()) + "x" + std::to_string(c.preview.height()) +
                     (c.translucent ? " translucent" : ""));
        QImage source(c.preview, QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgba((x * 37 + y * 11) & 255, (x * 7 + y * 3) & 255, (y * 13) & 255,
                                            c.translucent ? x * 255 / (source.width() - 1) : 255));
        QImage const fitted = widget_thumbnail::fitted_picture(source, 1);
        ASSERT_EQ(fitted.size(), c.drawn);

        widget_thumbnail plain(QString(), nullptr), ready(QString(), nullptr);
        plain.preview = tl::image_unified<tl::image_crossbreed>(source);
        ready.preview = plain.preview;
        ready.picture = QPixmap::fromImage(fitted);
        EXPECT_EQ(ready.grab().toImage(), plain.grab().toImage());

        if (c.drawn.isEmpty())
            continue;
        QImage direct(170, 152, QImage::Format_ARGB32_Premultiplied);
        direct.setDevicePixelRatio(2);
        direct.fill(QColor(40, 40, 40));
        QImage blitted = direct.copy();
        QRect const target(QPoint(5, 13), c.drawn);
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QImage preview = source;
            preview.setDevicePixelRatio(2);
            p.drawImage(target, preview);
        }
        {
            QPainter p(&blitted);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(target.topLeft(), QPixmap::fromImage(widget_thumbnail::fitted_picture(source, 2)));
        }
        EXPECT_EQ(blitted, direct);
    }
}

using ThumbnailPreviewOrderTest = ProjectWindowTest;

TEST_F(ThumbnailPreviewOrderTest, previews_are_made_for_the_tiles_in_view_first_and_the_others_as_they_come_into_view)
{
    constexpr int files = 150, shown_picture = 75;
    for (int i = 0; i < files; ++i)
        picture(QString("p%1.png").arg(i, 3, 10, QChar('0')));
    std::vector<int> delivered;
    QObject::connect(&window->thumbnail_loader, &tl::background_image_loader_freeimage::signal_preview_loaded,
                     window.get(), [&](auto const&, QString const& path, QSize, QImage const&) {
                         delivered.push_back(QFileInfo(path).completeBaseName().mid(1).toInt());
                     });
    window->do_load_image(dir.filePath(QString("p%1.png").arg(shown_picture, 3, 10, QChar('0'))));
    std::vector<widget_thumbnail*> const all = window->thumbnails();
    ASSERT_EQ(int(all.size()), files);
    auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
    ASSERT_TRUE(area);
    int const in_view = area->viewport()->width() / 95 + 1;
    ASSERT_LT(3 * in_view, files - shown_picture) << "the bar shows too much of the folder for this test";

    // The row around the picture on screen comes first.
    EXPECT_EVENTUALLY(!all[shown_picture]->preview.isNull(), 10000);
    ASSERT_FALSE(delivered.empty());
    EXPECT_LE(std::abs(delivered.front() - shown_picture), in_view) << delivered.front();

    // Once the loader has served everything asked before a last request of
    // its own, the tiles far out of view are still waiting.
    QTemporaryDir elsewhere;
    QString const last = picture("last.png", Qt::red, elsewhere.path());
    QSignalSpy served(&window->thumbnail_loader, &tl::background_image_loader_freeimage::signal_image_loaded);
    window->thumbnail_loader.queue_image_load(last, 150, 100);
    EXPECT_EVENTUALLY(std::any_of(served.begin(), served.end(),
                                  [&](QList<QVariant> const& args) { return args.value(1).toString() == last; }),
                      10000);
    for (int far : {0, files - 1})
        EXPECT_TRUE(all[std::size_t(far)]->preview.isNull()) << far;
    for (int near = shown_picture - in_view / 2; near <= shown_picture + in_view / 2; ++near)
        EXPECT_FALSE(all[std::size_t(near)]->preview.isNull()) << near;

    // Scrolled to the end, the last tiles get theirs.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    EXPECT_EVENTUALLY(!all[files - 1]->preview.isNull(), 10000);
    EXPECT_TRUE(all[0]->preview.isNull());
}

// A large folder: the tiles around the picture on screen are there at once,
// the others follow in slices, each in its spot from the start; a file that
// arrives meanwhile gets its tile in order too.
TEST_F(ThumbnailPreviewOrderTest, a_large_folder_gets_the_tiles_around_the_picture_first_and_the_others_in_place)
{
    constexpr int files = 1500, shown_picture = 1100;
    auto name = [](int i) { return QString("p%1.png").arg(i, 4, 10, QChar('0')); };
    for (int i = 0; i < files; ++i)
        picture(name(i));
    window->do_load_image(dir.filePath(name(shown_picture)));
    std::vector<widget_thumbnail*> const first = window->thumbnails();
    EXPECT_LT(int(first.size()), files / 2);
    QPointer<widget_thumbnail> const shown = window->thumbnail_tile_strip->tile(dir.filePath(name(shown_picture)));
    ASSERT_TRUE(shown);
    // Its row is asked for before the rest of the tiles exist.
    EXPECT_TRUE(window->thumbnail_previews_asked.contains(dir.filePath(name(shown_picture))));
    int const pitch = widget_thumbnail::tile_size.width() + 10;
    EXPECT_EVENTUALLY(shown && shown->geometry().topLeft() == QPoint(10 + shown_picture * pitch, 10), 10000);

    // Only the bar takes the arrival: shown as a newcomer, it would take the
    // selection from the picture this test follows.
    window->newcomer_detection_enabled = false;
    picture("p0002a.png");
    window->update_thumbnail_bar();

    EXPECT_EVENTUALLY(int(window->thumbnails().size()) == files + 1, 20000);
    std::vector<widget_thumbnail*> const all = window->thumbnails();
    ASSERT_EQ(int(all.size()), files + 1);
    EXPECT_EQ(QFileInfo(all[3]->path).fileName(), "p0002a.png");
    EXPECT_EVENTUALLY(all.back()->geometry().topLeft() == QPoint(10 + files * pitch, 10), 10000);
    for (int i = 0; i < files + 1; ++i) {
        int const named = i < 3 ? i : i - 1;
        if (i != 3) {
            ASSERT_EQ(QFileInfo(all[std::size_t(i)]->path).fileName(), name(named)) << i;
        }
        ASSERT_EQ(all[std::size_t(i)]->geometry().x(), 10 + i * pitch) << i;
    }
    EXPECT_EQ(widget_thumbnail::widget_thumbnail_selected.data(), shown.data());
}

// Tiles made in slices are each placed once: the bar is not laid out again
// for each tile that appears, nor sized again for each slice.
TEST_F(ThumbnailPreviewOrderTest, tiles_made_in_slices_are_placed_once_each)
{
    constexpr int files = 1500;
    for (int i = 0; i < files; ++i)
        picture(QString("p%1.png").arg(i, 4, 10, QChar('0')));
    window->do_load_image(dir.filePath("p0000.png"));
    thumbnail_strip* strip = window->thumbnail_tile_strip;
    ASSERT_FALSE(strip->all_made());

    // Counts what reaches the bar and its tiles while the slices are made.
    struct counter : QObject
    {
        QWidget* strip;
        int bar_changes = 0;
        std::map<QObject*, int> tile_moves;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == strip && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
                ++bar_changes;
            else if (qobject_cast<widget_thumbnail*>(watched) && strip->isAncestorOf(static_cast<QWidget*>(watched)) &&
                     event->type() == QEvent::Move)
                ++tile_moves[watched];
            return false;
        }
    } count;
    count.strip = strip;
    qApp->installEventFilter(&count);
    EXPECT_EVENTUALLY(strip->all_made(), 20000);
    // Every tile in reach of the view is shown and has had its move.
    auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    qApp->removeEventFilter(&count);
    EXPECT_EQ(int(window->thumbnails().size()), files);
    EXPECT_LT(count.bar_changes, 20);
    ASSERT_FALSE(count.tile_moves.empty());
    for (auto const& [tile, moves] : count.tile_moves)
        EXPECT_EQ(moves, 1) << qobject_cast<widget_thumbnail*>(tile)->path.toStdString();
}

// Each tile sits at the x its index gives; those the bar shows are visible,
// those farther than two view widths away are hidden. Returns what is wrong.
std::string tiles_out_of_place_or_shown_far(MainWindow& window, int* far_count = nullptr)
{
    auto* area = qobject_cast<QScrollArea*>(window.thumbnail_bar);
    int const left = area->horizontalScrollBar()->value();
    int const width = area->viewport()->width();
    int const pitch = widget_thumbnail::tile_size.width() + 10;
    std::vector<widget_thumbnail*> const all = window.thumbnails();
    std::string wrong;
    int far = 0;
    for (int i = 0; i < int(all.size()); ++i) {
        widget_thumbnail const* tile = all[std::size_t(i)];
        int const x = 10 + i * pitch;
        if (tile->pos() != QPoint(x, 10))
            wrong += " " + std::to_string(i) + " at " + std::to_string(tile->x());
        bool const in_view = x + tile->width() > left && x < left + width;
        bool const beyond = x + tile->width() < left - 2 * width || x > left + 3 * width;
        far += beyond;
        if ((in_view && !tile->isVisible()) || (beyond && tile->isVisible()))
            wrong += " " + std::to_string(i) + (in_view ? " hidden in view" : " shown far out");
        if (wrong.size() > 200)
            return wrong + " ...";
    }
    if (far_count)
        *far_count = far;
    return wrong;
}

// Only the tiles near what the bar shows are visible, so that paints and
// mouse events do not walk a large folder's tiles; scrolling and a wider
// bar show the ones that come near.
TEST_F(ThumbnailPreviewOrderTest, tiles_out_of_view_are_hidden_and_shown_as_the_bar_scrolls_or_widens)
{
    constexpr int files = 300;
    for (int i = 0; i < files; ++i)
        picture(QString("p%1.png").arg(i, 3, 10, QChar('0')));
    window->do_load_image(dir.filePath("p000.png"));
    ASSERT_TRUE(window->thumbnail_tile_strip->all_made());
    ASSERT_EQ(int(window->thumbnails().size()), files);
    auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
    QScrollBar* bar = area->horizontalScrollBar();
    EXPECT_EQ(window->thumbnail_tile_strip->width(), 10 + files * 95);

    int far = 0;
    EXPECT_EQ(tiles_out_of_place_or_shown_far(*window, &far), "");
    ASSERT_GT(far, files / 2) << "the bar shows too much of the folder for this test";
    // What a mouse event or a paint walks: the bar's own children.
    EXPECT_LE(window->thumbnail_tile_strip->findChildren<widget_thumbnail*>(QString(), Qt::FindDirectChildrenOnly)
                  .size(),
              3 * area->viewport()->width() / 95 + 6);

    // The mouse over the bar finds the tile under it.
    auto tile_under = [&](int x) {
        QWidget* hit = area->viewport()->childAt(x, 50);
        auto* tile = qobject_cast<widget_thumbnail*>(hit);
        return tile ? QFileInfo(tile->path).completeBaseName() : QString("none");
    };
    EXPECT_EQ(tile_under(10 + 2 * 95 + 40), "p002");

    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(tiles_out_of_place_or_shown_far(*window), "");
    bar->setValue(bar->maximum());
    EXPECT_EQ(tiles_out_of_place_or_shown_far(*window), "");
    EXPECT_TRUE(window->thumbnails().back()->isVisible());
    EXPECT_FALSE(window->thumbnails().front()->isVisible());
    int const last_x = 10 + (files - 1) * 95 - bar->value();
    EXPECT_EQ(tile_under(last_x + 40), QString("p%1").arg(files - 1));

    // Narrower, then wider again: the tiles near the new view show.
    int const wide = area->width();
    bar->setValue(0);
    area->resize(wide / 3, area->height());
    ASSERT_LT(area->viewport()->width(), wide / 2);
    EXPECT_EQ(tiles_out_of_place_or_shown_far(*window), "");
    area->resize(wide, area->height());
    EXPECT_EQ(tiles_out_of_place_or_shown_far(*window), "");
}

// Files that arrive or leave in the middle of the folder, or a new order:
// every tile moves to its new spot and the ones near the view show.
TEST_F(ThumbnailPreviewOrderTest, tiles_take_their_new_spots_when_files_come_and_go)
{
    constexpr int files = 300;
    for (int i = 0; i < files; ++i)
        picture(QString("p%1.png").arg(i, 3, 10, QChar('0')));
    window->do_load_image(dir.filePath("p280.png"));
    auto* area = qobject_cast<QScrollArea*>(window->thumbnail_bar);
    QPointer<widget_thumbnail> const shown = window->thumbnail_tile_strip->tile(dir.filePath("p280.png"));
    ASSERT_TRUE(shown);
    EXPECT_EVENTUALLY(shown->isVisible() && area->horizontalScrollBar()->value() > 0, 5000);
    window->newcomer_detection_enabled = false;

    struct change
    {
        char const* what;
        std::function<void()> make;
        int count;
        char const* at_index_3;
    };
    std::vector<change> const changes = {
        {"a file arrives near the start", [&] { picture("p002a.png"); }, files + 1, "p002a"},
        {"two files leave near the start", [&] {
             QFile::remove(dir.filePath("p001.png"));
             QFile::remove(dir.filePath("p002a.png"));
         }, files - 1, "p004"},
        {"the order turns round", [&] { QSettings().setValue("thumbnail_sorting", "modification_rev"); },
         files - 1, nullptr},
        {"a file arrives beside the one on screen", [&] {
             QSettings().setValue("thumbnail_sorting", "name");
             picture("p279a.png");
         }, files, "p004"},
    };
    for (change const& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        window->update_thumbnail_bar();
        ASSERT_EQ(int(window->thumbnails().size()), c.count);
        if (c.at_index_3) {
            EXPECT_EQ(QFileInfo(window->thumbnails()[3]->path).completeBaseName(), c.at_index_3);
        }
        EXPECT_EQ(window->thumbnail_tile_strip->width(), 10 + c.count * 95);
        // The bar follows the tile on screen once it has moved.
        EXPECT_EVENTUALLY(area->horizontalScrollBar()->value() <= shown->x() &&
                              shown->x() + shown->width() <=
                                  area->horizontalScrollBar()->value() + area->viewport()->width(),
                          5000);
        EXPECT_EQ(tiles_out_of_place_or_shown_far(*window), "");
        EXPECT_EQ(widget_thumbnail::widget_thumbnail_selected.data(), shown.data());
    }
}

} // namespace main_window_thumbnails_test
