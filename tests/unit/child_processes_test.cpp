#include "shell/linux/linux_child_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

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

// A child that lives until the test ends it. Unlike a sleeper it cannot end early on a machine so
// loaded that the test itself runs late.
pid_t spawn_held_child() {
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    return pid;
}

TEST(ChildProcesses, WaitEndsWhenTheChildrenHaveExited) {
    ASSERT_EQ(HeldChildren::take().running(), 0u);
    const pid_t a = spawn_held_child(), b = spawn_held_child();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(HeldChildren::take().running(), 2u);

    // The children are ended one after the other while the wait runs; it may end only after the
    // second one was, and must end before its own limit.
    std::chrono::steady_clock::time_point last_ended;
    std::thread ender([&] {
        std::this_thread::sleep_for(100ms);
        kill(a, SIGKILL);
        std::this_thread::sleep_for(100ms);
        last_ended = std::chrono::steady_clock::now();
        kill(b, SIGKILL);
    });
    const bool ended = wait_for_children_to_exit(30000ms);
    const auto wait_ended = std::chrono::steady_clock::now();
    ender.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(wait_ended >= last_ended)
        << "the wait ended " << std::chrono::duration_cast<std::chrono::milliseconds>(last_ended - wait_ended).count()
        << " ms before the last child did";
    // Exited but not yet reaped children no longer count.
    EXPECT_EQ(HeldChildren::take().running(), 0u);
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
}

TEST(ChildProcesses, WaitIsBounded) {
    const pid_t stuck = spawn_sleeper(20000ms);
    ASSERT_GT(stuck, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_for_children_to_exit(200ms));
    // Far above the limit, for a run at the lowest priority on a busy machine, and still well
    // below the child's life, which a wait that ignored its limit would last.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10000ms);
    kill(stuck, SIGKILL);
    waitpid(stuck, nullptr, 0);
}

void end_on_sigterm(int) { _exit(0); }

// The wait's way of ending a hung helper: a stopped child that handles SIGTERM (without a handler
// the kernel ends it at once) takes it only once continued, so SIGKILL follows; a child that ended
// is neither counted nor signalled again.
TEST(ChildProcesses, HeldChildrenAreSignalledUntilTheyEnd) {
    // Handled from their first instruction on, so set before they are made.
    struct sigaction handled {
    }, previous{};
    handled.sa_handler = &end_on_sigterm;
    sigaction(SIGTERM, &handled, &previous);
    const pid_t stopped = spawn_held_child(), plain = spawn_held_child();
    sigaction(SIGTERM, &previous, nullptr);
    ASSERT_GT(stopped, 0);
    ASSERT_GT(plain, 0);
    kill(stopped, SIGSTOP);
    const HeldChildren held = HeldChildren::take();
    EXPECT_EQ(held.running(), 2u);

    EXPECT_EQ(held.signal_running(SIGTERM).size(), 2u);
    EXPECT_FALSE(held.wait(300ms)) << "a stopped child ended on SIGTERM";
    EXPECT_EQ(held.running(), 1u);
    EXPECT_EQ(held.signal_running(SIGKILL), std::vector<pid_t>{stopped});
    EXPECT_TRUE(held.wait(30000ms));
    EXPECT_EQ(held.running(), 0u);
    EXPECT_TRUE(held.signal_running(SIGKILL).empty());
    waitpid(stopped, nullptr, 0);
    waitpid(plain, nullptr, 0);
}

}  // namespace
}  // namespace vimora::shell
