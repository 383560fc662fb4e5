/*
 * Opens the engine to WebDriver and equips each session as it starts: first with the application's
 * name and version, then with a handler that supplies the current view on request. One closure
 * owns both the target and the session handlers.
 */
#include "gtk_automation.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace vimora::shell::gtk {

namespace {

void describe_application(WebKitAutomationSession* session, const Identity& identity) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string{identity.product_name}.c_str());
    const std::string version{identity.version};
    unsigned major = 0, minor = 0, micro = 0;
    // The version is set only when the string begins with three dotted numbers: "1.4.2-beta" gives
    // 1, 4 and 2, while "1.4" fills just two and leaves the version unset.
    if (std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro) == 3)
        webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                            static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
}

}  // namespace

Connection allow_automation(WebKitWebContext* engine, AutomationTarget target) {
    webkit_web_context_set_automation_allowed(engine, TRUE);
    // The sessions' own handlers belong to this handler's state, so they go with it.
    return connect(
        engine, signals::automation_started,
        [target = std::move(target), sessions = std::vector<Connection>{}](WebKitWebContext*,
                                                                           WebKitAutomationSession* session) mutable {
            describe_application(session, target.identity);
            // `target` can be captured by reference because it lives in the same closure as
            // `sessions`.
            sessions.push_back(connect(session, signals::create_web_view,
                                       [&target](WebKitAutomationSession*) { return target.current_view(); }));
        });
}

}  // namespace vimora::shell::gtk
