// WebDriver automation, built only into test builds (VIMORA_AUTOMATION).
#pragma once

#include "config.hpp"
#include "gtk_signal.hpp"

#include <webkit2/webkit2.h>

#include <functional>

namespace vimora::shell::gtk {

// What an automation session (WebKitWebDriver) is told and given: the application's name and
// version, and the view that `current_view` returns.
struct AutomationTarget {
    const Identity& identity;
    std::function<WebKitWebView*()> current_view;
};

// Gives `target` to automation sessions for as long as the returned connection is kept; the
// identity must outlive it.
[[nodiscard]] Connection allow_automation(WebKitWebContext* engine, AutomationTarget target);

}  // namespace vimora::shell::gtk
