// The host's own child processes (the browser engine's helpers), read from /proc.
#pragma once

#include <chrono>
#include <cstddef>

namespace vimora::shell {

// How many children of this process are still running (exited but unreaped ones do not count).
// Throws std::filesystem::filesystem_error when /proc cannot be listed: a count that silently
// missed the helpers would end the wait for them too soon.
std::size_t count_running_children();

// Polls until no child of this process is running or `limit` has passed; true when none is left.
// Throws as count_running_children does.
bool wait_for_children_to_exit(std::chrono::milliseconds limit);

}  // namespace vimora::shell
