// The host's own child processes (the browser engine's helpers), read from /proc.
#pragma once

#include <chrono>
#include <cstddef>

namespace vimora::shell {

// How many children of this process are still running (exited but unreaped ones do not count).
std::size_t count_running_children();

// Polls until no child of this process is running or `limit` has passed; true when none is left.
bool wait_for_children_to_exit(std::chrono::milliseconds limit);

}  // namespace vimora::shell
