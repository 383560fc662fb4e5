/*
 * Releases the engine from an idle callback, then reports the number of running child processes
 * every 10 ms until stopped or a count fails. One source id serves both phases, and the callbacks
 * steer them through the running flag.
 */
#include "gtk_helper_drain.hpp"

#include "linux_child_processes.hpp"

#include <exception>

namespace vimora::shell::gtk {

namespace {

// Helpers usually exit within tens of milliseconds of the release.
constexpr std::chrono::milliseconds poll_interval{10};

}  // namespace

HelperDrain::~HelperDrain() {
    if (source_ != 0) g_source_remove(source_);
}

void HelperDrain::start() {
    if (running_) return;
    running_ = true;
    // During a dispatch the id is still set, so a stop followed by a start inside a callback adds
    // no second source.
    if (source_ == 0) source_ = g_idle_add(&HelperDrain::on_start, this);
}

void HelperDrain::stop() {
    running_ = false;
    // A source that is being dispatched goes by its own return value.
    if (!dispatching_ && source_ != 0) {
        g_source_remove(source_);
        source_ = 0;
    }
}

void HelperDrain::report() {
    std::size_t running = 0;
    try {
        running = count_running_children();
    } catch (const std::exception& e) {
        running_ = false;
        callbacks_.failed(e.what());
        return;
    }
    callbacks_.polled(running, std::chrono::steady_clock::now());
}

gboolean HelperDrain::on_start(gpointer self) {
    auto* drain = static_cast<HelperDrain*>(self);
    drain->dispatching_ = true;
    if (drain->running_) drain->callbacks_.release();
    // Checked again because the release callback may have called stop().
    if (drain->running_) drain->report();
    drain->dispatching_ = false;
    // Replaces the idle's id, which ends by its return value; the drain must therefore survive its
    // own callbacks.
    drain->source_ =
        drain->running_ ? g_timeout_add(static_cast<guint>(poll_interval.count()), &HelperDrain::on_poll, self) : 0;
    return G_SOURCE_REMOVE;
}

gboolean HelperDrain::on_poll(gpointer self) {
    auto* drain = static_cast<HelperDrain*>(self);
    drain->dispatching_ = true;
    drain->report();
    drain->dispatching_ = false;
    if (drain->running_) return G_SOURCE_CONTINUE;
    drain->source_ = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace vimora::shell::gtk
