#pragma once

// The heavy part of a request made ready away from the GUI thread: the
// pictures the window rendered are scaled to the size the model takes and
// encoded as the JPEG bytes the request uploads. Only QImage and plain
// records cross threads. No widgets here.

#include "api_proxy.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <functional>

namespace vireo {

// One picture of a request as the window rendered it.
struct request_picture
{
    QImage image;
    QSize size;        // the size it is sent at; scaled with bilinear filtering when it differs
    bool main = false; // the edited picture, encoded as the main image
};

// The pictures of one request in the order given; ok false when one could
// not be made (out of memory, encoder failure).
struct prepared_pictures
{
    bool ok = true;
    QList<tl::api_proxy::api_proxy::encoded_picture> pictures;
};

// The work itself, on the calling thread.
prepared_pictures prepare_request_pictures(QList<request_picture> const& pictures);

// Runs the preparations one after the other on a thread of its own and
// hands each result back on the preparer's thread, in order.
class request_preparer : public QObject
{
    Q_OBJECT
public:
    using delivery = std::function<void(quint64 id, prepared_pictures const& result)>;

    explicit request_preparer(QObject* parent = nullptr);
    // Teardown: preparations not started are dropped, the one under way is
    // waited for, and no result is delivered after this.
    ~request_preparer() override;

    // Queues the preparation and returns its id (never 0); delivered gets
    // the result on this object's thread, exactly once while the preparer lives.
    quint64 prepare(QList<request_picture> pictures, delivery delivered);

    // Whether a preparation is neither delivered nor dropped.
    bool busy() const { return pending_ > 0; }

    // For tests: while held, preparations wait unstarted until released.
    void set_held(bool held) { held_ = held; }
    int held_count() const { return waiting_.size(); }
    void release_held();

private:
    QThreadPool pool_;
    QList<std::function<void()>> waiting_;
    quint64 next_id_ = 0;
    int pending_ = 0;
    bool held_ = false;
};

} // namespace vireo
