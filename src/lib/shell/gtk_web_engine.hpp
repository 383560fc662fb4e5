// The browser engine behind the window: profile, engine context, the web view and its policies.
#pragma once

#include "../application_context.hpp"
#include "gtk_handles.hpp"

#include <webkit2/webkit2.h>

namespace vimora::shell::gtk {

struct WebEngine {
    Object<WebKitWebsiteDataManager> data_manager;
    Object<WebKitWebContext> context;
    String rule_store_dir;  // compiled content rule lists, beside the engine's cache
};

// A persistent profile under the user's data folder (cache under the cache folder), both named
// by the application's identifier, and an engine context that serves the private origin from
// `context.documents`, which must outlive the engine.
WebEngine create_web_engine(const ApplicationContext& context);

// A web view (floating reference) that stays on the private origin `origin` (which must outlive
// the view): navigations elsewhere and new windows are refused, permission requests denied,
// developer tools off.
WebKitWebView* create_web_view(WebKitWebContext* engine, WebKitUserContentManager* content,
                               const PrivateOrigin& origin, bool controlled_by_automation);

}  // namespace vimora::shell::gtk
