#include "folder_scanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

namespace vireo {

folder_scan scan_folders(QStringList const& folders,
                         std::function<bool(QString const& folder, folder_scan::listing& listed)> const& reuse,
                         std::atomic<bool> const* stop)
{
    QElapsedTimer clock;
    clock.start();
    folder_scan scan;
    scan.folders = folders;
    for (QString const& folder : folders) {
        if (stop && *stop)
            break;
        if (!QFileInfo(folder).isDir()) {
            scan.gone.append(folder);
            continue;
        }
        folder_scan::listing listed{folder, {}, {}};
        if (!reuse || !reuse(folder, listed)) {
            listed.files = image_listing(folder);
            listed.paths = absolute_paths(listed.files);
        }
        add_file_states(scan.states, listed.paths);
        scan.listings.append(std::move(listed));
    }
    scan.seconds = float(clock.nsecsElapsed() / 1000) / 1000000.f;
    return scan;
}

folder_scan confirm_states(folder_scan last, QStringList const& paths)
{
    for (QString const& path : paths) {
        tl::file_state const state = tl::file_state::of_entry(path);
        if (state.exists) {
            last.states.insert(path, state);
        } else {
            last.states.remove(path);
            last.confirmed_gone = true;
        }
    }
    return last;
}

newcomer_outcome compare_with(file_states const& states, newcomer_base const& base)
{
    newcomer_outcome outcome;
    outcome.files.reserve(states.size());
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it->size <= 0)
            continue;
        bool const known = base.snapshot.contains(it.key());
        if (base.snapshot_only || known || base.states.value(it.key()) == it.value()) {
            outcome.files.insert(it.key());
            if (!known && outcome.newcomer.isEmpty() && !base.snapshot_only)
                outcome.newcomer = it.key();
        } else {
            outcome.waiting.append(it.key());
        }
    }
    outcome.states_changed = states != base.states;
    outcome.files_changed = outcome.files != base.snapshot;
    outcome.rewritten = rewritten_files(base.states, states);
    return outcome;
}

folder_scanner::folder_scanner(QObject* parent) : QObject(parent)
{
    // One scan at a time: two at once would only share the disk.
    pool.setMaxThreadCount(1);
    qRegisterMetaType<folder_scan>("vireo::folder_scan");
}

folder_scanner::~folder_scanner()
{
    disconnect(this, nullptr, nullptr, nullptr);
    stopping = true;
    pool.clear();
    pool.waitForDone();
}

quint64 folder_scanner::scan(QStringList const& folders, newcomer_base const& base)
{
    return start([folders](std::atomic<bool> const* stop) { return scan_folders(folders, {}, stop); }, base);
}

quint64 folder_scanner::confirm(folder_scan const& last, QStringList const& paths, newcomer_base const& base)
{
    return start([last, paths](std::atomic<bool> const*) { return confirm_states(last, paths); }, base);
}

quint64 folder_scanner::start(std::function<folder_scan(std::atomic<bool> const* stop)> look,
                              newcomer_base const& base)
{
    quint64 const id = ++last_id;
    waiting_for = id;
    wanted = id;
    pool.start([this, id, look, base] {
        // A scan asked for after this one makes it pointless.
        if (stopping || wanted != id)
            return;
        folder_scan result = look(&stopping);
        result.id = id;
        // Stale already: dropped here, so that a large folder's states are
        // not freed on the window's thread.
        if (stopping || wanted != id)
            return;
        // The comparison of a large folder's states is most of what a look
        // costs after the listing: done here, not on the window's thread.
        result.outcome = compare_with(result.states, base);
        result.compared = true;
        result.compared_generation = base.generation;
        // Posted to this object: a scanner gone by then drops it unseen.
        QMetaObject::invokeMethod(this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    });
    return id;
}

void folder_scanner::cancel()
{
    ++last_id;
    wanted = last_id;
    waiting_for = 0;
}

void folder_scanner::deliver(folder_scan const& scan)
{
    if (scan.id != waiting_for) {
        // Went stale on its way: let go here like the current ones.
        let_go(scan);
        return;
    }
    waiting_for = 0;
    emit scanned(scan);
}

} // namespace vireo
