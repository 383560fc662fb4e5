// WebDriver automation, built only into test builds (VIMORA_AUTOMATION).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace vimora::shell::gtk {

// Gives the view that `current_view` returns to automation sessions (WebKitWebDriver).
// `current_view` must outlive `engine`.
void allow_automation(WebKitWebContext* engine, const std::function<WebKitWebView*()>& current_view);

}  // namespace vimora::shell::gtk
