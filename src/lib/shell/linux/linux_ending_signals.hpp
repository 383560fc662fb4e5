// SIGTERM, SIGINT and SIGHUP turned into an orderly close on the main loop.
#pragma once

#include <glib.h>

namespace vimora::shell {

class EndingSignals {
public:
    using Handler = void (*)(void* data);

    // Runs `handler` on the main loop whenever one of the three signals arrives, in whichever thread.
    // Nothing is blocked: the engine's helpers start with the signal mask they would have without
    // this program, so a helper that is stuck or left behind still ends on SIGTERM.
    EndingSignals(Handler handler, void* data);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    static gboolean caught(gpointer self);

    Handler handler_;
    void* data_;
    guint sources_[3] = {};
};

}  // namespace vimora::shell
