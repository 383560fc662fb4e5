// What went wrong, and what the person reads about it: the lifecycle decides when a failure is told;
// the words are here, in the page's language, beside the kinds they belong to.
#pragma once

#include <string>
#include <string_view>

namespace vimora::shell {

enum class FailureKind {
    start_failed,          // the window or its setup could not be made
    profile_unusable,      // the profile or cache folder cannot be made private or written
    rules_not_compiled,    // the load rules are nowhere to be had: the page would run unconfined
    page_process_gave_up,  // the page process keeps dying
    helpers_stuck,         // a helper of the closed window's engine hung and had to be ended
    helper_wait_failed,    // the helpers could not be held
    already_running,       // another process of this program holds the profile
    profile_unwritable,    // the profile stopped taking writes while the program runs (not an end)
};

struct Failure {
    FailureKind kind;
    std::string diagnostic;  // for standard error
    std::string folder;      // the folder concerned, when there is one
};

// What the person reads: the product's name and what happened, in the page's language.
struct FailureMessage {
    std::string title;
    std::string detail;
};
[[nodiscard]] FailureMessage message_for(const Failure& failure);
inline constexpr std::string_view failure_message_dismiss = "关闭";

}  // namespace vimora::shell
