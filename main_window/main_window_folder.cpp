// Project folder, left side bar and new-file detection.
#include "main_window.h"

#include "file_dialogs.h"
#include "project_files.h"
#include "scrollarea_with_events.h"
#include "settings_keys.h"
#include "storage_paths.h"
#include "thumbnail_strip.h"

#include "generated_file_names.h"
#include "ref_image_bar.h"

#include "tl/app/message_box.h"
#include "tl/core/timer.h"
#include "tl/files/new_file.h"
#include "tl/image/image_tint.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/style_scrollbars.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace keys = vireo::settings;

namespace {

constexpr int sidebar_left_width = 220;
constexpr int sidebar_left_collapsed_width = 12;

QString with_separator(QString const& folder) { return QDir::toNativeSeparators(folder) + QDir::separator(); }

// The folder chooser, opening inside the folder of the image loaded last.
QString ask_project_folder(MainWindow& window)
{
    QString const folder = window.settings
                               .value(keys::path_image_loaded.name,
                                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                               .toString();
    QString const title = MainWindow::tr("Select Project Folder");
    if (window.choose_folder)
        return window.choose_folder(&window, title, platform::file_dialog_start_in(folder));
    std::unique_ptr<QFileDialog> dialog(platform::make_folder_dialog(&window, title, folder));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

} // namespace

QWidget* MainWindow::setup_sidebar_left()
{
    sidebar_left = new QWidget;
    sidebar_left->setObjectName(QStringLiteral("widget_outer"));
    sidebar_left->setStyleSheet(QStringLiteral("#widget_outer{background-color:rgb(40,40,40);border:none;}"));
    auto* outer = new QVBoxLayout(sidebar_left);
    outer->setContentsMargins(0, 0, 11, 0);
    outer->setSpacing(5);

    sidebar_left_scroll = new tl::scrollarea_with_events;
    sidebar_left_scroll->setStyleSheet(QStringLiteral("QScrollArea{border-style:none;}"));
    sidebar_left_scroll->setContentsMargins(0, 0, 0, 0);
    sidebar_left_scroll->setWidgetResizable(true);
    sidebar_left_scroll->setFixedWidth(sidebar_left_width);
    sidebar_left_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_left_scroll->horizontalScrollBar()->setEnabled(false);
    sidebar_left_scroll->setObjectName(QStringLiteral("scrollarea_widget"));
    sidebar_left_scroll->setStyleSheet(
        sidebar_left_scroll->styleSheet() +
        QStringLiteral("#scrollarea_widget{background-color:rgb(40,40,40);border:none;}"));
    tl::style_scrollbars(sidebar_left_scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrollarea_widget"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(20, 10, 20, 20);
    content_layout->setSpacing(35);
    content_layout->addWidget(setup_reference_bar());
    sidebar_left_scroll->setWidget(content);
    outer->addWidget(sidebar_left_scroll, 1);

    button_folder = new tl::button_dark_flat(QString());
    button_folder->set_type(QStringLiteral("blank"));
    button_folder->setFixedSize(200, 20);
    button_folder->custom_paint = [this](QPainter& p) {
        static QImage const icon(QStringLiteral(":/images/icon_folder.png"));
        static QImage const dimmed = icon * QColor(148, 148, 148);
        QFont font = p.font();
        font.setWeight(75);
        p.setFont(font);
        QImage const& shown = button_folder->underMouse() ? icon : dimmed;
        QSize size(0, 0);
        if (!icon.isNull()) {
            double const aspect = double(icon.width()) / icon.height();
            size = QSize(int(14 * aspect), 14);
            if (size.width() > button_folder->width())
                size = QSize(button_folder->width(), int(button_folder->width() / aspect));
            p.drawImage(QRect(10, (button_folder->height() - size.height()) / 2, size.width(), size.height()),
                        shown);
        }
        if (dir_save.isEmpty())
            return;
        QRect const text_rect(size.width() + 15, 0, button_folder->width() - size.width() - 15,
                              button_folder->height());
        p.setPen(QColor(148, 148, 148));
        p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(with_separator(dir_save), Qt::ElideLeft, text_rect.width()));
    };
    button_folder->on_release = [this](QMouseEvent* e) {
        if (e->button() == Qt::RightButton) {
            if (menu_project_folder && !menu_project_folder->actions().isEmpty())
                menu_project_folder->popup(e->globalPos());
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        if (ai_processing) {
            warn_folder_change_during_ai_processing();
            return;
        }
        QString const folder = ask_project_folder(*this);
        if (!folder.isEmpty())
            do_load_image(folder);
    };
    outer->addWidget(button_folder);

    button_collapse_left = new tl::button_dark_flat(QString(), this);
    button_collapse_left->set_type(QStringLiteral("blank"));
    button_collapse_left->setCheckable(true);
    button_collapse_left->setFixedSize(9, 18);
    button_collapse_left->move(sidebar_left_width - button_collapse_left->width(), 11);
    button_collapse_left->custom_paint = [this](QPainter& p) {
        p.drawImage(button_collapse_left->rect(),
                    button_collapse_left->isChecked() ? image_arrow_left : image_arrow_right);
    };
    sidebar_left_scroll->on_resize = [this](QResizeEvent*) {
        button_collapse_left->move(sidebar_left->x() + sidebar_left->width() - button_collapse_left->width(),
                                   sidebar_left->y() + sidebar_left->height() / 2 - button_collapse_left->height() / 2);
    };
    connect(button_collapse_left, &QPushButton::clicked, this, [this, content](bool checked) {
        // The tour points into the bar: it stays open while a tip is shown.
        if (tour.current_step >= 0 && checked) {
            button_collapse_left->setChecked(false);
            checked = false;
        }
        sidebar_left->setFixedWidth(checked ? sidebar_left_collapsed_width : sidebar_left_width);
        content->setVisible(!checked);
        button_folder->setVisible(!checked);
        sidebar_left_scroll->setVerticalScrollBarPolicy(checked ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        QTimer::singleShot(1, this, [this] { update_image(QRect()); });
    });

    menu_project_folder = new QMenu(this);
    update_menu_project_folder();
    return sidebar_left;
}

void MainWindow::update_menu_project_folder()
{
    if (!menu_project_folder)
        return;
    menu_project_folder->clear();
    if (project_folder_previous.isEmpty())
        return;
    menu_project_folder->addAction(tr("Show in File Manager"), this, [this] {
        QString const folder = dir_save.isEmpty() ? project_folder_previous.value(0) : dir_save;
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
    });
    menu_project_folder->addSeparator();
    for (QString const& entry : project_folder_previous) {
        menu_project_folder->addAction(with_separator(vireo::folder_of_entry(entry)), this, [this, entry] {
            if (ai_processing)
                warn_folder_change_during_ai_processing();
            else
                do_load_image(entry);
        });
    }
}

void MainWindow::set_newcomer_detector_path(QString const& path)
{
    if (!folder_watcher.directories().isEmpty())
        folder_watcher.removePaths(folder_watcher.directories());
    if (!path.isEmpty())
        folder_watcher.addPath(path);
    newcomer_detector(true);
}

void MainWindow::wire_newcomer_detection()
{
    connect(&folder_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { newcomer_notified(); });
    newcomer_timer.setSingleShot(true);
    connect(&newcomer_timer, &QTimer::timeout, this, [this] { newcomer_poll(); });
    newcomer_merge_timer.setSingleShot(true);
    connect(&newcomer_merge_timer, &QTimer::timeout, this, [this] {
        if (!newcomer_detection_enabled)
            return;
        QStringList const watched = folder_watcher.directories();
        newcomer_scan_started.start();
        if (watched.isEmpty())
            newcomer_detector(false);
        else
            newcomer_scanner.scan(watched, newcomer_known(false));
    });
    connect(&newcomer_scanner, &vireo::folder_scanner::scanned, this, [this](vireo::folder_scan const& scan) {
        if (!newcomer_detection_enabled)
            return;
        // The watcher moved to another folder meanwhile: its switch took
        // its own snapshot.
        if (scan.folders != folder_watcher.directories())
            return;
        tl::timer t("newcomer_detector");
        take_newcomer_scan(scan, false);
        // A file confirmed by its state had gone: the listing still names
        // it, a scan brings the bar in line.
        if (std::exchange(newcomer_scan_again, false) || scan.confirmed_gone)
            newcomer_notified();
    });
    thumbnail_remake_clock.start();
    thumbnail_remake_timer.setSingleShot(true);
    connect(&thumbnail_remake_timer, &QTimer::timeout, this, [this] {
        QStringList const paths(thumbnail_remakes_waiting.cbegin(), thumbnail_remakes_waiting.cend());
        thumbnail_remakes_waiting.clear();
        remake_previews_in_time(paths);
    });
}

void MainWindow::newcomer_notified()
{
    if (!newcomer_detection_enabled) {
        newcomer_listing_folder.clear();
        return;
    }
    if (newcomer_scanner.busy()) {
        newcomer_scan_again = true;
        return;
    }
    if (newcomer_merge_timer.isActive())
        return;
    qint64 const since = newcomer_scan_started.isValid() ? newcomer_scan_started.elapsed() : newcomer_merge_ms;
    newcomer_merge_timer.start(int(std::clamp<qint64>(newcomer_merge_ms - since, 0, newcomer_merge_ms)));
}

void MainWindow::newcomer_poll()
{
    if (!newcomer_detection_enabled) {
        newcomer_listing_folder.clear();
        return;
    }
    // A file seen arriving is taken once it holds still: its own state says
    // so, the folder needs no listing for that.
    if (newcomer_waiting.isEmpty() || newcomer_listing_folder.isEmpty() || newcomer_scanner.busy() ||
        newcomer_merge_timer.isActive()) {
        newcomer_notified();
        return;
    }
    vireo::folder_scan last;
    last.folders = folder_watcher.directories();
    last.listings.append({newcomer_listing_folder, newcomer_listing, newcomer_listing_paths});
    last.states = newcomer_states;
    last.seconds = newcomer_scan_seconds;
    newcomer_scanner.confirm(last, newcomer_waiting, newcomer_known(false));
}

vireo::newcomer_base MainWindow::newcomer_known(bool snapshot_only) const
{
    return {newcomer_states, newcomer_snapshot, snapshot_only, newcomer_generation};
}

void MainWindow::newcomer_detector(bool snapshot_only)
{
    if (!newcomer_detection_enabled) {
        // Nothing looks at the folder meanwhile: its last listing stops serving.
        newcomer_listing_folder.clear();
        return;
    }
    tl::timer t("newcomer_detector");
    // This scan answers before any still on its way.
    newcomer_scanner.cancel();
    newcomer_scan_again = false;
    // A load of an arrival snapshots the folder again: the listing that
    // found the arrival a moment ago serves it.
    bool const reuse = newcomer_listing_reusable && !newcomer_listing_folder.isEmpty();
    auto const reused = [&](QString const& folder, vireo::folder_scan::listing& listed) {
        if (!reuse || !tl::storage_paths::samePath(folder, newcomer_listing_folder))
            return false;
        listed.files = newcomer_listing;
        listed.paths = newcomer_listing_paths;
        return true;
    };
    vireo::folder_scan const scan = vireo::scan_folders(folder_watcher.directories(), reused);
    take_newcomer_scan(scan, snapshot_only);
}

void MainWindow::take_newcomer_scan(vireo::folder_scan const& scan, bool snapshot_only)
{
    for (QString const& folder : scan.gone)
        folder_watcher.removePath(folder);
    // The project folder's listing serves the thumbnail bar as well.
    vireo::folder_scan::listing project_listing;
    QString project_listed;
    QString listed_folder;
    vireo::folder_scan::listing listed;
    for (vireo::folder_scan::listing const& listing : scan.listings) {
        listed_folder = tl::storage_paths::cleanAbsolute(listing.folder);
        listed = listing;
        if (!dir_save.isEmpty() && tl::storage_paths::samePath(listing.folder, dir_save)) {
            project_listing = listing;
            project_listed = dir_save;
        }
    }
    newcomer_listing_folder = listed_folder;
    // The old listing is let go away from this thread, as the old states are.
    newcomer_scanner.let_go(std::exchange(newcomer_listing, listed.files));
    newcomer_scanner.let_go(std::exchange(newcomer_listing_paths, listed.paths));
    // Compared on the scanner's thread unless the detector has changed since.
    vireo::newcomer_outcome const outcome =
        scan.compared && !snapshot_only && scan.compared_generation == newcomer_generation
            ? scan.outcome
            : vireo::compare_with(scan.states, newcomer_known(snapshot_only));
    ++newcomer_generation;
    newcomer_scanner.let_go(std::exchange(newcomer_states, scan.states));
    float const elapsed = scan.seconds;
    newcomer_scan_seconds = elapsed;

    if (!outcome.newcomer.isEmpty()) {
        bool const reusable = std::exchange(newcomer_listing_reusable, true);
        do_load_image(outcome.newcomer);
        newcomer_listing_reusable = reusable;
        zoom_to_fit();
        view_fitted = true;
        if (view_stack)
            view_stack->setCurrentIndex(0);
    }
    // A file rewritten in place changes only its state: its preview is made again.
    if (outcome.files_changed || outcome.states_changed) {
        newcomer_scanner.let_go(std::exchange(newcomer_snapshot, outcome.files));
        ++newcomer_generation;
        // The load above may have moved to another folder. A folder watched
        // before it is the project folder is being switched to: the switch
        // brings the bar there, and the old folder needs no listing.
        if (!project_listed.isEmpty() && tl::storage_paths::samePath(project_listed, dir_save))
            update_thumbnail_bar(project_listing.files, project_listing.paths);
        else if (watches_only(dir_save))
            update_thumbnail_bar_listed();
    }
    remake_previews_in_time(outcome.rewritten);
    // A folder too slow to list is left to the watcher, except for the look
    // that confirms an arrival: the watcher does not report a file's writes.
    newcomer_waiting = outcome.waiting;
    // An arrival is confirmed soon after it is seen, not at the next poll:
    // the user waits for it. Its confirmation reads only its own state.
    if (!newcomer_waiting.isEmpty())
        newcomer_timer.start(newcomer_confirm_ms);
    else if (elapsed < newcomer_slow_scan_seconds)
        newcomer_timer.start(1000);
}

void MainWindow::remake_previews_in_time(QStringList const& paths)
{
    // A file rewritten many times a second gets a preview about once a
    // second, the last write's when the writes stop.
    qint64 const now = thumbnail_remake_clock.isValid() ? thumbnail_remake_clock.elapsed() : 0;
    QStringList due;
    qint64 wait = -1;
    for (QString const& path : paths) {
        auto const last = thumbnail_remade_at.constFind(path);
        if (last == thumbnail_remade_at.cend() || now - *last >= thumbnail_remake_ms) {
            due.append(path);
            thumbnail_remade_at.insert(path, now);
            thumbnail_remakes_waiting.remove(path);
        } else {
            thumbnail_remakes_waiting.insert(path);
            qint64 const left = thumbnail_remake_ms - (now - *last);
            wait = wait < 0 ? left : std::min(wait, left);
        }
    }
    // Old entries go: they only ever held back writes within the last interval.
    if (thumbnail_remade_at.size() > 64) {
        for (auto it = thumbnail_remade_at.begin(); it != thumbnail_remade_at.end();)
            it = now - *it >= thumbnail_remake_ms ? thumbnail_remade_at.erase(it) : std::next(it);
    }
    if (!due.isEmpty() && thumbnail_tile_strip)
        remake_thumbnail_previews(due);
    if (wait >= 0 && (!thumbnail_remake_timer.isActive() || thumbnail_remake_timer.remainingTime() > wait))
        thumbnail_remake_timer.start(int(wait));
}

void MainWindow::switch_project_folder(QString const& folder, QString const& path)
{
    // Another picture of the folder watched, one the detector has listed:
    // its snapshot and listing stand, the watcher reports what changes. A
    // file it has not listed yet (just saved or written here) is taken by a
    // new snapshot, so that it is not found again as an arrival.
    QFileInfo const opened(path);
    QString const opened_file = opened.isDir() ? QString() : opened.absoluteFilePath();
    bool const known = knows_listing_of(folder) && (opened_file.isEmpty() || newcomer_states.contains(opened_file));
    if (known && !opened_file.isEmpty() && newcomer_states.value(opened_file).size > 0 &&
        !newcomer_snapshot.contains(opened_file)) {
        newcomer_snapshot.insert(opened_file);
        ++newcomer_generation;
    }
    if (!known) {
        if (!dir_save.isEmpty() && !tl::storage_paths::samePath(dir_save, folder)) {
            image_loader.cancel_pending();
            thumbnail_loader.cancel_pending();
            forget_pending_thumbnail_previews();
        }
        bool const watched = watches_only(folder);
        if (!folder_watcher.directories().isEmpty())
            folder_watcher.removePaths(folder_watcher.directories());
        folder_watcher.addPath(folder);
        // What a crash left while a picture was written goes before the listing;
        // a folder already watched was cleared when it came.
        if (!watched)
            tl::remove_stale_temporary_files(folder);
        newcomer_detector(true);
    }
    settings.setValue(keys::path_image_loaded.name, folder);
    settings.setValue(keys::image_loaded.name, path);

    project_folder_previous = vireo::previous_folders_after_switch(project_folder_previous, folder);
    update_menu_project_folder();
    dir_save = vireo::folder_of_entry(project_folder_previous.first());
}

bool MainWindow::watches_only(QString const& folder) const
{
    QStringList const watched = folder_watcher.directories();
    return watched.size() == 1 && tl::storage_paths::samePath(watched.first(), folder);
}

bool MainWindow::knows_listing_of(QString const& folder) const
{
    return newcomer_detection_enabled && !folder.isEmpty() && !newcomer_listing_folder.isEmpty() &&
           tl::storage_paths::samePath(folder, newcomer_listing_folder) && watches_only(folder);
}

QStringList MainWindow::project_listing_paths(QString const& folder) const
{
    // The detector brings the bar in line with whatever changes after its
    // listing, so that listing serves until it looks again.
    if (knows_listing_of(folder))
        return newcomer_listing_paths;
    return vireo::absolute_paths(vireo::image_listing(folder));
}

QString MainWindow::neighbour_in_bar(QString const& path, int step) const
{
    if (!thumbnail_tile_strip || step == 0)
        return {};
    QString const sorting = settings.value(keys::thumbnail_sorting.name, keys::thumbnail_sorting_default).toString();
    thumbnail_strip const& strip = *thumbnail_tile_strip;
    int const here = strip.index_of(path);
    if (here < 0 || sorting != thumbnail_bar_sorting || !knows_listing_of(QFileInfo(path).absolutePath()))
        return {};
    int const count = strip.count();
    // A file deleted since the detector's last look is passed over.
    for (int k = 1; k < count; ++k) {
        long long target = (static_cast<long long>(here) + static_cast<long long>(step) * k) % count;
        if (target < 0)
            target += count;
        QString const& candidate = strip.paths().at(int(target));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

bool MainWindow::validate_dir_save()
{
    QFileInfo const info(dir_save);
    if (!dir_save.isEmpty() && info.isDir() && info.isReadable())
        return true;
    if (ai_processing) {
        warn_folder_change_during_ai_processing();
        return false;
    }
    QString const folder = ask_project_folder(*this);
    if (folder.isEmpty())
        return false;
    // Loading the folder's first picture here would send that one in place
    // of the picture the request was made for.
    return use_chosen_project_folder(folder);
}

QString MainWindow::ask_for_project_folder() { return ask_project_folder(*this); }

bool MainWindow::use_chosen_project_folder(QString const& chosen)
{
    QString const folder = QDir(chosen).absolutePath() + QDir::separator();
    if (folder.size() < 3)
        return false;
    QString path = image_current_path;
    if (path.isEmpty() && image_current) {
        path = write_screenshot(image_current.to_crossbreed(), folder);
        if (path.isEmpty())
            return false;
    }
    // Written before the switch, so its snapshot holds the file and the
    // detector does not load it again over the picture and its markings.
    set_project_folder(folder, path);
    image_current_path = path;
    return true;
}

void MainWindow::set_project_folder(QString const& folder, QString const& path)
{
    switch_project_folder(folder, path);
    if (button_folder) {
        button_folder->setToolTip(dir_save);
        button_folder->update();
    }
    update_thumbnail_bar_listed();
}

QString MainWindow::write_screenshot(QImage const& image, QString const& folder)
{
    // A new file of its own: never through whatever already has the name.
    QString const base = QStringLiteral("Screenshot") + tl::generatedImageTimestampSuffix();
    QString const path =
        tl::write_new_file_under_free_name(folder, base, QStringLiteral("png"), [&image](tl::new_file& temp) {
            QBuffer buffer;
            return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && temp.write(buffer.data());
        });
    if (path.isEmpty())
        tl::message_box::critical(
            this, tr("Save Image Failed"),
            tr("The image could not be saved to:\n\n%1")
                .arg(QDir::toNativeSeparators(QDir(folder).filePath(base + QStringLiteral(".png")))));
    return path;
}

void MainWindow::warn_folder_change_during_ai_processing()
{
    tl::message_box::warning(this, tr("AI processing in progress"),
                             tr("Please wait for the AI processing to finish before changing working folder."));
}

QString MainWindow::reference_project_folder() const { return dir_save; }

QString MainWindow::reference_load_folder() const
{
    return settings.value(keys::path_image_loaded.name).toString();
}
