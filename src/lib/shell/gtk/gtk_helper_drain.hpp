// The wait for the engine's helpers after the window has gone: each helper held by a process
// descriptor taken when the wait starts, its end seen by the main loop as it happens.
#pragma once

#include "shell/linux/linux_child_processes.hpp"

#include <glib.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vimora::shell::gtk {

class HelperDrain {
public:
    struct Callbacks {
        // Lets go of the engine, so that its helpers write out page storage and exit. Runs from the
        // main loop, never inside the window's own destroy handler. No new helper starts after it.
        std::function<void()> release;
        // How many helpers still run: at once after the release, whenever one ends, and on a tick so
        // that the time passes for the waiting side too.
        std::function<void(std::size_t running, std::chrono::steady_clock::time_point at)> polled;
        // The helpers could not be held; the ticks go on, reporting none.
        std::function<void(std::string why)> failed;
    };

    explicit HelperDrain(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    ~HelperDrain();
    HelperDrain(const HelperDrain&) = delete;
    HelperDrain& operator=(const HelperDrain&) = delete;

    void start();
    // Safe from inside the callbacks.
    void stop();
    // Sends `signal` to the helpers still running; returns their process ids.
    std::vector<pid_t> signal_helpers(int signal) const;

private:
    static gboolean on_start(gpointer self);
    static gboolean on_tick(gpointer self);
    static gboolean on_helper_ended(gint descriptor, GIOCondition condition, gpointer self);
    void report();
    void remove_sources();

    Callbacks callbacks_;
    HeldChildren helpers_;
    bool running_ = false;
    guint start_ = 0;
    guint tick_ = 0;
    std::vector<guint> watches_;
};

}  // namespace vimora::shell::gtk
