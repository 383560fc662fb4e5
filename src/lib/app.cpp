/*
 * Start-up has two stages: the application context is built on a separate thread with its own
 * stack size, then moved into the shell, which runs with the handlers registered on the builder
 * beforehand. Errors returned by either stage, and exceptions caught around it, end in the same
 * helper, which prints a diagnostic and yields the failure status.
 */
#include "app.hpp"

#include "application_context.hpp"
#include "config.hpp"
#include "context_thread.hpp"
#include "page_requests.hpp"
#include "setup_hook.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace vimora {

namespace {

// Newlines become spaces so that a message of several lines still prints as one.
int fail(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "aroven-vimora: %s\n", message.c_str());
    return exit_failure;
}

}  // namespace

int run() {
    shell::Builder builder = shell::create_builder();
    builder.setup(&setup_main_window).on_page_request(&handle_page_request);

    std::optional<ApplicationContext> context;
    std::string build_failure = "no context was produced";
    try {
        const auto start_failure = run_on_own_thread(context_thread_stack_bytes, "app-context",
                                                     [&context] { context.emplace(build_application_context()); });
        if (start_failure) return fail(start_failure->message);
    } catch (const std::exception& e) {
        build_failure = e.what();
    } catch (...) {
        build_failure = "unknown error";
    }
    // The context is still empty here if building it threw; the initial text of build_failure
    // covers an empty context with no exception caught.
    if (!context) return fail("creating the generated application context failed: " + build_failure);

    // Whatever goes wrong while running ends with the diagnostic and the status, never an abort.
    std::optional<Error> error;
    try {
        error = shell::run(builder, std::move(*context));
    } catch (const std::exception& e) {
        error = Error{e.what()};
    } catch (...) {
        error = Error{"unknown error"};
    }
    if (error) return fail("error while running the application: " + error->message);
    return exit_success;
}

}  // namespace vimora
