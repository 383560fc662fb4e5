/*
 * Lists this process's children from each thread's entry in /proc and opens a process descriptor
 * for each, kept with its pid in one move-only object. Counting, signalling and waiting all poll
 * those descriptors, which turn readable once the process ends. The set is fixed when it is taken:
 * children started later are not in it. Nothing here reaps a child.
 */
#include "linux_child_processes.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace vimora::shell {

namespace {

std::system_error system_failure(int error, const std::string& what) {
    return {std::error_code{error, std::generic_category()}, what};
}

// Each thread lists the children it started; a thread that ends meanwhile has none left to list.
std::vector<pid_t> list_children() {
    std::vector<pid_t> pids;
    std::error_code error;
    std::filesystem::directory_iterator tasks{"/proc/self/task", error};
    if (error) throw std::system_error(error, "cannot list this process's threads in /proc/self/task");
    for (const auto& task : tasks) {
        std::ifstream in(task.path() / "children");
        if (!in) {
            // With the thread's folder still there, its children would be missing from the list
            // unnoticed, so this throws instead of skipping.
            if (std::filesystem::exists(task.path()))
                throw system_failure(EIO, "cannot read " + (task.path() / "children").string());
            continue;
        }
        long pid = 0;
        while (in >> pid) pids.push_back(static_cast<pid_t>(pid));
    }
    return pids;
}

// Through the system calls themselves: this C library's header declares its wrappers without C
// linkage for C++.
int pidfd_open(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int descriptor, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}

bool has_ended(int descriptor) {
    // The zero timeout makes this a look, not a wait: 0 means still running, and a failed poll
    // also counts as not ended.
    pollfd ready{.fd = descriptor, .events = POLLIN, .revents = 0};
    return poll(&ready, 1, 0) == 1;
}

}  // namespace

HeldChildren HeldChildren::take() {
    HeldChildren held;
    for (const pid_t pid : list_children()) {
        // A child that has ended but is not reaped can still be opened; its descriptor is readable
        // at once, so it never counts as running.
        const int descriptor = pidfd_open(pid);
        if (descriptor < 0) {
            if (errno == ESRCH) continue;  // ended and reaped since it was listed
            // On this throw, the destructor of `held` closes the descriptors opened so far.
            throw system_failure(errno, "cannot hold child process " + std::to_string(pid));
        }
        held.children_.push_back({pid, descriptor});
    }
    return held;
}

HeldChildren::~HeldChildren() { close_all(); }

HeldChildren::HeldChildren(HeldChildren&& other) noexcept : children_(std::exchange(other.children_, {})) {}

HeldChildren& HeldChildren::operator=(HeldChildren&& other) noexcept {
    if (this != &other) {
        close_all();
        children_ = std::exchange(other.children_, {});
    }
    return *this;
}

void HeldChildren::close_all() noexcept {
    for (const Child& child : children_) close(child.descriptor);
    children_.clear();
}

// The descriptors stay owned by this object: a caller may poll them while it lives but must not
// close them.
std::vector<int> HeldChildren::descriptors() const {
    std::vector<int> descriptors;
    for (const Child& child : children_) descriptors.push_back(child.descriptor);
    return descriptors;
}

std::size_t HeldChildren::running() const {
    std::size_t running = 0;
    for (const Child& child : children_)
        if (!has_ended(child.descriptor)) ++running;
    return running;
}

std::vector<pid_t> HeldChildren::signal_running(int signal) const {
    std::vector<pid_t> signalled;
    // Signalling an ended but unreaped child would succeed, so the poll comes first to keep it out
    // of the result. A child reaped in between makes the send fail and is left out too.
    for (const Child& child : children_)
        if (!has_ended(child.descriptor) && pidfd_send_signal(child.descriptor, signal) == 0)
            signalled.push_back(child.pid);
    return signalled;
}

bool HeldChildren::wait(std::chrono::milliseconds limit) const {
    // One deadline covers all children: with a limit of 500 ms, if the first takes 300 ms to end,
    // the second gets at most 200.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const Child& child : children_) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{.fd = child.descriptor, .events = POLLIN, .revents = 0};
            // A negative timeout would make poll block without end. At 0, children that have
            // already ended are still recognised after the deadline.
            const int outcome = poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (outcome == 1) break;
            if (outcome == 0) return false;
            if (errno != EINTR)
                throw system_failure(errno, "cannot wait for child process " + std::to_string(child.pid));
        }
    }
    return true;
}

bool wait_for_children_to_exit(std::chrono::milliseconds limit) { return HeldChildren::take().wait(limit); }

}  // namespace vimora::shell
