// The page bridge: `window.vimoraHost` in the window's documents on the private origin, and the
// message handler that carries its requests to the host.
#pragma once

#include "gtk_handles.hpp"
#include "shell.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string_view>

namespace vimora::shell::gtk {

// Receives each request: its text, or nothing when the page sent another kind of value.
using PageMessageSink = std::function<PageAnswer(std::optional<std::string_view>)>;

// A content manager that installs the bridge, before the page's own script, into top-level
// documents under `private_root` (e.g. "vimora://app/") and hands every message to `sink`,
// which must outlive the manager or be disconnected with disconnect_page_bridge first.
Object<WebKitUserContentManager> create_page_bridge(std::string_view private_root, const PageMessageSink& sink);

void disconnect_page_bridge(WebKitUserContentManager* content, const PageMessageSink& sink);

}  // namespace vimora::shell::gtk
