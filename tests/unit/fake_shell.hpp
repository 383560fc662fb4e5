// A stand-in for the shell's running application: a context, and one optional window that records
// what the host asks of it.
#pragma once

#include "application_context.hpp"
#include "shell/shell.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vimora::testing_shell {

class FakeWindow final : public shell::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    [[nodiscard]] std::string_view label() const override { return label_; }
    [[nodiscard]] std::optional<Error> set_title(std::string_view title) override {
        titles.emplace_back(title);
        return fail_operations ? std::optional<Error>{Error{"title failed"}} : std::nullopt;
    }
    [[nodiscard]] std::optional<Error> evaluate_script(std::string_view script) override {
        scripts.emplace_back(script);
        return fail_operations ? std::optional<Error>{Error{"script failed"}} : std::nullopt;
    }
    void close() override { ++close_calls; }

    std::vector<std::string> titles;
    std::vector<std::string> scripts;
    int close_calls = 0;
    bool fail_operations = false;

private:
    std::string label_;
};

class FakeApp final : public shell::App {
public:
    FakeApp() : context_(build_application_context()) {}
    explicit FakeApp(ApplicationContext context) : context_(std::move(context)) {}

    [[nodiscard]] const ApplicationContext& context() const override { return context_; }
    shell::Window* get_webview_window(std::string_view label) override {
        looked_up.emplace_back(label);
        return window && window->label() == label ? &*window : nullptr;
    }

    std::optional<FakeWindow> window;
    std::vector<std::string> looked_up;  // every label asked for, in order

private:
    ApplicationContext context_;
};

// A context that differs from the compiled-in table in every value the setup hook and the request
// handler read: code that reads the table instead of the context it is given fails with it.
inline ApplicationContext context_unlike_the_table() {
    ApplicationContext context = build_application_context();
    context.config.window.label = "second";
    context.config.window.title = "another title";
    context.config.origin = {
        .scheme = "test", .host = "elsewhere", .origin = "test://elsewhere", .root = "test://elsewhere/"};
    context.grant = {.window_label = "second", .local_content_only = true};
    return context;
}

}  // namespace vimora::testing_shell
