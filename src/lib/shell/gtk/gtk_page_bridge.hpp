// The page bridge: `window.vimoraHost` in the window's documents on the private origin, and the
// message handler that carries its requests to the host.
#pragma once

#include "gtk_handles.hpp"
#include "gtk_signal.hpp"
#include "shell/shell.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string_view>

namespace vimora::shell::gtk {

// Receives each request: its text, or nothing when the page sent another kind of value.
using PageMessageSink = std::function<PageAnswer(std::optional<std::string_view>)>;

struct PageBridge {
    Object<WebKitUserContentManager> content;
    Connection messages;  // what `sink` uses must outlive this, not the manager
};

// A content manager that installs the bridge, before the page's own script, into top-level
// documents under `private_root` (e.g. "vimora://app/") and hands every message to `sink` for as
// long as the bridge's connection is kept.
PageBridge create_page_bridge(std::string_view private_root, PageMessageSink sink);

}  // namespace vimora::shell::gtk
