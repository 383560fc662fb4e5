// The run routine: the whole of the host's start-up.
#pragma once

namespace vimora {

inline constexpr int exit_success = 0;
inline constexpr int exit_startup_failure = 101;

// Builds the application, runs it until its window closes and returns the process's exit status:
// 0 after the window closed, 101 (with a one-line diagnostic on standard error) when start-up failed.
int run();

}  // namespace vimora
