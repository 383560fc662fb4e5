#include "gtk_helper_drain.hpp"

#include "shell/escaped_exception.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vimora::shell::gtk {

namespace {

// The ends themselves arrive as they happen; the tick only lets the bounds of the wait pass.
constexpr guint tick_interval_ms = 250;

}  // namespace

HelperDrain::~HelperDrain() { remove_sources(); }

// GLib allows a source to be removed while it is being dispatched: its callback's return value is
// then ignored, so a stop (and a new start) from inside a report is safe.
void HelperDrain::remove_sources() {
    if (start_ != 0) g_source_remove(std::exchange(start_, 0));
    if (tick_ != 0) g_source_remove(std::exchange(tick_, 0));
    for (const guint watch : std::exchange(watches_, {})) g_source_remove(watch);
}

void HelperDrain::start() {
    if (running_) return;
    running_ = true;
    start_ = g_idle_add(&HelperDrain::on_start, this);
}

void HelperDrain::stop() {
    running_ = false;
    remove_sources();
    helpers_ = HeldChildren{};
}

std::vector<pid_t> HelperDrain::signal_helpers(int signal) const { return helpers_.signal_running(signal); }

void HelperDrain::report() { callbacks_.polled(helpers_.running(), std::chrono::steady_clock::now()); }

gboolean HelperDrain::on_start(gpointer self) {
    auto* drain = static_cast<HelperDrain*>(self);
    drain->start_ = 0;
    try {
        drain->callbacks_.release();
        std::string failure;
        try {
            drain->helpers_ = HeldChildren::take();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        for (const int descriptor : drain->helpers_.descriptors())
            drain->watches_.push_back(g_unix_fd_add(descriptor, G_IO_IN, &HelperDrain::on_helper_ended, self));
        drain->tick_ = g_timeout_add(tick_interval_ms, &HelperDrain::on_tick, self);
        if (!failure.empty()) drain->callbacks_.failed(failure);
        if (drain->running_) drain->report();
    } catch (...) {
        abort_after_escaped_exception("waiting for the engine's helpers");
    }
    return G_SOURCE_REMOVE;
}

gboolean HelperDrain::on_tick(gpointer self) {
    try {
        static_cast<HelperDrain*>(self)->report();
    } catch (...) {
        abort_after_escaped_exception("waiting for the engine's helpers");
    }
    return G_SOURCE_CONTINUE;
}

gboolean HelperDrain::on_helper_ended(gint, GIOCondition, gpointer self) {
    auto* drain = static_cast<HelperDrain*>(self);
    const guint current = g_source_get_id(g_main_current_source());
    std::erase(drain->watches_, current);
    try {
        drain->report();
    } catch (...) {
        abort_after_escaped_exception("waiting for the engine's helpers");
    }
    return G_SOURCE_REMOVE;
}

}  // namespace vimora::shell::gtk
