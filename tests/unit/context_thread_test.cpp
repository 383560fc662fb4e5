/*
 * Checks that run_on_own_thread runs a job on a new thread with the asked name and stack size, and
 * how it reports the two ways to fail: a thread that cannot start comes back as an error value, a
 * job that throws makes the call throw.
 */
#include "context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <stdexcept>
#include <string>

namespace vimora {
namespace {

TEST(ContextThread, RunsTheJobOnANamedThreadWithTheRequestedStack) {
    const pthread_t caller = pthread_self();
    bool ran = false, other_thread = false;
    std::size_t stack = 0;
    // Linux thread names hold at most 15 characters and a terminating null.
    std::array<char, 16> name{};
    const auto error = run_on_own_thread(8 * 1024 * 1024, "app-context", [&] {
        ran = true;
        other_thread = pthread_equal(pthread_self(), caller) == 0;
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name.data(), name.size());
    });
    EXPECT_EQ(error, std::nullopt);
    // The job writes these locals without a lock, so the call may return only once the job has
    // ended.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_EQ(std::string{name.data()}, "app-context");
}

TEST(ContextThread, AThreadThatCannotStartIsAnError) {
    bool ran = false;
    const auto error = run_on_own_thread(std::size_t{1} << 50, "too-big", [&] { ran = true; });
    ASSERT_TRUE(error.has_value());
    // rfind from position 0 matches only at the start, so this is a prefix test; the rest of the
    // message is left open.
    EXPECT_EQ(error->message.rfind("unable to create thread with ", 0), 0u) << error->message;
    EXPECT_FALSE(ran);
}

TEST(ContextThread, AFailingJobRethrowsOnTheCaller) {
    EXPECT_THROW((void)run_on_own_thread(8 * 1024 * 1024, "failing", [] { throw std::runtime_error("no"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace vimora
