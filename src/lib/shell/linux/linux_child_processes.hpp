// The host's own child processes (the browser engine's helpers), held by process descriptors so that
// their end is seen without scanning every process on the machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace vimora::shell {

class HeldChildren {
public:
    // A descriptor of every child of this process that has not ended yet (listed from
    // /proc/self/task/*/children). Throws std::system_error when they cannot be listed or held: a
    // list that silently missed a helper would end the wait for it too soon.
    static HeldChildren take();

    HeldChildren() = default;
    ~HeldChildren();
    HeldChildren(HeldChildren&& other) noexcept;
    HeldChildren& operator=(HeldChildren&& other) noexcept;
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;

    // One descriptor per child: readable once that child has ended.
    [[nodiscard]] std::vector<int> descriptors() const;
    // How many of them have not ended.
    [[nodiscard]] std::size_t running() const;
    // Sends `signal` to those that have not ended; returns their process ids.
    std::vector<pid_t> signal_running(int signal) const;
    // Waits until none is running or `limit` has passed; true when none is left.
    bool wait(std::chrono::milliseconds limit) const;

private:
    struct Child {
        pid_t pid;
        int descriptor;
    };
    void close_all() noexcept;

    std::vector<Child> children_;
};

// Waits until no child of this process is running or `limit` has passed; true when none is left.
// Throws as HeldChildren::take does.
bool wait_for_children_to_exit(std::chrono::milliseconds limit);

}  // namespace vimora::shell
