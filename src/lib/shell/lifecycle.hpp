// The application's life from the first launch to the end of its event loop: which window is open,
// when its document may load, how the close waits for the engine's helpers, when a relaunch may
// open a window again, and how a failure is told. No platform type appears here: the backend turns
// what happens into events, and carries out the actions each event returns, in order.
//
// What it guarantees, whatever the order of events:
// - no document loads before the load rules of its own window are in place;
// - a new window never opens while a helper of the previous engine still runs (it could still be
//   writing page storage, and a second engine on the same profile would read stale values and be
//   overwritten later);
// - the program never ends while a helper of its engine runs: the hold (and with it the
//   single-instance name and the profile lock, which live as long as the program) is kept until the
//   helpers have gone, so a launch meanwhile comes here. A helper that has not ended `helper_wait`
//   after the window went is taken as hung: it is ended (SIGTERM, then SIGKILL after
//   `helper_end_wait`), and the program still waits for its end. What it had not written is lost,
//   and the person is told so;
// - every failure after start-up is shown once, after the helpers have gone, and then ends the
//   program with a diagnostic;
// - a profile that can no longer be written while the window is open is told once, and the program
//   goes on;
// - after the end, nothing more is asked of the event loop.
#pragma once

#include "failure_messages.hpp"
#include "page_process_budget.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vimora::shell {

// Counts the windows opened in this process; events of an earlier window are recognised by it.
using WindowGeneration = std::uint32_t;

namespace event {
struct Launch {};    // the first start, or a later launch handed over to this process
struct OpenFailed {  // the window asked for could not be opened or set up
    WindowGeneration window;
    Failure failure;
};
struct RulesReady {
    WindowGeneration window;
};
struct RulesFailed {
    WindowGeneration window;
    std::string why;
};
struct PageProcessEnded {  // ended by anything but the engine's own request
    WindowGeneration window;
    TimePoint at;
    std::string reason;
};
struct WindowGone {
    WindowGeneration window;
    TimePoint at;
};
struct HelpersPolled {
    std::size_t running;
    TimePoint at;
};
struct HelperPollFailed {
    std::string why;
};
struct ProfileUnwritable {  // the profile's file system is full or read-only
    std::string folder;
    std::string why;
};
struct EndingSignal {};   // SIGTERM, SIGINT, SIGHUP: the session or a service manager ends the program
struct MessageClosed {};  // the person dismissed the failure message
struct LoopEnded {};      // the event loop has returned: nothing may be scheduled on it any more
}  // namespace event

using Event = std::variant<event::Launch, event::OpenFailed, event::RulesReady, event::RulesFailed,
                           event::PageProcessEnded, event::WindowGone, event::HelpersPolled, event::HelperPollFailed,
                           event::ProfileUnwritable, event::EndingSignal, event::MessageClosed, event::LoopEnded>;

namespace action {
struct Hold {};  // keep the application (and its single-instance name) alive without a window
struct ReleaseHold {};
struct Quit {};      // stop the event loop
struct OpenWindow {  // engine, load rules (whose outcome comes back as an event), view, window, setup hook
    WindowGeneration window;
};
struct PresentWindow {};
struct LoadDocument {
    WindowGeneration window;
};
struct CloseWindow {  // as its close control does; WindowGone follows, also when it has gone already
    WindowGeneration window;
};
struct StartDrain {};  // release the engine, then report the running helpers until stopped
struct StopDrain {};
struct EndHelpers {  // the helpers still running are asked to end (SIGTERM), or killed (SIGKILL)
    bool kill;
};
struct ShowMessage {  // MessageClosed follows when it is dismissed
    FailureMessage message;
};
struct ShowNotice {  // a message that ends nothing
    FailureMessage message;
};
struct PresentMessage {};
struct CloseMessage {};
struct Log {  // one line on standard error
    std::string line;
};
}  // namespace action

using Action =
    std::variant<action::Hold, action::ReleaseHold, action::Quit, action::OpenWindow, action::PresentWindow,
                 action::LoadDocument, action::CloseWindow, action::StartDrain, action::StopDrain, action::EndHelpers,
                 action::ShowMessage, action::ShowNotice, action::PresentMessage, action::CloseMessage, action::Log>;
using Actions = std::vector<Action>;

class Lifecycle {
public:
    enum class Phase {
        starting,         // no window yet
        open,             // the window `window()` is up
        window_closing,   // its close was asked for after a signal or a failure
        draining,         // the window is gone and the engine released; waiting for the helpers
        showing_message,  // a failure is shown until the person dismisses it
        ended,            // the event loop is told to stop, or has stopped
    };

    struct Limits {
        // How long, from the window's end, the helpers have to write out page storage and exit by
        // themselves: usually at once when idle, within ~0.1 s with both cores busy, up to ~0.7 s
        // seen. A helper still running ten times the worst seen is not writing but hung; waiting
        // longer would keep a relaunch (and a session's logout) waiting for nothing.
        std::chrono::milliseconds helper_wait{10000};
        // From SIGTERM to SIGKILL, for a hung helper that still answers signals.
        std::chrono::milliseconds helper_end_wait{2000};
        PageProcessBudget::Limits page_process{};
    };

    Lifecycle() : Lifecycle(Limits{}) {}
    explicit Lifecycle(Limits limits) : limits_(limits), page_process_ends_(limits.page_process) {}

    // What to do, in order, now that `event` has happened.
    [[nodiscard]] Actions handle(const Event& event);

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const Limits& limits() const { return limits_; }
    [[nodiscard]] WindowGeneration window() const { return window_; }
    // Why the program ends as a failure, once it does.
    [[nodiscard]] const std::optional<Failure>& failure() const { return failure_; }

private:
    Actions on(const event::Launch&);
    Actions on(const event::OpenFailed&);
    Actions on(const event::RulesReady&);
    Actions on(const event::RulesFailed&);
    Actions on(const event::PageProcessEnded&);
    Actions on(const event::WindowGone&);
    Actions on(const event::HelpersPolled&);
    Actions on(const event::HelperPollFailed&);
    Actions on(const event::ProfileUnwritable&);
    Actions on(const event::EndingSignal&);
    Actions on(const event::MessageClosed&);
    Actions on(const event::LoopEnded&);

    [[nodiscard]] bool is_current(WindowGeneration window) const;
    Actions open_window();
    Actions close_after(Failure failure);
    Actions end_drain();
    Actions end();

    Limits limits_;
    Phase phase_ = Phase::starting;
    WindowGeneration window_ = 0;
    bool rules_ready_ = false;      // the load rules of window_ are in place
    bool relaunch_ = false;         // a launch came during the drain
    bool terminating_ = false;      // an ending signal came: no window opens again, no message waits
    bool helpers_unknown_ = false;  // the helpers could not be held: the drain lasts its whole bound
    int helpers_ended_ = 0;         // 1 after SIGTERM, 2 after SIGKILL
    bool profile_told_ = false;
    TimePoint drain_deadline_{};
    TimePoint kill_deadline_{};
    PageProcessBudget page_process_ends_;
    std::optional<Failure> failure_;
};

}  // namespace vimora::shell
