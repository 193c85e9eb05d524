#pragma once

// Listing the project folder away from the window's thread.

#include "project_files.h"

#include <QFileInfoList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>

namespace vireo {

// One look at some folders: what the detector compares with what it knew.
struct folder_scan
{
    quint64 id = 0;
    // The folders asked for, as asked.
    QStringList folders;
    // Those of them that are no longer folders.
    QStringList gone;
    // Each folder listed, with its image files in name order.
    struct listing
    {
        QString folder;
        QFileInfoList files;
    };
    QVector<listing> listings;
    // Every listed file's state, by absolute path.
    file_states states;
    // Time taken by the listings and states, in seconds.
    float seconds = 0;
};

// The scan itself: lists every folder (image_listing) and reads the state of
// each file. A folder for which reuse gives a listing is not listed again.
// Stops early, incomplete, once stop turns true.
folder_scan scan_folders(QStringList const& folders,
                         std::function<bool(QString const& folder, QFileInfoList& files)> const& reuse = {},
                         std::atomic<bool> const* stop = nullptr);

// Runs scans on a thread of its own, one at a time, and hands each result to
// the thread that owns it. Only the answer to the latest request arrives: a
// request or a cancel makes those before it stale, and they are dropped.
class folder_scanner : public QObject
{
    Q_OBJECT
public:
    explicit folder_scanner(QObject* parent = nullptr);
    // Nothing more is delivered; a scan under way is stopped and waited for.
    ~folder_scanner() override;

    // Starts a scan of folders; returns its id.
    quint64 scan(QStringList const& folders);
    // Drops the answer of any scan asked for so far.
    void cancel();
    // A scan was asked for and its answer has not arrived (nor been dropped).
    bool busy() const { return waiting_for != 0; }
    // Waits until no scan runs on the scanner's thread, dropped ones too.
    void wait_until_idle() { pool.waitForDone(); }

signals:
    void scanned(vireo::folder_scan const& scan);

private:
    void deliver(folder_scan const& scan);

    QThreadPool pool;
    quint64 last_id = 0;
    quint64 waiting_for = 0;
    std::atomic<bool> stopping{false};
    // Raised by a cancel: the scan under way may stop early.
    std::atomic<quint64> wanted{0};
};

} // namespace vireo
