#include "loomhub_api.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct client_holder
{
    QMutex mutex;
    QPointer<loomhub_api> client;
};

client_holder& holder()
{
    static client_holder h;
    return h;
}

} // namespace

QPointer<loomhub_api> loomhub_api::init(QString const& root, QObject* parent)
{
    client_holder& h = holder();
    QMutexLocker lock(&h.mutex);
    if (!h.client)
        h.client = new loomhub_api(root, parent);
    return h.client;
}

QPointer<loomhub_api> loomhub_api::instance()
{
    client_holder& h = holder();
    QMutexLocker lock(&h.mutex);
    return h.client;
}

loomhub_api::loomhub_api(QString root, QObject* parent)
    : QObject(parent)
    , root_(std::move(root))
{
}

loomhub_api::~loomhub_api() = default;

void loomhub_api::set_auth_token(QString token)
{
    token_ = std::move(token);
}

void loomhub_api::set_default_timeout(int timeout)
{
    default_timeout_ = timeout;
}

void loomhub_api::set_default_retry_count(int count)
{
    default_retry_count_ = count;
}
