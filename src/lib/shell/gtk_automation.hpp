// WebDriver automation, built only into test builds (VIMORA_AUTOMATION).
#pragma once

#include "gtk_signal.hpp"

#include <webkit2/webkit2.h>

#include <functional>

namespace vimora::shell::gtk {

// Gives the view that `current_view` returns to automation sessions (WebKitWebDriver), for as
// long as the returned connection is kept.
[[nodiscard]] Connection allow_automation(WebKitWebContext* engine, std::function<WebKitWebView*()> current_view);

}  // namespace vimora::shell::gtk
