#pragma once

// Listing the project folder away from the window's thread.

#include "project_files.h"

#include <QFileInfoList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>

namespace vireo {

// What the detector knew before a look.
struct newcomer_base
{
    file_states states;
    // The files taken as arrived.
    QSet<QString> snapshot;
    // The look takes every file it finds as arrived (a new snapshot).
    bool snapshot_only = false;
    // Which state of the detector this is: an outcome compared with an
    // older one is compared again.
    quint64 generation = 0;
};

// A look compared with what the detector knew.
struct newcomer_outcome
{
    // The files that count as arrived after the look: the next snapshot.
    // A file still being copied in changes between looks: it counts once
    // two looks in a row found the same size and time. Empty files do not
    // count yet.
    QSet<QString> files;
    bool files_changed = false;
    bool states_changed = false;
    // Files of both looks written in between.
    QStringList rewritten;
    // A file that counts now and did not before; empty for none.
    QString newcomer;
    // Files with content that do not count yet.
    QStringList waiting;
};

newcomer_outcome compare_with(file_states const& states, newcomer_base const& base);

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
        // Their absolute paths, in the same order.
        QStringList paths;
    };
    QVector<listing> listings;
    // Every listed file's state, by absolute path.
    file_states states;
    // Time taken by the listings and states, in seconds.
    float seconds = 0;
    // A file confirmed by its state alone had gone: the listing still names it.
    bool confirmed_gone = false;
    // The look compared on the scanner's thread, and the detector's state
    // it was compared with.
    newcomer_outcome outcome;
    bool compared = false;
    quint64 compared_generation = 0;
};

// The scan itself: lists every folder (image_listing) and reads the state of
// each file. A folder for which reuse fills in the listing (files and paths)
// is not listed again.
// Stops early, incomplete, once stop turns true.
folder_scan scan_folders(QStringList const& folders,
                         std::function<bool(QString const& folder, folder_scan::listing& listed)> const& reuse = {},
                         std::atomic<bool> const* stop = nullptr);

// The last look again with the states of paths read anew, no listing: a
// file seen arriving is taken once it holds still.
folder_scan confirm_states(folder_scan last, QStringList const& paths);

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

    // Starts a scan of folders, compared with base; returns its id.
    quint64 scan(QStringList const& folders, newcomer_base const& base = {});
    // Starts a confirm_states of paths on the last look, compared with base.
    quint64 confirm(folder_scan const& last, QStringList const& paths, newcomer_base const& base);
    // The value is let go on the scanner's thread: freeing a large folder's
    // states takes a good part of a tenth of a second.
    template <typename T>
    void let_go(T value)
    {
        pool.start([value]() mutable { value = T(); });
    }
    // Drops the answer of any scan asked for so far.
    void cancel();
    // A scan was asked for and its answer has not arrived (nor been dropped).
    bool busy() const { return waiting_for != 0; }
    // Waits until no scan runs on the scanner's thread, dropped ones too.
    void wait_until_idle() { pool.waitForDone(); }

signals:
    void scanned(vireo::folder_scan const& scan);

private:
    quint64 start(std::function<folder_scan(std::atomic<bool> const* stop)> look, newcomer_base const& base);
    void deliver(folder_scan const& scan);

    QThreadPool pool;
    quint64 last_id = 0;
    quint64 waiting_for = 0;
    std::atomic<bool> stopping{false};
    // Raised by a cancel: the scan under way may stop early.
    std::atomic<quint64> wanted{0};
};

} // namespace vireo
