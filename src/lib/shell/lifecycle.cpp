#include "lifecycle.hpp"

#include <utility>

namespace vimora::shell {

namespace {

std::string seconds(std::chrono::milliseconds span) { return std::to_string(span.count() / 1000) + " s"; }

Actions then(Actions first, const Actions& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

}  // namespace

Actions Lifecycle::handle(const Event& event) {
    return std::visit([this](const auto& happened) { return on(happened); }, event);
}

bool Lifecycle::is_current(WindowGeneration window) const { return window == window_; }

Actions Lifecycle::open_window() {
    phase_ = Phase::open;
    rules_ready_ = false;
    relaunch_ = false;
    return {action::OpenWindow{++window_}};
}

// The window goes first; what follows (the message, the end) waits until the helpers have written
// out page storage.
Actions Lifecycle::close_after(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    phase_ = Phase::window_closing;
    return {action::CloseWindow{window_}};
}

Actions Lifecycle::end() {
    phase_ = Phase::ended;
    return {action::ReleaseHold{}, action::Quit{}};
}

Actions Lifecycle::end_drain() {
    // A session that is ending does not wait for anyone to read a message, nor opens a window.
    if (failure_ && !terminating_) {
        phase_ = Phase::showing_message;
        return {action::StopDrain{}, action::ShowMessage{message_for(*failure_)}};
    }
    if (relaunch_ && !terminating_) return then({action::StopDrain{}}, open_window());
    return then({action::StopDrain{}}, end());
}

Actions Lifecycle::on(const event::Launch&) {
    switch (phase_) {
        case Phase::starting:
            return then({action::Hold{}}, open_window());
        case Phase::open:
            return {action::PresentWindow{}};
        case Phase::draining:
            // The single-instance name is still this process's: the window opens here again once the
            // helpers have written out page storage, and shows the last save.
            if (!terminating_ && !failure_) relaunch_ = true;
            return {};
        case Phase::showing_message:
            return {action::PresentMessage{}};
        case Phase::window_closing:  // a message or the end follows at once
        case Phase::ended:
            return {};
    }
    return {};
}

Actions Lifecycle::on(const event::OpenFailed& failed) {
    if (phase_ != Phase::open || !is_current(failed.window)) return {};
    return close_after(failed.failure);
}

Actions Lifecycle::on(const event::RulesReady& ready) {
    if (phase_ != Phase::open || !is_current(ready.window)) return {};
    rules_ready_ = true;
    return {action::LoadDocument{window_}};
}

Actions Lifecycle::on(const event::RulesFailed& failed) {
    if (phase_ != Phase::open || !is_current(failed.window)) return {};
    // Unconfined, a page could reach the network: better not to run at all.
    return close_after({FailureKind::rules_not_compiled, "load rules not compiled: " + failed.why, {}});
}

Actions Lifecycle::on(const event::PageProcessEnded& ended) {
    if (phase_ != Phase::open || !is_current(ended.window)) return {};
    if (page_process_ends_.spent_by(ended.at)) {
        const auto& limits = page_process_ends_.limits();
        return close_after({FailureKind::page_process_gave_up,
                            "the page process ended " + std::to_string(page_process_ends_.recent()) + " times within " +
                                seconds(limits.window) + "; last time " + ended.reason,
                            {}});
    }
    // What lived only in the page's memory is gone; what it saved comes back as at a start.
    if (rules_ready_)
        return {action::Log{"the page process ended (" + ended.reason + "); loading the application again"},
                action::LoadDocument{window_}};
    return {action::Log{"the page process ended (" + ended.reason +
                        ") before the load rules were in place; the application loads once they are"}};
}

Actions Lifecycle::on(const event::WindowGone& gone) {
    if ((phase_ != Phase::open && phase_ != Phase::window_closing) || !is_current(gone.window)) return {};
    phase_ = Phase::draining;
    helpers_unknown_ = false;
    helpers_ended_ = 0;
    drain_deadline_ = gone.at + limits_.helper_wait;
    return {action::StartDrain{}};
}

Actions Lifecycle::on(const event::HelpersPolled& polled) {
    if (phase_ != Phase::draining) return {};
    // Unheld helpers cannot be seen to end, nor be ended: the wait lasts its whole bound.
    if (helpers_unknown_) return polled.at < drain_deadline_ ? Actions{} : end_drain();
    if (polled.running == 0) return end_drain();
    if (helpers_ended_ == 0 && polled.at >= drain_deadline_) {
        helpers_ended_ = 1;
        kill_deadline_ = polled.at + limits_.helper_end_wait;
        // Whatever the helper had not written is lost: said so, rather than ended as a success.
        if (!failure_)
            failure_ = Failure{FailureKind::helpers_stuck,
                               std::to_string(polled.running) + " of the engine's helpers were still running " +
                                   seconds(limits_.helper_wait) +
                                   " after the window closed and were ended; a save they had not written is lost",
                               {}};
        relaunch_ = false;
        return {action::Log{"the engine's helpers are still running " + seconds(limits_.helper_wait) +
                            " after the window closed; ending them (a second engine never starts beside them)"},
                action::EndHelpers{false}};
    }
    if (helpers_ended_ == 1 && polled.at >= kill_deadline_) {
        helpers_ended_ = 2;
        return {action::EndHelpers{true}};
    }
    return {};
}

Actions Lifecycle::on(const event::HelperPollFailed& failed) {
    if (phase_ != Phase::draining) return {};
    helpers_unknown_ = true;
    if (!failure_)
        failure_ =
            Failure{FailureKind::helper_wait_failed, "waiting for the engine's helpers failed: " + failed.why, {}};
    relaunch_ = false;
    return {action::Log{"cannot hold the engine's helpers (" + failed.why + "); waiting " +
                        seconds(limits_.helper_wait) + " for them instead"}};
}

Actions Lifecycle::on(const event::ProfileUnwritable& unwritable) {
    if (phase_ != Phase::open || profile_told_) return {};
    profile_told_ = true;
    return {action::Log{"the profile folder " + unwritable.folder + " can no longer be written (" + unwritable.why +
                        "); settings saved from now on are lost"},
            action::ShowNotice{message_for({FailureKind::profile_unwritable, {}, unwritable.folder})}};
}

Actions Lifecycle::on(const event::EndingSignal&) {
    terminating_ = true;
    relaunch_ = false;
    switch (phase_) {
        case Phase::starting:
            phase_ = Phase::ended;
            return {action::Quit{}};
        case Phase::open:
            phase_ = Phase::window_closing;
            return {action::CloseWindow{window_}};
        case Phase::draining:  // the drain goes on: the last save still reaches the disk
        case Phase::window_closing:
        case Phase::ended:
            return {};
        case Phase::showing_message:
            return then({action::CloseMessage{}}, end());
    }
    return {};
}

Actions Lifecycle::on(const event::MessageClosed&) {
    if (phase_ != Phase::showing_message) return {};
    return end();
}

Actions Lifecycle::on(const event::LoopEnded&) {
    phase_ = Phase::ended;
    return {};
}

}  // namespace vimora::shell
