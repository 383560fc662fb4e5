// The page's one request to the host, the close request, and who may make it.
#pragma once

#include "shell/shell.hpp"

#include <string_view>

namespace vimora {

inline constexpr std::string_view close_request = "close";

// The acceptance rule, by the context's grant: the text "close", from the document of the granted
// window (`main`) on the private origin. Everything else is refused.
bool accepts_close_request(const ApplicationContext& context, const shell::PageRequest& request);

// The request handler: closes the main window on an accepted close request, answers every other
// request with an error and does nothing for it. Reads the grant and the window from the app's
// context.
shell::PageAnswer handle_page_request(shell::App& app, const shell::PageRequest& request);

}  // namespace vimora
