// The end of a view's page process, whatever ended it but the engine's own request.
#pragma once

#include "gtk_signal.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vimora::shell::gtk {

// Calls `ended` with the reason in words each time the page process of `view` ends unasked.
[[nodiscard]] Connection watch_page_process(WebKitWebView* view, std::function<void(std::string reason)> ended);

}  // namespace vimora::shell::gtk
