// The application's lifecycle as a table of stories: each event, and what the shell is asked to do
// in answer. Time and the number of running helpers come in with the events, as the shell reports them.
#include "shell/lifecycle.hpp"
#include "overloaded.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace vimora::shell {
namespace {

using Phase = Lifecycle::Phase;
using namespace std::chrono_literals;

TimePoint at(std::chrono::milliseconds since_start) { return TimePoint{} + since_start; }

std::string describe(const Action& action) {
    return std::visit(Overloaded{
                          [](const action::Hold&) { return std::string{"hold"}; },
                          [](const action::ReleaseHold&) { return std::string{"release"}; },
                          [](const action::Quit&) { return std::string{"quit"}; },
                          [](const action::OpenWindow& a) { return "open " + std::to_string(a.window); },
                          [](const action::PresentWindow&) { return std::string{"present"}; },
                          [](const action::LoadDocument& a) { return "load " + std::to_string(a.window); },
                          [](const action::CloseWindow& a) { return "close " + std::to_string(a.window); },
                          [](const action::StartDrain&) { return std::string{"drain"}; },
                          [](const action::StopDrain&) { return std::string{"stop drain"}; },
                          [](const action::ShowMessage& a) { return "message: " + a.message.title; },
                          [](const action::PresentMessage&) { return std::string{"present message"}; },
                          [](const action::CloseMessage&) { return std::string{"close message"}; },
                          [](const action::Log&) { return std::string{"log"}; },
                      },
                      action);
}

struct Step {
    Event event;
    std::vector<std::string> expect;
};

struct Story {
    const char* name;
    std::vector<Step> steps;
    Phase end;
    std::optional<FailureKind> failure = std::nullopt;
};

// Steps that several stories begin with.
const Step launch{event::Launch{}, {"hold", "open 1"}};
const Step rules_ready{event::RulesReady{1}, {"load 1"}};
Step gone(WindowGeneration window, std::chrono::milliseconds when) {
    return {event::WindowGone{window, at(when)}, {"drain"}};
}
Step polled(std::size_t running, std::chrono::milliseconds when, std::vector<std::string> expect = {}) {
    return {event::HelpersPolled{running, at(when)}, std::move(expect)};
}
Step died(WindowGeneration window, std::chrono::milliseconds when, std::vector<std::string> expect) {
    return {event::PageProcessEnded{window, at(when), "it crashed or was killed"}, std::move(expect)};
}
const std::vector<std::string> let_go{"stop drain", "release", "quit"};

const std::vector<Story> stories = {
    {"a first launch holds the application and opens window 1", {launch}, Phase::open},
    {"the document loads once this window's rules are in place", {launch, rules_ready}, Phase::open},
    {"a closed window whose helpers are gone lets go",
     {launch, rules_ready, gone(1, 10s), polled(0, 10s, let_go)},
     Phase::ended},
    {"the hold is kept while helpers run, up to the bound",
     {launch, rules_ready, gone(1, 10s), polled(2, 10s), polled(1, 12'999ms), polled(0, 13s, let_go)},
     Phase::ended},
    {"helpers that outlive the bound without a relaunch: one line, then the end",
     {launch, gone(1, 10s), polled(1, 12'990ms), polled(1, 13s, {"log", "stop drain", "release", "quit"})},
     Phase::ended},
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
    {"a launch after the bound waits for the stuck helper, with one line, and opens when it is gone",
     {launch,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(1, 13s, {"log"}),
      polled(1, 20s),
      {event::Launch{}, {}},
      polled(0, 21s, {"stop drain", "open 2"})},
     Phase::open},
    {"a helper stuck for the whole reopen wait: the relaunch is refused with a message",
     {launch,
      gone(1, 10s),
      {event::Launch{}, {}},
      polled(1, 13s, {"log"}),
      polled(1, 39'999ms),
      polled(1, 40s, {"stop drain", "message: Aroven Vimora 无法打开窗口"}),
      {event::MessageClosed{}, {"release", "quit"}}},
     Phase::ended,
     FailureKind::helpers_stuck},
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
    {"SIGTERM while a relaunch waits for a stuck helper ends at once",
     {launch, gone(1, 5s), {event::Launch{}, {}}, polled(1, 8s, {"log"}), {event::EndingSignal{}, let_go}},
     Phase::ended},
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
    {"helpers that cannot be counted: a message, then a failure",
     {launch,
      gone(1, 1s),
      {event::HelperPollFailed{"Input/output error"}, {"stop drain", "message: Aroven Vimora 无法正常关闭"}}},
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

class LifecycleStory : public ::testing::TestWithParam<Story> {};

TEST_P(LifecycleStory, AsksForWhatTheEventsCallFor) {
    const Story& story = GetParam();
    Lifecycle lifecycle;
    // What must hold whatever the story: a later window opens only once a poll found no helper, and
    // a document loads only after its own window's rules.
    std::optional<std::size_t> last_running;
    std::vector<WindowGeneration> rules_in;
    for (std::size_t i = 0; i < story.steps.size(); ++i) {
        const Step& step = story.steps[i];
        if (const auto* p = std::get_if<event::HelpersPolled>(&step.event)) last_running = p->running;
        if (const auto* r = std::get_if<event::RulesReady>(&step.event)) rules_in.push_back(r->window);
        const Actions actions = lifecycle.handle(step.event);
        std::vector<std::string> described;
        for (const Action& action : actions) {
            described.push_back(describe(action));
            if (const auto* open = std::get_if<action::OpenWindow>(&action); open != nullptr && open->window > 1) {
                EXPECT_EQ(last_running, std::optional<std::size_t>{0})
                    << "step " << i << " opened beside a running helper";
            }
            if (const auto* load = std::get_if<action::LoadDocument>(&action)) {
                EXPECT_NE(std::find(rules_in.begin(), rules_in.end(), load->window), rules_in.end())
                    << "step " << i << " loaded a document before its rules";
            }
        }
        EXPECT_EQ(described, step.expect) << "step " << i;
    }
    EXPECT_EQ(lifecycle.phase(), story.end);
    if (story.failure) {
        ASSERT_TRUE(lifecycle.failure().has_value());
        EXPECT_EQ(lifecycle.failure()->kind, *story.failure);
        EXPECT_FALSE(lifecycle.failure()->diagnostic.empty());
    } else {
        EXPECT_FALSE(lifecycle.failure().has_value()) << lifecycle.failure()->diagnostic;
    }
}

INSTANTIATE_TEST_SUITE_P(Stories, LifecycleStory, ::testing::ValuesIn(stories), [](const auto& story) {
    std::string name = std::to_string(story.index) + "_";
    for (const char* c = story.param.name; *c != '\0'; ++c)
        name += (std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_';
    return name;
});

// Three ends within a minute close the window; an end that is older than a minute is forgotten.
struct BudgetCase {
    std::vector<std::chrono::milliseconds> ends;
    bool gives_up;
};

class PageProcessEnds : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(PageProcessEnds, GiveUpOnlyWhenThreeFallWithinAMinute) {
    Lifecycle lifecycle;
    (void)lifecycle.handle(event::Launch{});
    (void)lifecycle.handle(event::RulesReady{1});
    Actions last;
    for (const auto end : GetParam().ends) last = lifecycle.handle(event::PageProcessEnded{1, at(end), "it crashed"});
    ASSERT_FALSE(last.empty());
    if (GetParam().gives_up) {
        EXPECT_EQ(describe(last.back()), "close 1");
        ASSERT_TRUE(lifecycle.failure().has_value());
        EXPECT_EQ(lifecycle.failure()->kind, FailureKind::page_process_gave_up);
        EXPECT_EQ(lifecycle.failure()->diagnostic, "the page process ended 3 times within 60 s; last time it crashed");
    } else {
        EXPECT_EQ(describe(last.back()), "load 1");
        EXPECT_EQ(lifecycle.phase(), Phase::open);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PageProcessEnds,
                         ::testing::Values(BudgetCase{{0s, 30s, 59s}, true}, BudgetCase{{0s, 30s, 60s}, true},
                                           BudgetCase{{0s, 30s, 61s}, false}, BudgetCase{{0s, 61s, 62s}, false},
                                           BudgetCase{{0s, 61s, 62s, 63s}, true}, BudgetCase{{0s, 1s}, false}));

TEST(FailureMessage, NamesTheFolderThatCannotBeUsed) {
    const FailureMessage message =
        message_for({FailureKind::profile_unusable, "x", "/home/me/.local/share/com.corvane.vimora"});
    EXPECT_EQ(message.title, "Aroven Vimora 无法启动");
    EXPECT_NE(message.detail.find("/home/me/.local/share/com.corvane.vimora"), std::string::npos);
}

TEST(FailureMessage, TheCrashLoopKeepsItsWords) {
    const FailureMessage message = message_for({FailureKind::page_process_gave_up, "x", {}});
    EXPECT_EQ(message.title, "Aroven Vimora 无法继续运行");
    EXPECT_EQ(message.detail, "页面在一分钟内多次意外停止，程序将关闭。请稍后重新打开。");
}

}  // namespace
}  // namespace vimora::shell
