// The application's lifecycle as a table of stories: each event, and what the shell is asked to do
// in answer. Time and the number of running helpers come in with the events, as the shell reports them.
#include "shell/lifecycle.hpp"
#include "overloaded.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vimora::shell {
namespace {

using Phase = Lifecycle::Phase;
using namespace std::chrono_literals;

// Makes a time from an offset to the clock's zero point, so the stories choose their own times and
// do not depend on how fast the test runs.
TimePoint at(std::chrono::milliseconds since_start) { return TimePoint{} + since_start; }

// Given here, so that the stories do not follow the program's own figures.
const Lifecycle::Limits test_limits{.helper_wait = 10s, .helper_end_wait = 2s, .page_process = {}};

// Turns an action into the short text the stories compare. Window numbers are kept where the
// action carries one, messages are reduced to their title, and log text is dropped so that its
// wording can change freely. There is no catch-all arm, so a new kind of action does not compile
// until it is given a text here.
std::string describe(const Action& action) {
    return std::visit(
        Overloaded{
            [](const action::Hold&) { return std::string{"hold"}; },
            [](const action::ReleaseHold&) { return std::string{"release"}; },
            [](const action::Quit&) { return std::string{"quit"}; },
            [](const action::OpenWindow& a) { return "open " + std::to_string(a.window); },
            [](const action::PresentWindow&) { return std::string{"present"}; },
            [](const action::LoadDocument& a) { return "load " + std::to_string(a.window); },
            [](const action::CloseWindow& a) { return "close " + std::to_string(a.window); },
            [](const action::StartDrain&) { return std::string{"drain"}; },
            [](const action::StopDrain&) { return std::string{"stop drain"}; },
            [](const action::EndHelpers& a) { return std::string{a.kill ? "kill helpers" : "end helpers"}; },
            [](const action::ShowMessage& a) { return "message: " + a.message.title; },
            [](const action::ShowNotice& a) { return "notice: " + a.message.title; },
            [](const action::PresentMessage&) { return std::string{"present message"}; },
            [](const action::CloseMessage&) { return std::string{"close message"}; },
            [](const action::Log&) { return std::string{"log"}; },
        },
        action);
}

// expect is the whole answer to the event, in order; an empty list says that the event must call
// for nothing.
struct Step {
    Event event;
    std::vector<std::string> expect;
};

// end is the phase after the last step. Without a failure kind the story also demands that no
// failure was recorded.
struct Story {
    const char* name;
    std::vector<Step> steps;
    Phase end;
    std::optional<FailureKind> failure = std::nullopt;
};

// Steps that several stories begin with.
const Step launch{event::Launch{}, {"hold", "open 1"}};
// This and the other shared steps are copied into stories while that is initialised. Globals of
// one source file are initialised in the order of their definition, so they have to stay above it.
const Step rules_ready{event::RulesReady{1}, {"load 1"}};
// For the end of the current window, which starts the wait for its helpers; an end reported for an
// earlier window calls for nothing and is written out in its story.
Step gone(WindowGeneration window, std::chrono::milliseconds when) {
    return {event::WindowGone{window, at(when)}, {"drain"}};
}
// Expects no action by default, as for a poll that finds helpers still running within the bound.
Step polled(std::size_t running, std::chrono::milliseconds when, std::vector<std::string> expect = {}) {
    return {event::HelpersPolled{running, at(when)}, std::move(expect)};
}
// Takes its expected actions from the caller because they depend on the rules: only a log entry
// before they are in place, a log entry and a new load after.
Step died(WindowGeneration window, std::chrono::milliseconds when, std::vector<std::string> expect) {
    return {event::PageProcessEnded{window, at(when), "it crashed or was killed"}, std::move(expect)};
}
// The order matters: the hold is released before the loop is told to quit, and Guarantees fails an
// end that still keeps it.
const std::vector<std::string> let_go{"stop drain", "release", "quit"};

// Bounds count from the window's end, not from the first poll. With the window gone at 10 s and a
// helper_wait of 10 s, the poll at 19,990 ms does nothing and the one at 20 s asks helpers to end.
// After the helper_end_wait of 2 s more, the poll at 22 s kills them. Polls go on after that,
// because the drain stops only when none is left running. When the helpers cannot be counted, a
// count of 0 is no proof, and the whole bound has to pass.
const std::vector<Story> stories = {
    {"a first launch holds the application and opens window 1", {launch}, Phase::open},
    {"the document loads once this window's rules are in place", {launch, rules_ready}, Phase::open},
    {"a closed window whose helpers are gone lets go",
     {launch, rules_ready, gone(1, 10s), polled(0, 10s, let_go)},
     Phase::ended},
    {"the hold is kept while helpers run, up to the bound",
     {launch, rules_ready, gone(1, 10s), polled(2, 10s), polled(1, 12'999ms), polled(0, 13s, let_go)},
     Phase::ended},
    {"a helper past the bound is ended, SIGTERM then SIGKILL; the end waits for it, then says a save may be lost",
     {launch,
      gone(1, 10s),
      polled(1, 19'990ms),
      polled(1, 20s, {"log", "end helpers"}),
      polled(1, 21s),
      polled(1, 22s, {"kill helpers"}),
      polled(1, 30s),
      {event::Launch{}, {}},
      polled(0, 30'100ms, {"stop drain", "message: Aroven Vimora 无法正常关闭"}),
      {event::MessageClosed{}, {"release", "quit"}}},
     Phase::ended,
     FailureKind::helpers_stuck},
    {"a launch during the close reopens once the helpers are gone, so the last save is seen",
     {launch,
      rules_ready,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(1, 10'500ms),
      polled(0, 11s, {"stop drain", "open 2"}),
      {event::RulesReady{2}, {"load 2"}}},
     Phase::open},
    {"a launch between the window's end and the first poll is kept",
     {launch,
      {event::WindowGone{1, at(10s)}, {"drain"}},
      {event::Launch{}, {}},
      polled(0, 10s, {"stop drain", "open 2"})},
     Phase::open},
    {"a launch waits for a slow helper, however long short of the bound, and opens when it is gone",
     {launch,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(1, 13s),
      polled(1, 19'999ms),
      {event::Launch{}, {}},
      polled(0, 19'999ms, {"stop drain", "open 2"})},
     Phase::open},
    {"a relaunch that waits for a hung helper: it is ended, and the message that answers comes after its end",
     {launch,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(1, 20s, {"log", "end helpers"}),
      {event::Launch{}, {}},
      polled(1, 22s, {"kill helpers"}),
      polled(0, 22'050ms, {"stop drain", "message: Aroven Vimora 无法正常关闭"}),
      {event::MessageClosed{}, {"release", "quit"}}},
     Phase::ended,
     FailureKind::helpers_stuck},
    {"a helper that ends on SIGTERM is not killed",
     {launch, gone(1, 0ms), polled(2, 10s, {"log", "end helpers"}), polled(1, 10'100ms),
      polled(0, 10'200ms, {"stop drain", "message: Aroven Vimora 无法正常关闭"})},
     Phase::showing_message,
     FailureKind::helpers_stuck},
    {"after a hand-over, closing window 2 lets go",
     {launch,
      rules_ready,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(0, 10s, {"stop drain", "open 2"}),
      {event::RulesReady{2}, {"load 2"}},
      gone(2, 20s),
      polled(0, 20s, let_go)},
     Phase::ended},
    {"window 2: a page process that ends before its rules loads nothing until they are in place",
     {launch,
      rules_ready,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(0, 10s, {"stop drain", "open 2"}),
      died(2, 11s, {"log"}),
      {event::RulesReady{2}, {"load 2"}}},
     Phase::open},
    {"a second process that finds the profile locked says the program is already open, and ends",
     {launch,
      {event::OpenFailed{1, {FailureKind::already_running, "in use", "/home/x/data"}}, {"close 1"}},
      gone(1, 0ms),
      {event::Launch{}, {}},
      polled(0, 0ms, {"stop drain", "message: Aroven Vimora 已在运行"}),
      {event::MessageClosed{}, {"release", "quit"}}},
     Phase::ended,
     FailureKind::already_running},
    {"a profile that stops taking writes is told once, and the window stays",
     {launch,
      rules_ready,
      {event::ProfileUnwritable{"/home/x/data", "No space left on device"},
       {"log", "notice: Aroven Vimora 无法保存设置"}},
      {event::ProfileUnwritable{"/home/x/data", "No space left on device"}, {}},
      {event::Launch{}, {"present"}},
      gone(1, 5s),
      polled(0, 5s, let_go)},
     Phase::ended},
    {"a profile that stops taking writes after the window went is not told: no one is there",
     {launch,
      gone(1, 5s),
      {event::ProfileUnwritable{"/home/x/data", "Read-only file system"}, {}},
      polled(0, 5s, let_go)},
     Phase::ended},
    {"a page process that ends before the rules: no document until they are in place",
     {launch, died(1, 1s, {"log"}), {event::RulesReady{1}, {"load 1"}}},
     Phase::open},
    {"a page process that ends after the rules: the document loads again",
     {launch, rules_ready, died(1, 1s, {"log", "load 1"})},
     Phase::open},
    {"the rules of an earlier window neither load nor end the new one",
     {launch,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(0, 10s, {"stop drain", "open 2"}),
      {event::RulesReady{1}, {}},
      {event::RulesFailed{1, "late"}, {}},
      {event::PageProcessEnded{1, at(11s), "old"}, {}},
      {event::WindowGone{1, at(11s)}, {}},
      {event::RulesReady{2}, {"load 2"}}},
     Phase::open},
    {"rules that cannot be compiled: the window goes, then a message, then a failure",
     {launch,
      {event::RulesFailed{1, "no store"}, {"close 1"}},
      {event::RulesReady{1}, {}},
      gone(1, 1s),
      polled(0, 1s, {"stop drain", "message: Aroven Vimora 无法启动"}),
      {event::MessageClosed{}, {"release", "quit"}}},
     Phase::ended,
     FailureKind::rules_not_compiled},
    {"a failure waits for helpers that run past 3 s: the message only once they are gone",
     {launch,
      {event::RulesFailed{1, "x"}, {"close 1"}},
      gone(1, 1s),
      polled(1, 4s),
      polled(1, 9s),
      {event::Launch{}, {}},
      polled(0, 9'500ms, {"stop drain", "message: Aroven Vimora 无法启动"})},
     Phase::showing_message,
     FailureKind::rules_not_compiled},
    {"a profile that cannot be used ends the start with a message naming it",
     {launch,
      {event::OpenFailed{1, {FailureKind::profile_unusable, "data: not a folder", "/home/x/data"}}, {"close 1"}},
      gone(1, 0ms),
      polled(0, 0ms, {"stop drain", "message: Aroven Vimora 无法启动"})},
     Phase::showing_message,
     FailureKind::profile_unusable},
    {"a launch while the message is shown raises it",
     {launch,
      {event::RulesFailed{1, "x"}, {"close 1"}},
      gone(1, 1s),
      polled(0, 1s, {"stop drain", "message: Aroven Vimora 无法启动"}),
      {event::Launch{}, {"present message"}}},
     Phase::showing_message,
     FailureKind::rules_not_compiled},
    {"a launch during the close after a failure opens nothing: the message follows",
     {launch,
      {event::RulesFailed{1, "x"}, {"close 1"}},
      {event::Launch{}, {}},
      gone(1, 1s),
      {event::Launch{}, {}},
      polled(0, 1s, {"stop drain", "message: Aroven Vimora 无法启动"})},
     Phase::showing_message,
     FailureKind::rules_not_compiled},
    {"a launch while the window is open raises it", {launch, rules_ready, {event::Launch{}, {"present"}}}, Phase::open},
    {"SIGTERM while open closes the window and waits for the helpers",
     {launch,
      rules_ready,
      {event::EndingSignal{}, {"close 1"}},
      {event::EndingSignal{}, {}},
      gone(1, 5s),
      {event::EndingSignal{}, {}},
      polled(1, 5s),
      polled(0, 6s, let_go)},
     Phase::ended},
    {"SIGTERM between the window's end and the drain's first poll keeps the hold until the helpers are gone",
     {launch,
      rules_ready,
      gone(1, 5s),
      {event::EndingSignal{}, {}},
      {event::Launch{}, {}},
      polled(1, 5s),
      polled(0, 5'100ms, let_go)},
     Phase::ended},
    {"SIGTERM cancels a relaunch that waits for the helpers",
     {launch, gone(1, 5s), {event::Launch{}, {}}, {event::EndingSignal{}, {}}, polled(0, 5'100ms, let_go)},
     Phase::ended},
    {"SIGTERM while a relaunch waits for a running helper: the wait goes on, and no window opens",
     {launch,
      gone(1, 5s),
      {event::Launch{}, {}},
      polled(1, 8s),
      {event::EndingSignal{}, {}},
      polled(1, 9s),
      polled(0, 9'500ms, let_go)},
     Phase::ended},
    {"SIGTERM with a hung helper: it is ended, no message waits, and the end is a failure",
     {launch,
      rules_ready,
      {event::EndingSignal{}, {"close 1"}},
      gone(1, 5s),
      polled(1, 15s, {"log", "end helpers"}),
      polled(0, 15'100ms, let_go)},
     Phase::ended,
     FailureKind::helpers_stuck},
    {"SIGTERM before any window: the loop stops and a late launch opens nothing",
     {{event::EndingSignal{}, {"quit"}}, {event::Launch{}, {}}},
     Phase::ended},
    {"SIGTERM while the message is shown closes it and ends, with the failure kept",
     {launch,
      {event::RulesFailed{1, "x"}, {"close 1"}},
      gone(1, 1s),
      polled(0, 1s, {"stop drain", "message: Aroven Vimora 无法启动"}),
      {event::EndingSignal{}, {"close message", "release", "quit"}},
      {event::MessageClosed{}, {}}},
     Phase::ended,
     FailureKind::rules_not_compiled},
    {"SIGTERM after a failure, before its message: no message waits for anyone",
     {launch,
      {event::RulesFailed{1, "x"}, {"close 1"}},
      {event::EndingSignal{}, {}},
      gone(1, 1s),
      polled(0, 1s, let_go)},
     Phase::ended,
     FailureKind::rules_not_compiled},
    {"helpers that cannot be held: the wait lasts its whole bound, a launch meanwhile opens nothing, then a message",
     {launch,
      gone(1, 1s),
      {event::HelperPollFailed{"Input/output error"}, {"log"}},
      polled(0, 1s),
      {event::Launch{}, {}},
      polled(0, 10'999ms),
      polled(0, 11s, {"stop drain", "message: Aroven Vimora 无法正常关闭"})},
     Phase::showing_message,
     FailureKind::helper_wait_failed},
    {"a window whose setup fails goes the same way",
     {launch,
      {event::OpenFailed{1, {FailureKind::start_failed, "no window main", {}}}, {"close 1"}},
      gone(1, 0ms),
      polled(0, 0ms, {"stop drain", "message: Aroven Vimora 无法启动"})},
     Phase::showing_message,
     FailureKind::start_failed},
    {"after the loop has ended nothing more is asked of it",
     {launch,
      {event::LoopEnded{}, {}},
      {event::WindowGone{1, at(1s)}, {}},
      {event::Launch{}, {}},
      {event::EndingSignal{}, {}},
      polled(0, 1s)},
     Phase::ended},
    {"polls that come late, after the drain, are ignored",
     {launch, gone(1, 1s), polled(0, 1s, let_go), polled(0, 1'010ms), polled(3, 1'020ms)},
     Phase::ended},
};

// What the header promises, whatever the order of events, checked after each one against what the
// events so far allow. Each check's message names the promise it holds to.
class Guarantees {
public:
    // Has to be given the same limits as the Lifecycle under test, since the deadline of the wait
    // is worked out here a second time, independently.
    explicit Guarantees(const Lifecycle::Limits& limits) : limits_(limits) {}

    // Records the event before it is handled.
    void saw(const Event& event) {
        if (const auto* p = std::get_if<event::HelpersPolled>(&event)) {
            // Keeps the latest time seen, so a poll that carries an earlier time cannot turn the
            // clock back.
            now_ = std::max(now_, p->at);
            // Only a count of zero taken during the wait shows that the helpers are gone; with a
            // window open, a zero proves nothing about what runs later.
            if (draining_ && !helpers_unknown_ && p->running == 0) engine_may_run_ = false;
            // Once counting has failed, a zero is no evidence and only the deadline ends the
            // doubt. For a window gone at 1 s that is the poll at 11 s, not the one at 10,999 ms.
            if (draining_ && helpers_unknown_ && p->at >= drain_deadline_) engine_may_run_ = false;
        }
        // Rules reported for an earlier window are passed over, or they would permit a load in the
        // present one.
        if (const auto* r = std::get_if<event::RulesReady>(&event); r != nullptr && r->window == window_)
            rules_in_ = true;
        // Stored for any window, but read only when a drain starts, and that is the answer to the
        // very event just recorded.
        if (const auto* g = std::get_if<event::WindowGone>(&event)) gone_at_ = g->at;
        if (std::holds_alternative<event::HelperPollFailed>(event) && draining_) helpers_unknown_ = true;
        // Set by every launch, also one while a window is open; the start of the next drain clears
        // it, which leaves only launches made since the close.
        if (std::holds_alternative<event::Launch>(event)) launched_since_gone_ = true;
        // Stays set for the rest of the sequence: no later launch takes an ending signal back.
        if (std::holds_alternative<event::EndingSignal>(event)) terminating_ = true;
        // Recorded before the event is handled, so even an action in answer to LoopEnded itself
        // counts as asked after the end.
        if (std::holds_alternative<event::LoopEnded>(event)) quit_ = true;
    }

    // Checks each action the event called for; `where` tells the failure where it happened.
    void check(const Action& action, const std::string& where) {
        // Quit sets the flag only after this check, so Quit itself passes and whatever follows it,
        // even in the same list of actions, fails.
        EXPECT_FALSE(quit_) << where << ": something was asked after the end";
        std::visit(Overloaded{
                       [&](const action::Hold&) { held_ = true; },
                       [&](const action::ReleaseHold&) {
                           EXPECT_TRUE(held_) << where << ": a hold released that was never taken";
                           held_ = false;
                       },
                       [&](const action::Quit&) {
                           // A quit before any window was launched passes too, because no hold has
                           // been taken by then.
                           EXPECT_FALSE(held_) << where << ": the end keeps a hold";
                           EXPECT_FALSE(engine_may_run_) << where << ": the end came while a helper may run";
                           quit_ = true;
                       },
                       [&](const action::OpenWindow& open) {
                           // The first window has no earlier one whose helpers or close it could
                           // follow, so these checks begin with window 2.
                           if (open.window > 1) {
                               EXPECT_FALSE(engine_may_run_) << where << ": a window opened beside a running helper";
                               EXPECT_TRUE(launched_since_gone_) << where << ": a window opened that no one launched";
                               EXPECT_FALSE(terminating_) << where << ": a window opened after an ending signal";
                           }
                           window_ = open.window;
                           // The new window starts without rules; those of the one before must not
                           // let its document load.
                           rules_in_ = false;
                           // From here on helpers are taken to be running until a drain shows
                           // otherwise, even if the window fails to open properly.
                           engine_may_run_ = true;
                       },
                       [&](const action::LoadDocument& load) {
                           // Both parts are needed: the load must name the current window, and
                           // that window's own rules must have been reported.
                           EXPECT_TRUE(load.window == window_ && rules_in_)
                               << where << ": a document loaded before its window's rules";
                       },
                       [&](const action::StartDrain&) {
                           draining_ = true;
                           helpers_unknown_ = false;
                           // A launch made before the window went only raised it. Only one made
                           // after this point asks for a new window.
                           launched_since_gone_ = false;
                           // Fixed once for each drain: a later report of a window's end changes
                           // gone_at_ but no longer moves the deadline.
                           drain_deadline_ = gone_at_ + limits_.helper_wait;
                       },
                       [&](const action::StopDrain&) {
                           // Needs proof gathered by saw: a zero count, or the deadline passed
                           // when counting had failed.
                           EXPECT_FALSE(engine_may_run_) << where << ": the wait stopped while a helper may run";
                           draining_ = false;
                       },
                       [&](const action::EndHelpers&) {
                           EXPECT_TRUE(draining_) << where << ": helpers ended outside the wait";
                           // Reaching the bound exactly is allowed: a window gone at 10 s lets
                           // helpers be ended from 20 s on.
                           EXPECT_GE(now_, drain_deadline_) << where << ": helpers ended before their bound";
                       },
                       [&](const action::ShowMessage&) {
                           // Counts and checks in one step: the old value is compared, so the
                           // first message passes and a second one fails.
                           EXPECT_EQ(messages_++, 0) << where << ": a second message";
                           EXPECT_FALSE(terminating_) << where << ": a message waits after an ending signal";
                           EXPECT_FALSE(engine_may_run_) << where << ": a message shown while a helper may run";
                       },
                       [&](const action::ShowNotice&) { EXPECT_EQ(notices_++, 0) << where << ": told twice"; },
                       [](const auto&) {},
                   },
                   action);
    }

    // At the end of a sequence: a failure is kept exactly when a message was shown, or when an
    // ending signal left no one to show it to.
    void check_end(const Lifecycle& lifecycle, const std::string& where) const {
        // Without a message there is nothing to hold against the failure, as a signal may have
        // ended the sequence without showing one.
        if (messages_ > 0) {
            EXPECT_TRUE(lifecycle.failure().has_value()) << where << ": a message without a failure";
        }
    }

private:
    Lifecycle::Limits limits_;
    // Advanced by polls alone; the times in other events do not move it.
    TimePoint now_{};
    TimePoint gone_at_{};
    // Means something only after a drain has started, and is read only while one runs or where one
    // is demanded.
    TimePoint drain_deadline_{};
    // 0 until a window opens; generations count from 1.
    WindowGeneration window_ = 0;
    bool rules_in_ = false;
    bool held_ = false;
    // Set by the Quit action as well as by the LoopEnded event, since nothing may be asked after
    // either.
    bool quit_ = false;
    bool draining_ = false;
    // Belongs to one drain: a failed poll sets it and the start of the next drain clears it.
    bool helpers_unknown_ = false;
    // Errs towards true: set when a window opens and cleared only on evidence. It guards the quit,
    // a further window, the end of the drain and the message.
    bool engine_may_run_ = false;
    bool launched_since_gone_ = false;
    bool terminating_ = false;
    int messages_ = 0;
    int notices_ = 0;
};

class LifecycleStory : public ::testing::TestWithParam<Story> {};

// Runs a story against a Lifecycle and, beside it, a Guarantees that watches the same events. The
// story pins the exact actions while Guarantees checks the general promises, so a wrong
// expectation written into the table can still be caught.
TEST_P(LifecycleStory, AsksForWhatTheEventsCallFor) {
    const Story& story = GetParam();
    Lifecycle lifecycle{test_limits};
    Guarantees guarantees{test_limits};
    for (std::size_t i = 0; i < story.steps.size(); ++i) {
        const Step& step = story.steps[i];
        // Must come before handle: the actions are judged by what was known including this event.
        // The zero count that allows "stop drain" arrives in the same step as that action.
        guarantees.saw(step.event);
        const Actions actions = lifecycle.handle(step.event);
        std::vector<std::string> described;
        for (const Action& action : actions) {
            described.push_back(describe(action));
            guarantees.check(action, "step " + std::to_string(i));
        }
        // Compares whole lists, so a missing action, an extra one or a changed order fails, and
        // the later steps still run.
        EXPECT_EQ(described, step.expect) << "step " << i;
    }
    guarantees.check_end(lifecycle, "the story's end");
    EXPECT_EQ(lifecycle.phase(), story.end);
    if (story.failure) {
        // Asserted, not just expected, because the next lines read through the optional.
        ASSERT_TRUE(lifecycle.failure().has_value());
        EXPECT_EQ(lifecycle.failure()->kind, *story.failure);
        EXPECT_FALSE(lifecycle.failure()->diagnostic.empty());
    } else {
        // The text after << is evaluated only when the expectation fails, that is when there is a
        // failure, so the optional is not read while empty.
        EXPECT_FALSE(lifecycle.failure().has_value()) << lifecycle.failure()->diagnostic;
    }
}

// Test names may hold only letters, digits and underscores and must be unique. Other characters
// become '_', and the index in front keeps apart two stories whose names would turn out alike, as
// in "0_a_first_launch_holds".
INSTANTIATE_TEST_SUITE_P(Stories, LifecycleStory, ::testing::ValuesIn(stories), [](const auto& story) {
    std::string name = std::to_string(story.index) + "_";
    for (const char* c = story.param.name; *c != '\0'; ++c)
        name += (std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_';
    return name;
});

// Every order of events the shell could report, drawn from a fixed seed: the promises hold after
// each one. Windows named are the current one or the one before; time only moves forward, in
// steps that cross the bounds of the wait; the helper counts are what a shell could see.
TEST(LifecycleSequences, KeepEveryPromiseWhateverTheOrder) {
    // The seed makes a failing sequence come back in the next run with the same build. Another
    // standard library may draw different numbers, since the distribution's method is not laid
    // down by the standard.
    std::mt19937 random{20261218};
    // Gives 0 up to below - 1, both included, because uniform_int_distribution counts its upper
    // end in.
    const auto pick = [&random](int below) { return std::uniform_int_distribution<int>{0, below - 1}(random); };
    // A fresh Lifecycle and Guarantees for each sequence, 24 events long at most, which makes
    // 480,000 events when nothing fails.
    for (int sequence = 0; sequence < 20000; ++sequence) {
        Lifecycle lifecycle{test_limits};
        Guarantees guarantees{test_limits};
        WindowGeneration window = 0;
        std::chrono::milliseconds now{0};
        for (int step = 0; step < 24; ++step) {
            // Moves time by 0 to 9,250 ms. A step of nothing lets events share a moment, one of 3
            // s passes the 2 s between ending and killing helpers, and two steps can pass the 10 s
            // bound.
            now += std::chrono::milliseconds{pick(4) * 3000 + pick(2) * 250};
            // Names the window before the current one in about a quarter of the draws, once there
            // are two. Before the first launch the name is 0, a window that never existed.
            const WindowGeneration named = pick(4) == 0 && window > 1 ? window - 1 : window;
            Event event;
            // Draws 0 to 12. Polls own two of the numbers because the wait moves on only through
            // them.
            switch (pick(13)) {
                case 0:
                    event = event::Launch{};
                    break;
                case 1:
                    event = event::OpenFailed{named, {FailureKind::start_failed, "x", {}}};
                    break;
                case 2:
                    event = event::RulesReady{named};
                    break;
                case 3:
                    event = event::RulesFailed{named, "x"};
                    break;
                case 4:
                    event = event::PageProcessEnded{named, at(now), "x"};
                    break;
                case 5:
                    event = event::WindowGone{named, at(now)};
                    break;
                case 6:
                case 7:
                    event = event::HelpersPolled{static_cast<std::size_t>(pick(3)), at(now)};
                    break;
                case 8:
                    event = event::HelperPollFailed{"x"};
                    break;
                case 9:
                    event = event::ProfileUnwritable{"/p", "x"};
                    break;
                case 10:
                    event = event::EndingSignal{};
                    break;
                case 11:
                    event = event::MessageClosed{};
                    break;
                default:
                    // An ended loop leaves nothing to test in the rest of the sequence, so it is
                    // kept rare: one in 13 times 8, or 104 events. The other draws here add
                    // launches, which then make up 15 in 104.
                    event = pick(8) == 0 ? Event{event::LoopEnded{}} : Event{event::Launch{}};
                    break;
            }
            guarantees.saw(event);
            for (const Action& action : lifecycle.handle(event)) {
                // Follows the windows as the lifecycle opens them, so that the events to come name
                // one that exists.
                if (const auto* open = std::get_if<action::OpenWindow>(&action)) window = open->window;
                guarantees.check(action, "sequence " + std::to_string(sequence) + ", step " + std::to_string(step));
            }
            // Stops the whole test at the first broken promise; the sequences after it would bury
            // the report that matters.
            if (::testing::Test::HasFailure()) return;
        }
        guarantees.check_end(lifecycle, "sequence " + std::to_string(sequence));
    }
}

// Three ends within a minute close the window; an end that is older than a minute is forgotten.
struct BudgetCase {
    // Times since the start, in rising order; only the answer to the last one is judged.
    std::vector<std::chrono::milliseconds> ends;
    bool gives_up;
};

class PageProcessEnds : public ::testing::TestWithParam<BudgetCase> {};

// Feeds the ends one by one to an open window whose rules are in place. Without the rules an end
// would only be logged, and the case that expects a new load could not pass.
TEST_P(PageProcessEnds, GiveUpOnlyWhenThreeFallWithinAMinute) {
    // Built without test_limits, so that the default limits for the page process are the ones
    // tested.
    Lifecycle lifecycle;
    (void)lifecycle.handle(event::Launch{});
    (void)lifecycle.handle(event::RulesReady{1});
    Actions last;
    for (const auto end : GetParam().ends) last = lifecycle.handle(event::PageProcessEnded{1, at(end), "it crashed"});
    // Guards last.back() below, which must not be called on an empty list.
    ASSERT_FALSE(last.empty());
    if (GetParam().gives_up) {
        // The answer begins with a log entry, so its last action is the one that shows the
        // decision: close the window or load again.
        EXPECT_EQ(describe(last.back()), "close 1");
        ASSERT_TRUE(lifecycle.failure().has_value());
        EXPECT_EQ(lifecycle.failure()->kind, FailureKind::page_process_gave_up);
        EXPECT_EQ(lifecycle.failure()->diagnostic, "the page process ended 3 times within 60 s; last time it crashed");
    } else {
        EXPECT_EQ(describe(last.back()), "load 1");
        EXPECT_EQ(lifecycle.phase(), Phase::open);
    }
}

// The minute includes its end: 0, 30 and 60 s still count as three, while at 61 s the first end is
// forgotten and two remain. With ends at 0, 61, 62 and 63 s the first is dropped as well, but the
// last three lie 2 s apart and close the window.
INSTANTIATE_TEST_SUITE_P(Table, PageProcessEnds,
                         ::testing::Values(BudgetCase{{0s, 30s, 59s}, true}, BudgetCase{{0s, 30s, 60s}, true},
                                           BudgetCase{{0s, 30s, 61s}, false}, BudgetCase{{0s, 61s, 62s}, false},
                                           BudgetCase{{0s, 61s, 62s, 63s}, true}, BudgetCase{{0s, 1s}, false}));

// Only the title is compared whole. The detail is searched for the folder, so the sentence around
// it may change but the path has to appear complete.
TEST(FailureMessage, NamesTheFolderThatCannotBeUsed) {
    const FailureMessage message =
        message_for({FailureKind::profile_unusable, "x", "/home/me/.local/share/com.corvane.vimora"});
    EXPECT_EQ(message.title, "Aroven Vimora 无法启动");
    EXPECT_NE(message.detail.find("/home/me/.local/share/com.corvane.vimora"), std::string::npos);
}

// Both texts are compared in full, so any change of wording has to be made here too. The
// diagnostic "x" must not show up in what the user reads.
TEST(FailureMessage, TheCrashLoopKeepsItsWords) {
    const FailureMessage message = message_for({FailureKind::page_process_gave_up, "x", {}});
    EXPECT_EQ(message.title, "Aroven Vimora 无法继续运行");
    EXPECT_EQ(message.detail, "页面在一分钟内多次意外停止，程序将关闭。请稍后重新打开。");
}

}  // namespace
}  // namespace vimora::shell
