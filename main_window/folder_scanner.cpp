#include "folder_scanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

namespace vireo {

folder_scan scan_folders(QStringList const& folders,
                         std::function<bool(QString const& folder, QFileInfoList& files)> const& reuse,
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
        folder_scan::listing listed{folder, {}};
        if (!reuse || !reuse(folder, listed.files))
            listed.files = image_listing(folder);
        add_file_states(scan.states, listed.files);
        scan.listings.append(std::move(listed));
    }
    scan.seconds = float(clock.nsecsElapsed() / 1000) / 1000000.f;
    return scan;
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

quint64 folder_scanner::scan(QStringList const& folders)
{
    quint64 const id = ++last_id;
    waiting_for = id;
    wanted = id;
    pool.start([this, id, folders] {
        // A scan asked for after this one makes it pointless.
        if (stopping || wanted != id)
            return;
        folder_scan result = scan_folders(folders, {}, &stopping);
        result.id = id;
        if (stopping)
            return;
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
    if (scan.id != waiting_for)
        return;
    waiting_for = 0;
    emit scanned(scan);
}

} // namespace vireo
