// A dedicated thread with a stack of a chosen size, started and joined within one call.
#pragma once

#include "error.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace vimora {

// Runs `job` on a new thread with a `stack_bytes` stack, named `name` (at most 15 characters), and
// waits for it. Returns an error only when the thread cannot be started; an exception thrown by
// `job` is rethrown here, on the calling thread.
[[nodiscard]] std::optional<Error> run_on_own_thread(std::size_t stack_bytes, const char* name,
                                                     const std::function<void()>& job);

}  // namespace vimora
