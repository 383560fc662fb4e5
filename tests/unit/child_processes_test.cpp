#include "shell/linux_child_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vimora::shell {
namespace {

using namespace std::chrono_literals;

pid_t spawn_sleeper(std::chrono::milliseconds duration) {
    const pid_t pid = fork();
    if (pid == 0) {
        usleep(static_cast<useconds_t>(duration.count() * 1000));
        _exit(0);
    }
    return pid;
}

TEST(ChildProcesses, WaitEndsWhenTheChildrenHaveExited) {
    ASSERT_EQ(count_running_children(), 0u);
    const pid_t a = spawn_sleeper(150ms), b = spawn_sleeper(300ms);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(count_running_children(), 2u);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_for_children_to_exit(5000ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 4000ms);
    // Exited but not yet reaped children no longer count.
    EXPECT_EQ(count_running_children(), 0u);
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
}

TEST(ChildProcesses, WaitIsBounded) {
    const pid_t stuck = spawn_sleeper(20000ms);
    ASSERT_GT(stuck, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_for_children_to_exit(200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    kill(stuck, SIGKILL);
    waitpid(stuck, nullptr, 0);
}

}  // namespace
}  // namespace vimora::shell
