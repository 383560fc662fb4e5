#include "setup_hook.hpp"

#include "application_context.hpp"

#include <string>

namespace vimora {

std::optional<Error> setup_main_window(shell::App& app) {
    const WindowConfig& window = app.context().config.window;
    shell::Window* main = app.get_webview_window(window.label);
    if (main == nullptr) return Error{"there is no window \"" + std::string{window.label} + "\""};
    // Both are cosmetic: the configured title is the same text and index.html redirects by itself.
    (void)main->set_title(window.title);
    (void)main->evaluate_script(redirect_script);
    return std::nullopt;
}

}  // namespace vimora
