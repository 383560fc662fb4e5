// Addresses dropped on the window: a list of them, one per line (text/uri-list, _NETSCAPE_URL).
#pragma once

#include <string_view>

namespace vimora {

// Whether any line of `list` is a javascript: address as a URL parser would read it: leading
// spaces and control characters skipped, tabs and line breaks anywhere ignored, the scheme in any
// case. The engine would run such an address in the page as if the page had followed a link.
[[nodiscard]] bool holds_script_address(std::string_view list);

}  // namespace vimora
