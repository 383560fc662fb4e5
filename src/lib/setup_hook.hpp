// The setup hook: runs once the window `main` exists, before the user can act in it.
#pragma once

#include "shell/shell.hpp"

#include <optional>
#include <string_view>

namespace vimora {

// Leads any document other than app.html on to it, without a new history entry.
inline constexpr std::string_view redirect_script =
    "if(!window.location.href.includes('app.html')){window.location.replace('./app.html')}";

// Retitles the main window and hands it the redirect script, ignoring failures of both; fails
// only when there is no window `main`. Window label and title come from the app's context.
[[nodiscard]] std::optional<Error> setup_main_window(shell::App& app);

}  // namespace vimora
