/*
 * Runs a callable on a fresh pthread and blocks until it ends, so to the caller it is an ordinary
 * call on a different stack. The stack size travels in the thread attributes; a record in the
 * caller's frame takes the callable in and brings an exception back. The join must come before
 * that record is read or goes out of scope. A thread that cannot start yields an Error, while a
 * failing job yields its own exception.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

namespace vimora {

namespace {

class ThreadAttributes {
public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attr_) == 0; }
    ~ThreadAttributes() {
        // Only an attribute object whose initialisation succeeded may be destroyed.
        if (ok_) pthread_attr_destroy(&attr_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    pthread_attr_t* get() { return &attr_; }

private:
    pthread_attr_t attr_{};
    bool ok_ = false;
};

// Starts the thread on construction and joins it on destruction, so no path out of
// run_on_own_thread leaves it running.
class JoiningThread {
public:
    JoiningThread(const pthread_attr_t* attributes, void* (*body)(void*), void* arg)
        : start_result_(pthread_create(&thread_, attributes, body, arg)) {}
    ~JoiningThread() {
        if (start_result_ == 0) pthread_join(thread_, nullptr);
    }
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

    // 0, or the error code of pthread_create.
    [[nodiscard]] int start_result() const { return start_result_; }

private:
    pthread_t thread_{};
    int start_result_;
};

struct Job {
    const char* name;
    // A reference, not a copy: it stays valid because the caller waits for the thread.
    const std::function<void()>& body;
    std::exception_ptr failure;
};

void* thread_main(void* arg) {
    auto& job = *static_cast<Job*>(arg);
    pthread_setname_np(pthread_self(), job.name);
    // An exception leaving a thread's start function would end the program, so it is stored for
    // the caller.
    try {
        job.body();
    } catch (...) {
        job.failure = std::current_exception();
    }
    return nullptr;
}

Error start_failure(std::size_t stack_bytes, int code) {
    // 8388608 bytes read as "8MiB"; 1000, no whole number of MiB, as "1000 byte".
    constexpr std::size_t mib = std::size_t{1024} * 1024;
    const auto size =
        stack_bytes % mib == 0 ? std::to_string(stack_bytes / mib) + "MiB" : std::to_string(stack_bytes) + " byte";
    return Error{"unable to create thread with " + size + " stack: " + std::strerror(code)};
}

}  // namespace

std::optional<Error> run_on_own_thread(std::size_t stack_bytes, const char* name, const std::function<void()>& job) {
    ThreadAttributes attributes;
    if (!attributes.ok()) return start_failure(stack_bytes, ENOMEM);
    if (const int rc = pthread_attr_setstacksize(attributes.get(), stack_bytes); rc != 0)
        return start_failure(stack_bytes, rc);

    Job state{name, job, nullptr};
    {
        // This block exists for its closing brace: the join there makes `state.failure` final
        // before it is read below.
        const JoiningThread thread{attributes.get(), &thread_main, &state};
        if (thread.start_result() != 0) return start_failure(stack_bytes, thread.start_result());
    }
    if (state.failure) std::rethrow_exception(state.failure);
    return std::nullopt;
}

}  // namespace vimora
