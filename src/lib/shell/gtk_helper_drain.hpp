// The wait for the engine's helpers after the window has gone, polled on the main loop.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace vimora::shell::gtk {

class HelperDrain {
public:
    struct Callbacks {
        // Lets go of the engine, so that its helpers write out page storage and exit. Runs from the
        // main loop, never inside the window's own destroy handler.
        std::function<void()> release;
        // How many helpers still run; first at once after the release, then every poll interval.
        std::function<void(std::size_t running, std::chrono::steady_clock::time_point at)> polled;
        // The helpers could not be counted; polling has stopped.
        std::function<void(std::string why)> failed;
    };

    explicit HelperDrain(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    ~HelperDrain();
    HelperDrain(const HelperDrain&) = delete;
    HelperDrain& operator=(const HelperDrain&) = delete;

    void start();
    // Safe from inside the callbacks.
    void stop();

private:
    static gboolean on_start(gpointer self);
    static gboolean on_poll(gpointer self);
    void report();

    Callbacks callbacks_;
    guint source_ = 0;  // the idle that starts, then the poll timeout
    bool running_ = false;
    bool dispatching_ = false;
};

}  // namespace vimora::shell::gtk
