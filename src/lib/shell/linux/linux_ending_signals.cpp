#include "linux_ending_signals.hpp"

#include "shell/escaped_exception.hpp"

#include <glib-unix.h>

#include <csignal>
#include <iterator>

namespace vimora::shell {

namespace {
constexpr int ending[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

// GLib's handler only notes the signal and wakes the main loop, from any thread; the close itself
// runs there. A signal sent to the whole process group also reaches the helpers, which end with it
// as they would under any other program.
EndingSignals::EndingSignals(Handler handler, void* data) : handler_(handler), data_(data) {
    for (std::size_t i = 0; i < std::size(ending); ++i)
        sources_[i] = g_unix_signal_add(ending[i], &EndingSignals::caught, this);
}

EndingSignals::~EndingSignals() {
    for (const guint source : sources_)
        if (source != 0) g_source_remove(source);
}

gboolean EndingSignals::caught(gpointer self) {
    auto* signals = static_cast<EndingSignals*>(self);
    try {
        signals->handler_(signals->data_);
    } catch (...) {
        abort_after_escaped_exception("closing on an ending signal");
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace vimora::shell
