// A stand-in for the shell's running application: one optional window that records what the host
// asks of it.
#pragma once

#include "shell/shell.hpp"

#include <string>
#include <vector>

namespace vimora::testing_shell {

class FakeWindow final : public shell::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    [[nodiscard]] std::string_view label() const override { return label_; }
    std::optional<Error> set_title(std::string_view title) override {
        titles.emplace_back(title);
        return fail_operations ? std::optional<Error>{Error{"title failed"}} : std::nullopt;
    }
    std::optional<Error> evaluate_script(std::string_view script) override {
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
    shell::Window* get_webview_window(std::string_view label) override {
        return window && window->label() == label ? &*window : nullptr;
    }
    std::optional<FakeWindow> window;
};

}  // namespace vimora::testing_shell
