/*
 * Sends a request's finished signal at most once, never after cancellation, and tells whether
 * anything is connected to it.
 */
#include "handle.h"

#include <QMetaMethod>

namespace tl::api_proxy {

void handle::emit_finished()
{
    if (is_finished || is_cancelled)
        return;
    // Set before the signal, so a slot that calls back into this method cannot emit it again.
    is_finished = true;
    emit finished(this);
}

bool handle::has_receiver() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&handle::finished));
}

} // namespace tl::api_proxy
