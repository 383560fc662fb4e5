#include "setup_hook.hpp"

#include "config.hpp"

#include <string>

namespace vimora {

std::optional<Error> setup_main_window(shell::App& app) {
    shell::Window* main = app.get_webview_window(app_config.window.label);
    if (main == nullptr)
        return Error{"there is no window \"" + std::string{app_config.window.label} + "\""};
    // Both are cosmetic: the configured title is the same text and index.html redirects by itself.
    (void)main->set_title(app_config.window.title);
    (void)main->evaluate_script(redirect_script);
    return std::nullopt;
}

}  // namespace vimora
