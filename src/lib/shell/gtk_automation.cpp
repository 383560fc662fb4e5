/*
 * Offers the application's current view to WebDriver sessions. Once the engine announces a
 * session, a handler gives it the application's name and version and connects the callback that
 * answers its request for a web view.
 */
#include "gtk_automation.hpp"

#include <cstdio>
#include <string>

namespace vimora::shell::gtk {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer target) {
    return static_cast<const AutomationTarget*>(target)->current_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer target) {
    const Identity& identity = static_cast<const AutomationTarget*>(target)->identity;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string{identity.product_name}.c_str());
    const std::string version{identity.version};
    unsigned major = 0, minor = 0, micro = 0;
    // All three numbers must parse: "1.2.3" sets the version, while "1.2" yields two and leaves it
    // unset.
    if (std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro) == 3)
        webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                            static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&on_create_web_view), target);
}

}  // namespace

// Both signal connections keep only the address of `target`, so it must outlive the engine's and
// each session's use of it.
void allow_automation(WebKitWebContext* engine, const AutomationTarget& target) {
    webkit_web_context_set_automation_allowed(engine, TRUE);
    g_signal_connect(engine, "automation-started", G_CALLBACK(&on_automation_started),
                     const_cast<AutomationTarget*>(&target));
}

}  // namespace vimora::shell::gtk
