#include "linux_ending_signals.hpp"

#include <glib-unix.h>

#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>
#include <iterator>

namespace vimora::shell {

namespace {
constexpr int ending[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : ending) sigaddset(&set, signal);
    return set;
}
}  // namespace

// The engine's helpers inherit the blocked mask. A session that ends by signalling the whole process
// group therefore reaches only this process's descriptor, and the helpers live on until the orderly
// close has let them write out page storage. The mask is never lifted while the descriptor exists:
// a signal that arrives during the close must not cut it short.
EndingSignals::EndingSignals(Handler handler, void* data) : handler_(handler), data_(data) {
    const sigset_t set = ending_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ >= 0)
        source_ = g_unix_fd_add(fd_, G_IO_IN, &EndingSignals::dispatch, this);
    else
        // Blocked with nothing to read them, the signals would stay pending for good and the
        // program could only be killed. The handlers below still close in order; only a
        // group-wide signal now also reaches the helpers.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Threads that libraries started while loading, before this mask, still take a process-wide
    // signal; a handler there leads it to the same close instead of the default exit.
    for (std::size_t i = 0; i < std::size(ending); ++i)
        caught_sources_[i] = g_unix_signal_add(ending[i], &EndingSignals::caught, this);
}

EndingSignals::~EndingSignals() {
    for (const guint source : caught_sources_)
        if (source != 0) g_source_remove(source);
    if (source_ != 0) g_source_remove(source_);
    if (fd_ >= 0) close(fd_);
}

gboolean EndingSignals::dispatch(gint fd, GIOCondition, gpointer self) {
    signalfd_siginfo info;
    bool arrived = false;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) arrived = true;
    auto* signals = static_cast<EndingSignals*>(self);
    if (arrived) signals->handler_(signals->data_);
    return G_SOURCE_CONTINUE;
}

gboolean EndingSignals::caught(gpointer self) {
    auto* signals = static_cast<EndingSignals*>(self);
    signals->handler_(signals->data_);
    return G_SOURCE_CONTINUE;
}

}  // namespace vimora::shell
