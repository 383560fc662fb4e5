// SIGTERM, SIGINT and SIGHUP turned into an orderly close on the main loop.
#pragma once

#include <glib.h>

namespace vimora::shell {

class EndingSignals {
public:
    using Handler = void (*)(void* data);

    // Blocks the three signals in the calling thread, so in every thread and helper process started
    // after it, and runs `handler` on the main loop whenever one of them arrives. Construct it before
    // any other thread or process exists. Where no signal descriptor can be made, the mask is left as
    // it was and GLib's signal handlers alone lead to `handler`.
    EndingSignals(Handler handler, void* data);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    static gboolean dispatch(gint fd, GIOCondition condition, gpointer self);
    static gboolean caught(gpointer self);

    Handler handler_;
    void* data_;
    int fd_ = -1;
    guint source_ = 0;
    guint caught_sources_[3] = {};
};

}  // namespace vimora::shell
