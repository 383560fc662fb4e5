// The run routine: the whole of the host's start-up.
#pragma once

namespace vimora {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 101;

// Builds the application, runs it until its window closes and returns the process's exit status:
// 0 after the window closed (or an ending signal closed it), 101 (with a one-line diagnostic on
// standard error) when start-up failed or the program gave up while running.
int run();

}  // namespace vimora
