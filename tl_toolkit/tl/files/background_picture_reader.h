#pragma once

#include <QImage>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace tl {

// Decodes outside pictures away from the thread that asks, so that a file
// that takes seconds to read leaves the window responsive. Every reader
// shares one pool of two worker threads: the cards of a grid together decode
// at most two pictures at a time. A decode is a function returning a QImage;
// its result arrives on the reader's thread through `read`, with the id its
// request got. Only the QImage crosses threads.
class background_picture_reader : public QObject
{
    Q_OBJECT
public:
    explicit background_picture_reader(QObject* parent = nullptr);
    // Drops every request not yet delivered and waits for a decode under way.
    ~background_picture_reader() override;

    // Queues the decode and returns its request's id (never 0). Its result
    // comes through `read`, unless the request is dropped first.
    quint64 read_async(std::function<QImage()> decode);
    // Drops every request not yet delivered: queued decodes do not run, and
    // the result of one under way is not delivered.
    void cancel();
    // Whether a request is neither delivered nor dropped.
    bool busy() const { return !pending_.isEmpty(); }

signals:
    void read(quint64 id, QImage picture);

private:
    struct shared;
    void deliver(quint64 id, quint64 generation, QImage const& picture);

    std::shared_ptr<shared> shared_;
    QSet<quint64> pending_;
    quint64 next_id_ = 0;
};

} // namespace tl
